#include "side/side.h"

#include "base/base.h"
#include "core/core_fixture.h"
