#pragma once
#include "core/core.h"
#include "base/base.h"
