#include <fakes/fake_peer.h>
#include "core/core.h"
#include "base/base.h"
