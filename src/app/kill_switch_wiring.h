#pragma once

namespace orvex {

class AuthService;
class KillSwitch;
class SystemResumeWatch;
class VpnService;

// What the rest of the client tells the kill switch:
// - A sign-out ends the VPN session as the user's own disconnect does: a running tunnel is
//   stopped (and retries after a drop end), a block without a tunnel is released. A signed-out
//   client thus never holds a tunnel, so no drop can come after the sign-out. A restore that
//   fails at start (offline, backend down, token refused) is no sign-out: a block kept from an
//   earlier run stays, with its "Unblock".
// - After a wake or a network change, a block that is up is installed again for the network of now.
void wireKillSwitch(KillSwitch& killSwitch, AuthService* auth, VpnService& vpn, SystemResumeWatch* resume);

}  // namespace orvex
