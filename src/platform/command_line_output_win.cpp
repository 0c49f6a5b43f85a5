/*
 * Points stdout and stderr at the parent process's console, or leaves both untouched when
 * attaching fails.
 */
#include "platform/command_line_output.h"

#include <windows.h>

#include <cstdio>

namespace orvex {

void useParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  freopen_s(&ignored, "CONOUT$", "w", stderr);
}

}  // namespace orvex
