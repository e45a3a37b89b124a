#include "core/core_fixture.h"
#include "side/side.h"
#include "base/base.h"
