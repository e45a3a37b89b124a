#include "side/side.h"
#include "core/core.h"
#include "base/base.h"
