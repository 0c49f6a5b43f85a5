#include "vpn/engine/vpn_engine_windows_win.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

#include <windows.h>

#include <vector>

#include "vpn/engine/latency_probe.h"
#include "vpn/engine/singbox_config.h"
#include "vpn/engine/windows_singbox_system.h"

namespace orvex {

namespace {
QString applicationDirectory() {
  const QString resolved = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  return QDir::toNativeSeparators(QFileInfo(resolved).absolutePath());
}

QString imageOf(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code) || code != STILL_ACTIVE) return {};
  std::vector<wchar_t> path(32768);
  DWORD size = DWORD(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  return QString::fromWCharArray(path.data(), int(size));
}

// Processes by handle: a process is asked for its program and ended through the one handle.
class Win32ProcessTable : public ProcessTable {
 public:
  Win32ProcessTable() = default;
  Win32ProcessTable(const Win32ProcessTable&) = delete;
  Win32ProcessTable& operator=(const Win32ProcessTable&) = delete;
  // The last handle to the job goes with this process, whichever way it ends, and takes the tied
  // processes with it.
  ~Win32ProcessTable() override {
    if (_job) CloseHandle(_job);
  }

  QString imagePath(qint64 pid) const override {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return {};
    const QString image = imageOf(process);
    CloseHandle(process);
    return image;
  }

  bool endIf(qint64 pid, const std::function<bool(const QString&)>& shouldEnd) override {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process) return false;
    const bool ended = shouldEnd(imageOf(process)) && TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
  }

  bool endWithThisProcess(qint64 pid) override {
    if (!_job) {
      // Not inheritable: a child holding the handle would keep the job, and itself, alive.
      HANDLE job = CreateJobObjectW(nullptr, nullptr);
      if (!job) return false;
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return false;
      }
      _job = job;
    }
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process) return false;
    const bool tied = AssignProcessToJobObject(_job, process);
    CloseHandle(process);
    return tied;
  }

 private:
  HANDLE _job = nullptr;
};
}  // namespace

VpnEngineWindows::VpnEngineWindows(QObject* parent)
    : SingBoxDriver(
          std::make_unique<WindowsSingBoxSystem>(applicationDirectory(), std::make_shared<Win32ProcessTable>()),
          std::make_shared<ProcessCommandRunner>(), parent) {}

QCoro::Task<std::optional<int>> VpnEngineWindows::measureConnect(QString host, int port,
                                                                 std::chrono::milliseconds limit) {
  ProbeRoute route;
  // An endpoint on this machine is reached by loopback, never by the physical interface.
  if (!QHostAddress(host).isLoopback()) {
    route.interfaceIndex = physicalInterfaceIndex(singbox::kInterfaceName);
    route.bindingRequired = processId() != 0;
  }
  return measureTcpConnectOutside(std::move(host), port, limit, route);
}

VpnEngine& platformVpnEngine() {
  // Parented to the application so that a running sing-box is ended when the client exits.
  static VpnEngineWindows* engine = new VpnEngineWindows(QCoreApplication::instance());
  return *engine;
}

}  // namespace orvex
