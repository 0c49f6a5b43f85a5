#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvex {

namespace vpnstate {
Q_NAMESPACE
// The order is part of the contract.
enum class VpnConnectionState { disconnected, connecting, connected, disconnecting };
Q_ENUM_NS(VpnConnectionState)
}  // namespace vpnstate
using vpnstate::VpnConnectionState;

// What the root state drives of the VPN service: synchronisation, launch connect, prefetch.
class VpnServiceInterface {
 public:
  virtual ~VpnServiceInterface() = default;
  virtual VpnConnectionState connectionState() const = 0;
  virtual QCoro::Task<> syncWithNative() = 0;
  virtual QCoro::Task<> connect() = 0;
  virtual QCoro::Task<> prefetchServers() = 0;
  // The account signed out: drop what came from it (the last error, the servers and their
  // measurements). The tunnel itself is not touched here.
  virtual void forgetAccount() = 0;
};

}  // namespace orvex
