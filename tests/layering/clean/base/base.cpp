#include "base.h"
#include <string>
