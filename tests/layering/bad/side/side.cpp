#include "side.h"
#include "../core/core.h"
#include "../top/top.h"
