#include "core/nested/nested.h"
#include <core/core.h>
