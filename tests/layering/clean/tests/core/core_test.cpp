#include "core/core.h"

#include <fakes/fake_peer.h>

#include "base/base.h"
