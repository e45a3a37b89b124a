#include "base/base.h"
#include "core/core.h"
