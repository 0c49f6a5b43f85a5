#include <windows.h>

#include <iterator>

#include "platform/single_instance.h"

namespace orvex {

QString singleInstanceServerName() {
  // A pipe name is machine-wide: the user and the session keep two people's clients apart.
  wchar_t user[256] = {};
  DWORD length = DWORD(std::size(user));
  if (!GetUserNameW(user, &length)) user[0] = L'\0';
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return QStringLiteral("OrvexProxy-%1-%2.instance").arg(QString::fromWCharArray(user)).arg(session);
}

}  // namespace orvex
