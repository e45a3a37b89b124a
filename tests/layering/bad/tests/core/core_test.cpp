#include "core_fixture.h"
#include <fakes/fake_peer.h>
#include "base/base.h"
#include "side/side.h"
