#!/usr/bin/env bash
# Makes the .deb from a configured build tree into a folder of its own and checks that it holds the
# window, the helper, the systemd units, the polkit policy and the helper's settings, with the
# maintainer scripts and the settings marked as a configuration file.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/orvexproxy_*.deb)
listing=$(dpkg-deb -c "$deb")
status=0
for path in ./usr/bin/OrvexProxy ./usr/libexec/orvexproxy/orvexproxy-helper \
    ./usr/lib/systemd/system/orvexproxy-helper.service ./usr/lib/systemd/system/orvexproxy-helper.socket \
    ./usr/share/polkit-1/actions/org.orvexproxy.helper.policy ./etc/orvexproxy/helper.conf; do
  if ! grep -q " $path\$" <<<"$listing"; then echo "missing from the package: $path"; status=1; fi
done
# The window carries no capability and no set-id bit.
if grep -E '^-..s|^-.....s' <<<"$listing" | grep -q .; then echo "a set-id file in the package"; status=1; fi
dpkg-deb -e "$deb" "$out/control"
for script in postinst prerm conffiles; do
  [ -f "$out/control/$script" ] || { echo "missing maintainer file: $script"; status=1; }
done
grep -qx /etc/orvexproxy/helper.conf "$out/control/conffiles" || { echo "helper.conf is not a conffile"; status=1; }
[ $status -eq 0 ] && echo "package holds what it should"
exit $status
