/*
 * Defines only KQzFilePath's defaulted constructor.
 */
#include "xlib/services/kqzfilepath.h"

KQzFilePath::KQzFilePath() = default;
