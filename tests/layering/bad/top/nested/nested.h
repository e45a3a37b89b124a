#pragma once
#include "top/top.h"
#include "top/detail/listed.h"
