// The Windows engine's latency probe over the real Winsock stack (under wine in the Windows
// smoke), against listeners on 127.0.0.1 only.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

#include "support/await.h"
#include "vpn/engine/latency_probe.h"
#include "vpn/engine/vpn_engine_windows_win.h"

using namespace orvex;

namespace {

struct Adapter {
  quint32 index = 0;
  QString alias;
  bool loopback = false;
};

std::vector<Adapter> adapters() {
  std::vector<Adapter> found;
  ULONG size = 32 * 1024;
  std::vector<unsigned char> buffer(size);
  if (GetAdaptersAddresses(AF_INET, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size) !=
      NO_ERROR)
    return found;
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); adapter; adapter = adapter->Next)
    found.push_back({adapter->IfIndex, QString::fromWCharArray(adapter->FriendlyName),
                     adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK});
  return found;
}

int acceptedOn(QTcpServer& server, int& accepted) {
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      ++accepted;
      socket->deleteLater();
    }
  });
  return server.serverPort();
}

}  // namespace

class TestWindowsProbe : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void physicalInterfaceLeavesTheTunnelOut();
  void engineMeasuresLoopbackEndpoints();
  void probeBoundToLoopbackMeasures();
};

// The interface of the default route, and never the one named as the tunnel. (Reading the metrics
// must work where the system lacks per-interface queries: wine has no GetIpInterfaceEntry.)
void TestWindowsProbe::physicalInterfaceLeavesTheTunnelOut() {
  const quint32 physical = physicalInterfaceIndex(QStringLiteral("orvex-tun"));
  qInfo() << "default route's interface:" << physical;
  MIB_IPFORWARD_TABLE2* table = nullptr;
  QCOMPARE(GetIpForwardTable2(AF_INET, &table), DWORD(NO_ERROR));
  QList<quint32> defaultRoutes;
  for (ULONG i = 0; i < table->NumEntries; ++i)
    if (table->Table[i].DestinationPrefix.PrefixLength == 0) defaultRoutes << table->Table[i].InterfaceIndex;
  FreeMibTable(table);
  if (defaultRoutes.isEmpty()) {
    QCOMPARE(physical, 0u);
    return;
  }
  QVERIFY2(defaultRoutes.contains(physical), qPrintable(QString::number(physical)));
  // Named as the tunnel, the same interface is passed over for another default route, or for none.
  for (const Adapter& adapter : adapters()) {
    if (adapter.index != physical) continue;
    const quint32 other = physicalInterfaceIndex(adapter.alias);
    QVERIFY(other != physical);
    QVERIFY(other == 0 || defaultRoutes.contains(other));
  }
}

// The stand-in backend's endpoints are on this machine: the engine's probe reaches them by
// loopback, tunnel or not, and a closed port fails.
void TestWindowsProbe::engineMeasuresLoopbackEndpoints() {
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int accepted = 0;
  const int port = acceptedOn(server, accepted);
  VpnEngineWindows engine;
  const auto latency =
      test::runTask(engine.measureConnect(QStringLiteral("127.0.0.1"), port, std::chrono::milliseconds(1500)));
  QVERIFY(latency.has_value());
  QVERIFY(*latency >= 0 && *latency < 1500);
  QTRY_COMPARE(accepted, 1);
  server.close();
  QVERIFY(!test::runTask(engine.measureConnect(QStringLiteral("127.0.0.1"), port, std::chrono::milliseconds(1500))));
}

// Bound to an interface with the tunnel down, the probe measures whether or not the system takes
// the binding (wine may refuse IP_UNICAST_IF: the probe then goes by the routing table).
void TestWindowsProbe::probeBoundToLoopbackMeasures() {
  quint32 loopback = 0;
  for (const Adapter& adapter : adapters())
    if (adapter.loopback) loopback = adapter.index;
  if (loopback == 0) QSKIP("no loopback adapter is listed");
  QTcpServer server;
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int accepted = 0;
  const int port = acceptedOn(server, accepted);
  ProbeRoute route;
  route.interfaceIndex = loopback;
  const auto latency = test::runTask(
      measureTcpConnectOutside(QStringLiteral("127.0.0.1"), port, std::chrono::milliseconds(1500), route));
  QVERIFY(latency.has_value());
  QTRY_COMPARE(accepted, 1);
}

QTEST_GUILESS_MAIN(TestWindowsProbe)
#include "tst_windows_probe.moc"
