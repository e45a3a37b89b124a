#include "side/side.h"
#include "base/base.h"
