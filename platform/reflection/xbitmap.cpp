/*
 * Out-of-line constructor and destructor; a new bitmap holds no bytes.
 */
#include "platform/reflection/xbitmap.h"

XBitmap::XBitmap(QObject* parent) : QObject(parent) {}

XBitmap::~XBitmap() = default;
