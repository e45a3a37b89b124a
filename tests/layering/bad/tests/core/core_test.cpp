#include <fakes/fake_peer.h>

#include "base/base.h"
#include "core_fixture.h"
#include "side/side.h"
