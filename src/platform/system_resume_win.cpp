#include <windows.h>

#include "platform/system_resume.h"

namespace orvex {

// The unbiased interrupt time leaves out the time spent asleep; the tick count does not.
SystemClocks readSystemClocks() {
  ULONGLONG unbiased = 0;
  QueryUnbiasedInterruptTime(&unbiased);
  return SystemClocks{qint64(unbiased / 10000), qint64(GetTickCount64())};
}

}  // namespace orvex
