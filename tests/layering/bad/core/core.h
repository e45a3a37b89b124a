#pragma once
#include <QString>

#include "base/base.h"

int coreValue();
