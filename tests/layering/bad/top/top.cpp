#include "top.h"
#include "detail/listed.h"
  #  include "other/other.h"
