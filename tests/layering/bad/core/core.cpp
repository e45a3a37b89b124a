#include "core.h"

#include <top/top.h>

#include "fakes/fake_peer.h"
#include "generated/version.h"
#include "tests/core/core_fixture.h"
// #include "side/side.h" is a comment, not an include
