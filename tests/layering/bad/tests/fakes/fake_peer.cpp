#include "fake_peer.h"
#include "core/core.h"
