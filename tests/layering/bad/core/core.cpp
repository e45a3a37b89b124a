#include "core.h"
#include <top/top.h>
#include "tests/core/core_fixture.h"
#include "fakes/fake_peer.h"
#include "generated/version.h"
// #include "side/side.h" is a comment, not an include
