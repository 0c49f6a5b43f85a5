#include <sys/auxv.h>
#include <unistd.h>

#include "platform/privileged_start.h"

namespace orvex::privileged {

bool processIsPrivileged() {
  // AT_SECURE: set-id or file capabilities; the dynamic loader already ignores LD_* then, Qt does not.
  return ::geteuid() == 0 || ::getauxval(AT_SECURE) != 0;
}

bool processIsAdministrator() {
  return ::geteuid() == 0;
}

}  // namespace orvex::privileged
