#include "xlib/settings/persistence_run.h"

#include <stdexcept>

namespace xsettings::detail {

// The property writer and reader are not wired in yet.
WriteOutcome writeProperties(QObject&, const RunOptions&) {
    throw std::logic_error("the published-property writer is not available");
}

ReadOutcome readProperties(QObject&, std::string_view, const RunOptions&) {
    ReadOutcome outcome;
    outcome.error = "the published-property reader is not available";
    return outcome;
}

}  // namespace xsettings::detail
