#include "side.h"
#include "base/base.h"
