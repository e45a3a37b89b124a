/*
 * Defines only the default constructor of the device identity record.
 */
#include "app/device/kqz_device.h"

tKQZDevice::tKQZDevice() = default;
