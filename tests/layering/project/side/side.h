#pragma once
#include "core/core.h"
#include "detail/extra.h"
