#include "base/base.h"
#include "core/detail/helper.h"
