#include <windows.h>

#include "platform/process_identity.h"

namespace orvex {

std::optional<quint64> processStartTime(qint64 pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return std::nullopt;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!process) {
    // A process of another session or a protected one: it is there, only not ours to ask.
    if (GetLastError() == ERROR_ACCESS_DENIED) return ~quint64(0);
    return std::nullopt;
  }
  FILETIME created{}, exited{}, kernel{}, user{};
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  if (!running) return std::nullopt;
  if (!known) return ~quint64(0);
  return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

qint64 currentProcessId() {
  return qint64(GetCurrentProcessId());
}

std::optional<quint32> currentUserId() {
  return std::nullopt;
}

}  // namespace orvex
