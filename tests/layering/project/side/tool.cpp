#include "base/base.h"
#include "side/side.h"
