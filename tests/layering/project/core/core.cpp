#include "core.h"
#include "base/base.h"
