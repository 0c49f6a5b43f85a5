#pragma once

#include <QtGlobal>

#include <optional>

namespace orvex {

// The start time of process `pid` as the system counts it (Linux: clock ticks since boot, from
// /proc; Windows: its creation time in 100 ns units). Nothing when no process has that pid; ~0
// when one does but its start time cannot be read.
std::optional<quint64> processStartTime(qint64 pid);

qint64 currentProcessId();
// The effective user of this process where the system has numeric users (Linux); none on Windows.
std::optional<quint32> currentUserId();

}  // namespace orvex
