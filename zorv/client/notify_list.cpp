/*
 * Sends a failing notify handler's message to the txNotify class logger as an error.
 */
#include "zorv/client/notify_list.h"

#include "zorv/client/tlogtest.h"

namespace kq::log {

void reportFailedNotify(const char* what) {
    zorvCFG("txNotify").error("txnotify.notify", what);
}

}  // namespace kq::log
