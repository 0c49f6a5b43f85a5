// What of sing-box's own lines the client may keep: real lines of sing-box 1.8-1.13 (connection
// and DNS lines, errors, start and failure lines) against a configuration with credentials.
#include <QtTest>

#include "vpn/engine/log_mask.h"

using namespace orvex;
using nlohmann::ordered_json;

namespace {

// No raw string literal: moc does not read past one.
const char* const kConfig =
    "{\"log\":{\"level\":\"info\"},\"outbounds\":[{\"type\":\"selector\",\"tag\":\"select\",\"outboun"
    "ds\":[\"proxy\",\"h2\"]},{\"type\":\"vless\",\"tag\":\"proxy\",\"server\":\"203.0.113.9\",\"serv"
    "er_port\":443,\"uuid\":\"1b9e4c3a-0d7f-4e2b-9a61-5c8d2f0e7a13\",\"tls\":{\"enabled\":true,\"real"
    "ity\":{\"enabled\":true,\"public_key\":\"jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0\",\"short_i"
    "d\":\"0123abcd\"}}},{\"type\":\"trojan\",\"tag\":\"Стелс § 1\",\"password\":\"s3cr3t-Pass\"},{\""
    "type\":\"shadowsocks\",\"tag\":\"ss\",\"method\":\"aes-128-gcm\",\"password\":\"pw\"},{\"type\":"
    "\"hysteria2\",\"tag\":\"h2\",\"password\":\"pa\\\"ss\\\\word\",\"obfs\":{\"type\":\"salamander\""
    ",\"password\":\"obfs-Secret-9\"}}],\"endpoints\":[{\"type\":\"wireguard\",\"tag\":\"wg\",\"priva"
    "te_key\":\"YNXtAzepDqRv9H52osJVDQnznT5AM11eCK3ESpwSt04=\",\"peers\":[{\"address\":\"198.51.100.4"
    "\",\"port\":51820,\"public_key\":\"Z1XXLsKYkYxuiYjJIkRvtIKFepCYHTgON+GwPq7SOV4=\",\"pre_shared_k"
    "ey\":\"31aIhAPwktDGpH4JDhA8GNvjFXEf/a6+UaQRyOAiyfM=\"}]}]}";

}  // namespace

class TestLogMask : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void masksSecretsAndDestinations_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");
    const auto row = [](const char* name, const char* line, const char* kept) {
      QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(kept);
    };
    // Connection lines, at info.
    row("inbound from", "INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection from 172.19.0.1:5555",
        "INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection from [hidden]:5555");
    row("inbound to", "INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection to 93.184.216.34:443",
        "INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection to [hidden]:443");
    row("outbound to a name", "INFO[0012] [1234567 1ms] outbound/vless[proxy]: outbound connection to example.com:443",
        "INFO[0012] [1234567 1ms] outbound/vless[proxy]: outbound connection to [hidden]:443");
    row("packet to IPv6",
        "INFO[0012] [2714083914 0ms] outbound/direct[direct]: outbound packet connection to [2001:db8::1]:443",
        "INFO[0012] [2714083914 0ms] outbound/direct[direct]: outbound packet connection to [hidden]:443");
    row("inbound DNS", "INFO[0012] [99 0ms] inbound/tun[tun-in]: inbound DNS connection from 172.19.0.1:40000",
        "INFO[0012] [99 0ms] inbound/tun[tun-in]: inbound DNS connection from [hidden]:40000");
    row("sniffed domain", "DEBUG[0012] [1234567 0ms] router: sniffed protocol: tls, domain: example.com",
        "DEBUG[0012] [1234567 0ms] router: sniffed protocol: tls, domain: [hidden]");
    row("sniffed QUIC",
        "DEBUG[0012] [1234567 0ms] router: sniffed packet protocol: quic, domain: www.example.com, client: chromium",
        "DEBUG[0012] [1234567 0ms] router: sniffed packet protocol: quic, domain: [hidden], client: chromium");
    // DNS lines.
    row("dns exchange", "DEBUG[0012] [1067392735 0ms] dns: exchange example.com. IN A",
        "DEBUG[0012] [1067392735 0ms] dns: exchange [hidden] IN A");
    row("dns exchanged", "INFO[0012] [1067392735 12ms] dns: exchanged A example.com. 300 IN A 93.184.216.34",
        "INFO[0012] [1067392735 12ms] dns: exchanged A [hidden] 300 IN A [hidden]");
    row("dns cached", "DEBUG[0012] [1 0ms] dns: cached example.com NOERROR 287",
        "DEBUG[0012] [1 0ms] dns: cached [hidden] NOERROR 287");
    row("dns lookup", "DEBUG[0012] [1 0ms] dns: lookup domain mail.example.org",
        "DEBUG[0012] [1 0ms] dns: lookup domain [hidden]");
    row("dns lookup answer",
        "INFO[0012] [1 3ms] dns: lookup succeed for example.com: 93.184.216.34 2606:2800:220:1:248:1893:25c8:1946",
        "INFO[0012] [1 3ms] dns: lookup succeed for [hidden]: [hidden] [hidden]");
    row("dns failure stays readable",
        "ERROR[0012] [1 5.0s] dns: exchange failed for example.com. IN AAAA: context deadline exceeded",
        "ERROR[0012] [1 5.0s] dns: exchange failed for [hidden] IN AAAA: context deadline exceeded");
    // Errors keep what went wrong.
    row("dial timeout",
        "ERROR[0030] [1 5.0s] connection: open connection to example.com:443 using outbound/vless[proxy]: dial tcp "
        "93.184.216.34:443: i/o timeout",
        "ERROR[0030] [1 5.0s] connection: open connection to [hidden]:443 using outbound/vless[proxy]: dial tcp "
        "[hidden]:443: i/o timeout");
    row("resolver failure",
        "ERROR[0030] [1 0ms] connection: open connection to example.com:443 using outbound/direct[direct]: dial tcp: "
        "lookup example.com on 127.0.0.53:53: no such host",
        "ERROR[0030] [1 0ms] connection: open connection to [hidden]:443 using outbound/direct[direct]: dial tcp: "
        "lookup [hidden] on [hidden]:53: no such host");
    row("reset connection",
        "ERROR[0031] [1 2.1s] inbound/tun[tun-in]: process connection from 172.19.0.1:5555: read tcp "
        "172.19.0.1:443->172.19.0.1:5555: connection reset by peer",
        "ERROR[0031] [1 2.1s] inbound/tun[tun-in]: process connection from [hidden]:5555: read tcp "
        "[hidden]:443->[hidden]:5555: connection reset by peer");
    // Secrets, wherever they are quoted.
    row("password", "ERROR[0000] outbound/trojan[Стелс § 1]: authenticate with password \"s3cr3t-Pass\": refused",
        "ERROR[0000] outbound/trojan[Стелс § 1]: authenticate with password \"[hidden]\": refused");
    row("uuid in capitals",
        "FATAL[0000] start service: initialize outbound[1]: parse uuid 1B9E4C3A-0D7F-4E2B-9A61-5C8D2F0E7A13",
        "FATAL[0000] start service: initialize outbound[1]: parse uuid [hidden]");
    row("nested obfs password", "ERROR[0001] outbound/hysteria2[h2]: obfs obfs-Secret-9 refused",
        "ERROR[0001] outbound/hysteria2[h2]: obfs [hidden] refused");
    row("quoted with escapes", "ERROR[0001] outbound/hysteria2[h2]: auth \"pa\\\"ss\\\\word\" refused",
        "ERROR[0001] outbound/hysteria2[h2]: auth \"[hidden]\" refused");
    row("wireguard keys",
        "ERROR[0000] endpoint/wireguard[wg]: key YNXtAzepDqRv9H52osJVDQnznT5AM11eCK3ESpwSt04= psk "
        "31aIhAPwktDGpH4JDhA8GNvjFXEf/a6+UaQRyOAiyfM= peer Z1XXLsKYkYxuiYjJIkRvtIKFepCYHTgON+GwPq7SOV4=",
        "ERROR[0000] endpoint/wireguard[wg]: key [hidden] psk [hidden] peer [hidden]");
    row("reality keys",
        "DEBUG[0000] outbound/vless[proxy]: reality jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0 0123abcd",
        "DEBUG[0000] outbound/vless[proxy]: reality [hidden] [hidden]");
    row("short password only as a word", "ERROR[0001] outbound/shadowsocks[ss]: password \"pw\" rejected; upward retry",
        "ERROR[0001] outbound/shadowsocks[ss]: password \"[hidden]\" rejected; upward retry");
    // WireGuard's settings as sing-box prints them when the device refuses them: keys in hex.
    row("wireguard private key in hex", "private_key=60d5ed0337a90ea46ff47e76a2c2550d09f39d3e40335d5e08adc44a9c12b74e",
        "private_key=[hidden]");
    row("wireguard pre-shared key in hex",
        "preshared_key=df56888403f092d0c6a47e090e103c18dbe315711ffdaebe51a411c8e022c9f3", "preshared_key=[hidden]");
    row("wireguard peer key in hex", "public_key=6755d72ec298918c6e8988c922446fb482857a90981d380e37e1b03eaed2395e",
        "public_key=[hidden]");
    row("wireguard peer endpoint", "endpoint=wg.vpn-provider.example:51820", "endpoint=[hidden]:51820");
    row("hex key in capitals anywhere",
        "ERROR[0000] endpoint/wireguard[wg]: bad key 60D5ED0337A90EA46FF47E76A2C2550D09F39D3E40335D5E08ADC44A9C12B74E",
        "ERROR[0000] endpoint/wireguard[wg]: bad key [hidden]");
    row("key in the other base64 alphabet",
        "DEBUG[0000] endpoint/wireguard[wg]: psk 31aIhAPwktDGpH4JDhA8GNvjFXEf_a6-UaQRyOAiyfM peer "
        "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI+T4E7RoLJS0=",
        "DEBUG[0000] endpoint/wireguard[wg]: psk [hidden] peer [hidden]");
    row("uuid without dashes", "ERROR[0001] outbound/vless[proxy]: user 1b9e4c3a0d7f4e2b9a615c8d2f0e7a13 rejected",
        "ERROR[0001] outbound/vless[proxy]: user [hidden] rejected");
    // Server names wherever an error names them.
    row("certificate names",
        "ERROR[0003] [1 120ms] connection: open connection to [2001:db8::7]:443 using outbound/trojan[Стелс § 1]: "
        "tls: failed to verify certificate: x509: certificate is valid for edge.cdn.example, *.edge.cdn.example, not "
        "nl1.vpn-provider.example",
        "ERROR[0003] [1 120ms] connection: open connection to [hidden]:443 using outbound/trojan[Стелс § 1]: "
        "tls: failed to verify certificate: x509: certificate is valid for [hidden], [hidden], not [hidden]");
    row("wireguard peer resolve",
        "FATAL[0000] start service: start endpoint/wireguard[wg]: resolve endpoint domain for peer[0]: "
        "wg.vpn-provider.example:51820: lookup wg.vpn-provider.example: no such host",
        "FATAL[0000] start service: start endpoint/wireguard[wg]: resolve endpoint domain for peer[0]: "
        "[hidden]:51820: lookup [hidden]: no such host");
    row("name in any message", "ERROR[0005] outbound/vless[proxy]: handshake with Mail.Example.ORG. failed: EOF",
        "ERROR[0005] outbound/vless[proxy]: handshake with [hidden] failed: EOF");
    row("international name", "ERROR[0005] outbound/vless[proxy]: handshake with почта.пример.рф failed: EOF",
        "ERROR[0005] outbound/vless[proxy]: handshake with [hidden] failed: EOF");
    // The router's rule lines name what the rules match.
    row("rule match",
        "DEBUG[0012] [1234567 0ms] router: match[1] domain_suffix=[.vpn-provider.example .bank.example] => route(direct)",
        "DEBUG[0012] [1234567 0ms] router: match[1] domain_suffix=[hidden] => route(direct)");
    row("rule match items",
        "DEBUG[0012] [1 0ms] router: match[4] domain_keyword=[clinic tax] process_path=/home/alice/bin/app "
        "!wifi_ssid=Home Net => reject",
        "DEBUG[0012] [1 0ms] router: match[4] domain_keyword=[hidden] process_path=[hidden] !wifi_ssid=[hidden] => "
        "reject");
    row("rule kept where it names nothing",
        "DEBUG[0012] [1 0ms] router: match[0] protocol=dns network=udp => hijack-dns",
        "DEBUG[0012] [1 0ms] router: match[0] protocol=dns network=udp => hijack-dns");
    // URLs whole: remote rule sets with tokens, sign-in links, credentials in the user part.
    row("rule-set fetch",
        "ERROR[0600] router: fetch rule-set geosite-ads: Get \"https://rules.vpn-provider.example/ads.srs?token=u-8f3c2a\": "
        "dial tcp 203.0.113.7:443: i/o timeout",
        "ERROR[0600] router: fetch rule-set geosite-ads: Get \"https://[hidden]\": dial tcp [hidden]:443: i/o timeout");
    row("rule-set update",
        "DEBUG[0000] router: updating rule-set geosite-ads from URL: https://203.0.113.7/ads.srs?token=u-8f3c2a",
        "DEBUG[0000] router: updating rule-set geosite-ads from URL: https://[hidden]");
    row("tailscale sign-in",
        "INFO[0002] endpoint/tailscale[ts]: Waiting for authentication: https://login.tailscale.com/a/1a2b3c4d5e6f",
        "INFO[0002] endpoint/tailscale[ts]: Waiting for authentication: https://[hidden]");
    row("user part of a URL", "ERROR[0001] outbound/http[corp]: proxy socks5://alice:hunter2@10.1.2.3:1080: refused",
        "ERROR[0001] outbound/http[corp]: proxy socks5://[hidden]: refused");
    // Credentials by their name, wherever they came from.
    row("credential pairs",
        "ERROR[0001] outbound/socks[s]: username=bob password=hunter2, auth=\"a b\" token=t0k psk=abc secret=x uuid=u1",
        "ERROR[0001] outbound/socks[s]: username=[hidden] password=[hidden], auth=[hidden] token=[hidden] psk=[hidden] "
        "secret=[hidden] uuid=[hidden]");
    row("credential pairs with longer names",
        "WARN[0001] endpoint/tailscale[ts]: auth_key=tskey-auth-k1 Private_Key=abc pre_shared_key=def access_token=ghi",
        "WARN[0001] endpoint/tailscale[ts]: auth_key=[hidden] Private_Key=[hidden] pre_shared_key=[hidden] "
        "access_token=[hidden]");
    // Who runs what, and where the computer is.
    row("process path and user",
        "INFO[0012] [1234567 0ms] router: found process path: /home/alice/.local/bin/telegram-desktop, user: alice",
        "INFO[0012] [1234567 0ms] router: found process path: /home/[hidden]/.local/bin/telegram-desktop, user: [hidden]");
    row("Windows process path",
        "INFO[0012] [1 0ms] router: found process path: C:\\Users\\Alice Smith\\AppData\\Local\\Telegram Desktop\\Telegram.exe",
        "INFO[0012] [1 0ms] router: found process path: C:\\Users\\[hidden]\\AppData\\Local\\Telegram Desktop\\Telegram.exe");
    row("Wi-Fi", "INFO[0000] router: WIFI state changed: SSID=Home Net 5G, BSSID=aa:bb:cc:dd:ee:ff",
        "INFO[0000] router: WIFI state changed: SSID=[hidden], BSSID=[hidden]");
    row("Wi-Fi, sing-box 1.12", "INFO[0000] router: updated WIFI state: SSID=Café, BSSID=AA-BB-CC-DD-EE-FF",
        "INFO[0000] router: updated WIFI state: SSID=[hidden], BSSID=[hidden]");
    // What holds no destination stays as it was.
    row("start line", "INFO[0000] sing-box started (0.255s)", "INFO[0000] sing-box started (0.255s)");
    row("tun start", "INFO[0000] inbound/tun[tun-in]: started at orvex-tun",
        "INFO[0000] inbound/tun[tun-in]: started at orvex-tun");
    row("decode error",
        "FATAL[0000] decode config at /run/user/1000/vuzevavo/singbox-config.json: outbounds[2].unknown field \"sniff\"",
        "FATAL[0000] decode config at /run/user/1000/vuzevavo/singbox-config.json: outbounds[2].unknown field \"sniff\"");
    row("migration",
        "FATAL[0000] legacy inbound fields are deprecated in sing-box 1.11.0 and removed in sing-box 1.13.0, checkout "
        "migration: https://sing-box.sagernet.org/migration/#migrate-legacy-inbound-fields-to-rule-actions",
        "FATAL[0000] legacy inbound fields are deprecated in sing-box 1.11.0 and removed in sing-box 1.13.0, checkout "
        "migration: https://sing-box.sagernet.org/migration/#migrate-legacy-inbound-fields-to-rule-actions");
    row("no rights",
        "FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: operation not permitted",
        "FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: operation not permitted");
    row("versions and files",
        "WARN[0000] sing-box 1.12.25 cannot read cache.db or sing-box.exe (0.255s); checked /etc/hosts",
        "WARN[0000] sing-box 1.12.25 cannot read cache.db or sing-box.exe (0.255s); checked /etc/hosts");
    row("Go frames", "main.main()", "main.main()");
    row("panic", "panic: runtime error: invalid memory address or nil pointer dereference",
        "panic: runtime error: invalid memory address or nil pointer dereference");
  }

  // The mask is built anew for each row, so no row depends on an earlier one.
  void masksSecretsAndDestinations() {
    QFETCH(QString, line);
    QFETCH(QString, kept);
    const singbox::LogMask mask = singbox::LogMask::forConfigText(kConfig);
    QCOMPARE(mask.apply(line), kept);
  }

  // A configuration that cannot be read still leaves the destinations masked.
  void unreadableConfigurationStillMasksDestinations() {
    const singbox::LogMask mask = singbox::LogMask::forConfigText("{not json");
    QVERIFY(mask.secrets().isEmpty());
    QCOMPARE(
        mask.apply(QStringLiteral("INFO[0001] [7 1ms] outbound/vless[proxy]: outbound connection to example.com:443")),
        QStringLiteral("INFO[0001] [7 1ms] outbound/vless[proxy]: outbound connection to [hidden]:443"));
  }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLogMask)
#include "tst_log_mask.moc"
