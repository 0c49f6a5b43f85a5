#include "platform/command_line_output.h"

namespace orvex {

// A terminal's streams are inherited as they are.
void useParentConsole() {}

}  // namespace orvex
