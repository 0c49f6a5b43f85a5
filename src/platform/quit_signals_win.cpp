#include "platform/quit_signals.h"

namespace orvex {

void quitOnTerminationSignals() {}

}  // namespace orvex
