#pragma once
#include "top/detail/listed.h"
#include "top/top.h"
