#pragma once

#include "vpn/engine/singbox_driver.h"

namespace orvex {

// sing-box.exe next to the application, its configuration in the user's temporary directory.
class VpnEngineWindows : public SingBoxDriver {
  Q_OBJECT

 public:
  explicit VpnEngineWindows(QObject* parent = nullptr);
};

}  // namespace orvex
