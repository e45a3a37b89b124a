/*
 * Defines the default constructor of the upload-result record.
 */
#include "xlib/services/files/kqzfilepath.h"

KQzFilePath::KQzFilePath() = default;
