#pragma once
#include "side/side.h"
