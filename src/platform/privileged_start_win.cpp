#include <windows.h>

#include "platform/privileged_start.h"

namespace orvex::privileged {

bool processIsPrivileged() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
  CloseHandle(token);
  // A token that cannot be read is treated as elevated: dropping the variables costs nothing.
  return !known || elevation.TokenIsElevated != 0;
}

bool processIsAdministrator() {
  return processIsPrivileged();
}

}  // namespace orvex::privileged
