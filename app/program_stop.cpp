#include "app/program_stop.h"

#include <QCoreApplication>

#include "platform/http/abandon.h"

namespace kq::app {

void stopProgram(int code) {
    // First the peers: the UI thread may be inside a wait for one, serving the very event that
    // runs this, and the loop can end only once that wait is over.
    kq::http::abandonAll();
    QCoreApplication::exit(code);
}

}  // namespace kq::app
