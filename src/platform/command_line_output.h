#pragma once

namespace orvex {

// Lets the command-line options print where they were typed. The Windows executable is a GUI
// program without a console of its own, so it borrows the one of the shell that started it.
void useParentConsole();

}  // namespace orvex
