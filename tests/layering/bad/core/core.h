/*
 * Declares coreValue after including base/base.h and Qt's QString header.
 */
#pragma once
#include "base/base.h"
#include <QString>

int coreValue();
