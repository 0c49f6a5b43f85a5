#include <time.h>

#include "platform/system_resume.h"

namespace orvex {

namespace {
qint64 millisecondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

// CLOCK_MONOTONIC stops while the machine is suspended; CLOCK_BOOTTIME runs on.
SystemClocks readSystemClocks() {
  return SystemClocks{millisecondsOf(CLOCK_MONOTONIC), millisecondsOf(CLOCK_BOOTTIME)};
}

}  // namespace orvex
