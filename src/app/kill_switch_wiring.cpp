/*
 * Links sign-out, wake and network signals to the kill switch, skipping a source that is null.
 */
#include "app/kill_switch_wiring.h"

#include "auth/auth_service.h"
#include "core/async.h"
#include "platform/system_resume.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_service.h"

namespace orvex {

void wireKillSwitch(KillSwitch& killSwitch, AuthService* auth, VpnService& vpn, SystemResumeWatch* resume) {
  if (auth) {
    // The kill switch is the context object, so the link ends with it; `vpn` is captured by
    // reference and must live as long.
    QObject::connect(auth, &AuthService::signedOutByUser, &killSwitch, [&killSwitch, &vpn] {
      const VpnConnectionState state = vpn.connectionState();
      // Pending retries count as a session even when the state is neither connected nor
      // connecting. This path leaves the block to the disconnect and does not release it here.
      if (state == VpnConnectionState::connected || state == VpnConnectionState::connecting || vpn.reconnecting()) {
        startWithoutWaiting(vpn.disconnect(), QStringLiteral("[signOut]"));
        return;
      }
      if (killSwitch.armed()) killSwitch.release();
    });
  }
  if (resume) {
    QObject::connect(resume, &SystemResumeWatch::resumed, &killSwitch, &KillSwitch::replan);
    QObject::connect(resume, &SystemResumeWatch::networkChanged, &killSwitch, &KillSwitch::replan);
  }
}

}  // namespace orvex
