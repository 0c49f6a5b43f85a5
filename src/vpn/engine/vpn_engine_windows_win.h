#pragma once

#include "vpn/engine/singbox_driver.h"

namespace orvex {

// sing-box.exe next to the application, its configuration in the user's temporary directory.
class VpnEngineWindows : public SingBoxDriver {
  Q_OBJECT

 public:
  explicit VpnEngineWindows(QObject* parent = nullptr);

  // Bound to the physical interface, outside the TUN; the kill switch lets the client's probes
  // through to the endpoints' ports.
  QCoro::Task<std::optional<int>> measureConnect(QString host, int port, std::chrono::milliseconds limit) override;
};

}  // namespace orvex
