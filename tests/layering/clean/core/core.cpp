#include "core.h"
#include "../base/base.h"
#include "detail/core_impl.inl"
#include "generated/version.h"
