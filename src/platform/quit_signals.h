#pragma once

namespace orvex {

// Turns the termination signals a desktop session sends (SIGTERM at log-out, SIGINT from a
// terminal, SIGHUP when it closes) into an orderly QCoreApplication::quit(), so that the tunnel is
// taken down as on a normal exit instead of leaving sing-box running. Call once, after the
// application object exists. Does nothing on Windows, where the session closes the window.
void quitOnTerminationSignals();

}  // namespace orvex
