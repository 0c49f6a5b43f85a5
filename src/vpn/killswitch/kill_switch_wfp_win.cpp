/*
 * Puts the kill switch's plan into the Windows Filtering Platform as persistent filters under one
 * provider and one sublayer with fixed keys, and removes or reads them back by those keys. An
 * engage collects the paths and the tunnel's LUID on the calling thread, then a worker thread
 * opens a session, deletes the old objects and adds the new ones in a single transaction. Lifting
 * runs the same deletion alone, and inspecting reads the sublayer and the provider's data. The
 * backend object remembers only whether its block went in and with which tunnel LUID, which is how
 * it notices that a re-plan is due.
 */
#include "vpn/killswitch/kill_switch_wfp_win.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <fwpmu.h>
#include <sddl.h>
// clang-format on

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/logging.h"
#include "core/one_shot.h"
#include "vpn/engine/singbox_config.h"
#include "vpn/engine/windows_singbox_system.h"

namespace orvex {

namespace {

using killswitch::WfpCondition;
using killswitch::WfpField;
using killswitch::WfpFilter;
using killswitch::WfpLayer;

// Well-known keys of the platform (not all of them are in mingw-w64's headers).
constexpr GUID kLayerConnectV4 = {0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
constexpr GUID kLayerConnectV6 = {0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
constexpr GUID kLayerAcceptV4 = {0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
constexpr GUID kLayerAcceptV6 = {0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
constexpr GUID kLayerForwardV4 = {0xa82acc24, 0x4ee1, 0x4ee1, {0xb4, 0x65, 0xfd, 0x1d, 0x25, 0xcb, 0x10, 0xa4}};
constexpr GUID kLayerForwardV6 = {0x7b964818, 0x19c7, 0x493a, {0xb7, 0x1f, 0x83, 0x2c, 0x36, 0x84, 0xd2, 0x8c}};
constexpr GUID kConditionFlags = {0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
constexpr GUID kConditionAppId = {0xd78e1e87, 0x8644, 0x4ea5, {0x94, 0x37, 0xd8, 0x09, 0xec, 0xef, 0xc9, 0x71}};
constexpr GUID kConditionLocalAddress = {0xd9ee00de, 0xc1ef, 0x4617, {0xbf, 0xe3, 0xff, 0xd8, 0xf5, 0xa0, 0x89, 0x57}};
constexpr GUID kConditionRemoteAddress = {0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
// At the connect and accept layers the interface the connection uses; at the forward layers the
// one a packet arrived by.
constexpr GUID kConditionLocalInterface = {
    0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
// The interface a forwarded packet is sent out by.
constexpr GUID kConditionForwardInterface = {
    0x1076b8a5, 0x6323, 0x4c5e, {0x98, 0x10, 0xe8, 0xd3, 0xfc, 0x9e, 0x61, 0x36}};
constexpr GUID kConditionSourceAddress = {0xae96897e, 0x2e94, 0x4bc9, {0xb3, 0x13, 0xb2, 0x7e, 0xe8, 0x0e, 0x57, 0x4d}};
constexpr GUID kConditionDestinationAddress = {
    0x2d79133b, 0xb390, 0x45c6, {0x86, 0x99, 0xac, 0xac, 0xea, 0xaf, 0xed, 0x33}};
constexpr GUID kConditionProtocol = {0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};
// For ICMP the local port field carries the type, the remote port field the code.
constexpr GUID kConditionLocalPort = {0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
constexpr GUID kConditionRemotePort = {0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};
constexpr GUID kConditionUserId = {0xaf043a0a, 0xb34d, 0x4f86, {0x97, 0x9c, 0xc9, 0x03, 0x71, 0xaf, 0x6e, 0x66}};
constexpr UINT32 kPersistent = 0x00000001;  // the same bit for providers, sublayers and filters
// Compared as a bit to be set, not as a whole value, so other flags on the same connection do not
// spoil the match.
constexpr UINT32 kLoopbackFlag = 0x00000001;

// Our own keys: fixed, so that a later run (or the recovery flag) finds exactly these objects.
constexpr GUID kProviderKey = {0x6c0a3e51, 0x2f4b, 0x4d8e, {0x9b, 0x51, 0x4f, 0x52, 0x56, 0x45, 0x58, 0x01}};
// Differs from the provider's key in the last byte only. The objects are persistent, so changing
// either key would strand a block that an earlier run installed: neither removal nor inspection
// would find it again.
constexpr GUID kSublayerKey = {0x6c0a3e51, 0x2f4b, 0x4d8e, {0x9b, 0x51, 0x4f, 0x52, 0x56, 0x45, 0x58, 0x02}};

// Removal walks this list, so it has to name every layer the plan can use. Filters at a layer left
// out here would stay behind and keep the sublayer from being deleted.
constexpr WfpLayer kAllLayers[] = {WfpLayer::connectV4, WfpLayer::connectV6, WfpLayer::acceptV4,
                                   WfpLayer::acceptV6,  WfpLayer::forwardV4, WfpLayer::forwardV6};

GUID layerKey(WfpLayer layer) {
  switch (layer) {
    case WfpLayer::connectV4: return kLayerConnectV4;
    case WfpLayer::connectV6: return kLayerConnectV6;
    case WfpLayer::acceptV4: return kLayerAcceptV4;
    case WfpLayer::acceptV6: return kLayerAcceptV6;
    case WfpLayer::forwardV4: return kLayerForwardV4;
    case WfpLayer::forwardV6: return kLayerForwardV6;
  }
  // The switch covers every enumerator, so only a value outside the enum gets here.
  return kLayerConnectV4;
}

// Owns one session with the filtering platform for the length of a scope. The session is not a
// dynamic one, so what it commits stays after the handle closes, while a transaction still open at
// that point is rolled back. Copying is off because two owners would close the same handle twice.
// Test it with operator bool before using the handle.
class Engine {
 public:
  Engine() {
    if (FwpmEngineOpen0(nullptr, RPC_C_AUTHN_WINNT, nullptr, nullptr, &_handle) != ERROR_SUCCESS) _handle = nullptr;
  }
  ~Engine() {
    if (_handle) FwpmEngineClose0(_handle);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  HANDLE handle() const { return _handle; }
  explicit operator bool() const { return _handle != nullptr; }

 private:
  HANDLE _handle = nullptr;
};

// Values a condition points at must live until the filter is added.
struct ConditionStorage {
  // Deques, because conditions keep the address of an element and a deque's emplace_back leaves
  // earlier elements where they are; a growing vector would move them and leave those pointers
  // dangling.
  std::deque<FWP_BYTE_ARRAY16> v6;
  std::deque<FWP_V4_ADDR_AND_MASK> v4Networks;
  std::deque<FWP_V6_ADDR_AND_MASK> v6Networks;
  std::deque<UINT64> luids;
  std::deque<FWP_RANGE0> ranges;
  // A vector is enough here: the condition copies the blob pointer itself, not the address of the
  // vector's slot. The platform allocated the blob, so the destructor has to hand it back with
  // FwpmFreeMemory0.
  std::vector<FWP_BYTE_BLOB*> appIds;
  std::deque<FWP_BYTE_BLOB> descriptors;
  // The memory behind the blobs in `descriptors`. The SDDL conversion allocates it, and it has to
  // be released with LocalFree, not with the platform's own free function.
  std::vector<PSECURITY_DESCRIPTOR> descriptorMemory;
  ~ConditionStorage() {
    for (FWP_BYTE_BLOB* blob : appIds) FwpmFreeMemory0(reinterpret_cast<void**>(&blob));
    for (PSECURITY_DESCRIPTOR memory : descriptorMemory) LocalFree(memory);
  }
};

// The caller passes only the four address fields, so the default case stands for remoteAddress.
GUID addressKey(WfpField field) {
  switch (field) {
    case WfpField::localAddress: return kConditionLocalAddress;
    case WfpField::sourceAddress: return kConditionSourceAddress;
    case WfpField::destinationAddress: return kConditionDestinationAddress;
    default: return kConditionRemoteAddress;
  }
}

// Translates one planned condition into the platform's form. Small values go into `target` itself;
// larger ones go into `storage`, and `target` points at them, so `storage` must outlive the call
// that adds the filter. Returns false when the condition cannot be expressed: no application id
// for the path, a descriptor that does not parse, or a prefix longer than the address family
// allows.
bool toCondition(const WfpCondition& source, ConditionStorage& storage, FWPM_FILTER_CONDITION0& target) {
  target = {};
  target.matchType = FWP_MATCH_EQUAL;
  switch (source.field) {
    case WfpField::loopbackFlag:
      target.fieldKey = kConditionFlags;
      target.matchType = FWP_MATCH_FLAGS_ALL_SET;
      target.conditionValue.type = FWP_UINT32;
      target.conditionValue.uint32 = kLoopbackFlag;
      return true;
    case WfpField::application: {
      FWP_BYTE_BLOB* appId = nullptr;
      const std::wstring path = QDir::toNativeSeparators(source.path).toStdWString();
      // The platform compares application ids, not path strings, and it derives the id from the
      // file itself, so a missing executable fails here.
      if (FwpmGetAppIdFromFileName0(path.c_str(), &appId) != ERROR_SUCCESS || !appId) return false;
      storage.appIds.push_back(appId);
      target.fieldKey = kConditionAppId;
      target.conditionValue.type = FWP_BYTE_BLOB_TYPE;
      target.conditionValue.byteBlob = appId;
      return true;
    }
    case WfpField::user: {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      ULONG size = 0;
      const std::wstring sddl = source.sddl.toStdWString();
      if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, &size) ||
          !descriptor)
        return false;
      // Stored before anything else, so that the destructor frees the descriptor whatever happens
      // to the filter.
      storage.descriptorMemory.push_back(descriptor);
      FWP_BYTE_BLOB& blob = storage.descriptors.emplace_back();
      blob.size = UINT32(size);
      blob.data = static_cast<UINT8*>(descriptor);
      target.fieldKey = kConditionUserId;
      target.conditionValue.type = FWP_SECURITY_DESCRIPTOR_TYPE;
      target.conditionValue.sd = &blob;
      return true;
    }
    case WfpField::localAddress:
    case WfpField::remoteAddress:
    case WfpField::sourceAddress:
    case WfpField::destinationAddress: {
      target.fieldKey = addressKey(source.field);
      const bool v4 = source.address.protocol() == QAbstractSocket::IPv4Protocol;
      // A negative prefix length means the one address. An IPv4 address fits into the value
      // itself, in host byte order as Qt returns it, so nothing needs storing.
      if (v4 && source.prefixLength < 0) {
        target.conditionValue.type = FWP_UINT32;
        target.conditionValue.uint32 = source.address.toIPv4Address();
        return true;
      }
      if (v4) {
        if (source.prefixLength > 32) return false;
        FWP_V4_ADDR_AND_MASK& stored = storage.v4Networks.emplace_back();
        stored.addr = source.address.toIPv4Address();
        // Length 24 gives ~0 << 8 = 0xFFFFFF00, and length 32 shifts by 0 and keeps all bits.
        // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined in C++; its
        // mask 0 matches every address.
        stored.mask = source.prefixLength == 0 ? 0u : ~UINT32(0) << (32 - source.prefixLength);
        target.conditionValue.type = FWP_V4_ADDR_MASK;
        target.conditionValue.v4AddrMask = &stored;
        return true;
      }
      const Q_IPV6ADDR bytes = source.address.toIPv6Address();
      if (source.prefixLength >= 0) {
        if (source.prefixLength > 128) return false;
        FWP_V6_ADDR_AND_MASK& stored = storage.v6Networks.emplace_back();
        // IPv6 addresses travel as 16 bytes in network order, so they are copied as they stand,
        // and the platform takes the prefix length instead of a mask.
        for (int i = 0; i < 16; ++i) stored.addr[i] = bytes[i];
        stored.prefixLength = UINT8(source.prefixLength);
        target.conditionValue.type = FWP_V6_ADDR_MASK;
        target.conditionValue.v6AddrMask = &stored;
        return true;
      }
      FWP_BYTE_ARRAY16& stored = storage.v6.emplace_back();
      for (int i = 0; i < 16; ++i) stored.byteArray16[i] = bytes[i];
      target.conditionValue.type = FWP_BYTE_ARRAY16_TYPE;
      target.conditionValue.byteArray16 = &stored;
      return true;
    }
    case WfpField::localInterface:
    case WfpField::forwardInterface: {
      target.fieldKey =
          source.field == WfpField::localInterface ? kConditionLocalInterface : kConditionForwardInterface;
      // The platform's value union holds 64-bit numbers by pointer, so even a plain LUID needs a
      // place in the storage.
      UINT64& stored = storage.luids.emplace_back(source.luid);
      target.conditionValue.type = FWP_UINT64;
      target.conditionValue.uint64 = &stored;
      return true;
    }
    case WfpField::protocol:
      target.fieldKey = kConditionProtocol;
      target.conditionValue.type = FWP_UINT8;
      // Only `low` counts for a protocol; a range is not supported here.
      target.conditionValue.uint8 = UINT8(source.low);
      return true;
    case WfpField::localPort:
    case WfpField::remotePort:
      target.fieldKey = source.field == WfpField::localPort ? kConditionLocalPort : kConditionRemotePort;
      // A single port, such as 443 to 443, becomes a plain 16-bit equality. A real range, such as
      // 67 to 68, becomes a range match with both ends included.
      if (source.low == source.high) {
        target.conditionValue.type = FWP_UINT16;
        target.conditionValue.uint16 = UINT16(source.low);
        return true;
      }
      {
        FWP_RANGE0& range = storage.ranges.emplace_back();
        range = {};
        range.valueLow.type = FWP_UINT16;
        range.valueLow.uint16 = UINT16(source.low);
        range.valueHigh.type = FWP_UINT16;
        range.valueHigh.uint16 = UINT16(source.high);
        target.matchType = FWP_MATCH_RANGE;
        target.conditionValue.type = FWP_RANGE_TYPE;
        target.conditionValue.rangeValue = &range;
      }
      return true;
  }
  return false;
}

// Deletes our filters, sublayer and provider; each may be absent.
bool removeOurs(HANDLE engine) {
  // Filters are found by provider, not by name or id, so those of an earlier plan with other
  // contents go as well. They must go first: the platform refuses to delete a sublayer or provider
  // that a filter still refers to. Call it inside a transaction, because a false return can leave
  // the deletion half done.
  GUID provider = kProviderKey;
  for (const WfpLayer layer : kAllLayers) {
    FWPM_FILTER_ENUM_TEMPLATE0 query = {};
    query.providerKey = &provider;
    query.layerKey = layerKey(layer);
    query.enumType = FWP_FILTER_ENUM_OVERLAPPING;
    // All bits set means that the action does not matter: permits and blocks are both listed.
    query.actionMask = 0xFFFFFFFF;
    HANDLE enumeration = nullptr;
    if (FwpmFilterCreateEnumHandle0(engine, &query, &enumeration) != ERROR_SUCCESS) return false;
    FWPM_FILTER0** filters = nullptr;
    UINT32 count = 0;
    const DWORD listed = FwpmFilterEnum0(engine, enumeration, 4096, &filters, &count);
    bool ok = listed == ERROR_SUCCESS;
    // The first failure ends the loop, but the list and the enumeration handle are still released
    // below before the function returns. A filter that is already gone counts as deleted.
    for (UINT32 i = 0; ok && i < count; ++i) {
      const DWORD removed = FwpmFilterDeleteById0(engine, filters[i]->filterId);
      ok = removed == ERROR_SUCCESS || removed == DWORD(FWP_E_FILTER_NOT_FOUND);
    }
    if (filters) FwpmFreeMemory0(reinterpret_cast<void**>(&filters));
    FwpmFilterDestroyEnumHandle0(engine, enumeration);
    if (!ok) return false;
  }
  GUID sublayer = kSublayerKey;
  const DWORD sublayerGone = FwpmSubLayerDeleteByKey0(engine, &sublayer);
  // Absence is success, so a first engage and a lift with nothing in place both work. The casts
  // are needed because the FWP_E_ codes are signed HRESULTs while the calls return a DWORD.
  if (sublayerGone != ERROR_SUCCESS && sublayerGone != DWORD(FWP_E_SUBLAYER_NOT_FOUND)) return false;
  const DWORD providerGone = FwpmProviderDeleteByKey0(engine, &provider);
  return providerGone == ERROR_SUCCESS || providerGone == DWORD(FWP_E_PROVIDER_NOT_FOUND);
}

// Adds the provider, then the sublayer, then the filters, since each refers to the one before. The
// keys are fixed, so removeOurs has to run first in the same transaction: adding a key that exists
// fails. A false return may leave some objects added, which the caller undoes by aborting.
bool addOurs(HANDLE engine, const QList<WfpFilter>& plan, const QString& ownerRecord) {
  GUID provider = kProviderKey;
  // The platform's structures take non-const pointers, so the texts live in mutable strings that
  // last as long as the calls.
  std::wstring providerName = L"OrvexProxy";
  std::wstring sublayerName = L"OrvexProxy kill switch";
  // The owner record travels as the provider's data: the block says whose engage it is.
  QByteArray record = ownerRecord.toUtf8();
  FWPM_PROVIDER0 providerObject = {};
  providerObject.providerKey = provider;
  providerObject.displayData.name = providerName.data();
  // Provider, sublayer and filters are all persistent together; the platform rejects a persistent
  // object that refers to one with a shorter life.
  providerObject.flags = kPersistent;
  providerObject.providerData.size = UINT32(record.size());
  providerObject.providerData.data = record.isEmpty() ? nullptr : reinterpret_cast<UINT8*>(record.data());
  if (FwpmProviderAdd0(engine, &providerObject, nullptr) != ERROR_SUCCESS) return false;

  FWPM_SUBLAYER0 sublayer = {};
  sublayer.subLayerKey = kSublayerKey;
  sublayer.displayData.name = sublayerName.data();
  sublayer.flags = UINT16(kPersistent);
  sublayer.providerKey = &provider;
  sublayer.weight = killswitch::kWfpSublayerWeight;
  if (FwpmSubLayerAdd0(engine, &sublayer, nullptr) != ERROR_SUCCESS) return false;

  for (const WfpFilter& wanted : plan) {
    // New for each filter. It is destroyed at the end of the pass, after the platform has copied
    // the filter.
    ConditionStorage storage;
    std::vector<FWPM_FILTER_CONDITION0> conditions(size_t(wanted.conditions.size()));
    bool usable = true;
    for (qsizetype i = 0; i < wanted.conditions.size(); ++i)
      usable = usable && toCondition(wanted.conditions[i], storage, conditions[size_t(i)]);
    // A permit that cannot be expressed (sing-box.exe missing) is left out: the block stands.
    if (!usable) {
      // A block that cannot be expressed fails the whole engage, because skipping it would leave
      // its layer open.
      if (!wanted.permit) return false;
      continue;
    }
    std::wstring name = wanted.name.toStdWString();
    FWPM_FILTER0 filter = {};
    filter.displayData.name = name.data();
    filter.flags = kPersistent;
    filter.providerKey = &provider;
    filter.layerKey = layerKey(wanted.layer);
    filter.subLayerKey = kSublayerKey;
    // An 8-bit weight selects one of the platform's weight ranges, so the plan's weights must stay
    // within 0 to 15.
    filter.weight.type = FWP_UINT8;
    filter.weight.uint8 = wanted.weight;
    filter.numFilterConditions = UINT32(conditions.size());
    filter.filterCondition = conditions.empty() ? nullptr : conditions.data();
    filter.action.type = wanted.permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
    // The id is not kept, since removal lists the filters by provider.
    UINT64 id = 0;
    if (FwpmFilterAdd0(engine, &filter, nullptr, &id) != ERROR_SUCCESS) return false;
  }
  return true;
}

// Any failure to read the token counts as not elevated.
bool processElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && elevation.TokenIsElevated;
  CloseHandle(token);
  return elevated;
}

QString applicationDirectory() {
  const QString resolved = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  return QDir::toNativeSeparators(QFileInfo(resolved).absolutePath());
}

QString clientExecutable() {
  const QString resolved = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  // canonicalFilePath resolves symbolic links but returns an empty string when the file cannot be
  // found; the path as started is used then.
  return QDir::toNativeSeparators(resolved.isEmpty() ? QCoreApplication::applicationFilePath() : resolved);
}

// svchost.exe in the system folder: the DNS Client service that resolves names for every program.
QString resolverServiceExecutable() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // On success the length leaves out the terminating zero; when the buffer is too small it is the
  // size needed. A value of MAX_PATH or more therefore means that the folder was not written.
  if (length == 0 || length >= MAX_PATH) return {};
  return QDir::toNativeSeparators(QString::fromWCharArray(folder, int(length)) + QStringLiteral("\\svchost.exe"));
}

// The tunnel interface's LUID, or 0 while sing-box has not created it.
quint64 tunnelLuid() {
  NET_LUID luid = {};
  // Looked up by name at each call, so the answer changes when the interface is created or
  // removed.
  const std::wstring alias = singbox::kInterfaceName.toStdWString();
  if (ConvertInterfaceAliasToLuid(alias.c_str(), &luid) != NO_ERROR) return 0;
  return luid.Value;
}

// Blocks its thread while the platform works, and uses nothing but its arguments, so it can run on
// any thread.
bool engageNow(const killswitch::Exceptions& exceptions, const killswitch::WfpOwners& owners) {
  Engine engine;
  if (!engine) return false;
  if (FwpmTransactionBegin0(engine.handle(), 0) != ERROR_SUCCESS) return false;
  // Old and new in one transaction: the earlier policy holds until the new one is complete.
  const bool ok = removeOurs(engine.handle()) &&
                  addOurs(engine.handle(), killswitch::wfpPlan(exceptions, owners), owners.ownerRecord);
  if (!ok) {
    FwpmTransactionAbort0(engine.handle());
    return false;
  }
  return FwpmTransactionCommit0(engine.handle()) == ERROR_SUCCESS;
}

bool liftOurs() {
  Engine engine;
  if (!engine) return false;
  if (FwpmTransactionBegin0(engine.handle(), 0) != ERROR_SUCCESS) return false;
  // A failed deletion is rolled back, so a lift removes the whole block or leaves all of it in
  // place.
  if (!removeOurs(engine.handle())) {
    FwpmTransactionAbort0(engine.handle());
    return false;
  }
  return FwpmTransactionCommit0(engine.handle()) == ERROR_SUCCESS;
}

// The block is there while our sublayer is; its owner is in our provider's data.
killswitch::BlockFound oursFound() {
  killswitch::BlockFound found;
  Engine engine;
  if (!engine) return found;
  GUID key = kSublayerKey;
  FWPM_SUBLAYER0* sublayer = nullptr;
  found.present = FwpmSubLayerGetByKey0(engine.handle(), &key, &sublayer) == ERROR_SUCCESS;
  if (sublayer) FwpmFreeMemory0(reinterpret_cast<void**>(&sublayer));
  // Without the sublayer there is no block, so a provider on its own is not asked for an owner.
  if (!found.present) return found;
  GUID providerKey = kProviderKey;
  FWPM_PROVIDER0* provider = nullptr;
  if (FwpmProviderGetByKey0(engine.handle(), &providerKey, &provider) == ERROR_SUCCESS && provider) {
    // This points into the provider's memory, so the record is copied into a QString before the
    // provider is freed. A blob of 300 bytes would leave the record empty while `present` stays
    // true: a block without a known owner.
    const FWP_BYTE_BLOB& data = provider->providerData;
    // A record is short; anything long is not one of ours.
    if (data.data && data.size > 0 && data.size <= 256)
      found.ownerRecord = QString::fromUtf8(reinterpret_cast<const char*>(data.data), qsizetype(data.size));
  }
  if (provider) FwpmFreeMemory0(reinterpret_cast<void**>(&provider));
  return found;
}

// The filtering platform's calls wait on its service (seconds under load): they run on a thread
// of their own, so that the window keeps drawing meanwhile.
QCoro::Task<bool> offTheWindowThread(std::function<bool()> work) {
  // Made on the calling thread, so the queued call fires it there and not on the worker. That
  // thread must run an event loop, or the shot never fires.
  auto* done = new OneShot();
  // Shared, because the detached thread cannot be stopped: it can still store its answer if the
  // waiting coroutine has been destroyed in the meantime.
  auto result = std::make_shared<std::atomic<bool>>(false);
  std::thread([work = std::move(work), result, done] {
    // The result is stored before the shot is queued, so the coroutine finds it when it resumes.
    result->store(work());
    // The shot lives until it has fired, so the queued call always finds it.
    QMetaObject::invokeMethod(done, &OneShot::fire, Qt::QueuedConnection);
  }).detach();
  co_await waitForShot(done);
  done->deleteLater();
  co_return result->load();
}

}  // namespace

// Elevation is fixed when a process starts, so it is read once here.
WfpKillSwitchBackend::WfpKillSwitchBackend(QString enginePath)
    : _enginePath(std::move(enginePath)), _elevated(processElevated()) {}

// An empty key means that the kill switch can be used.
QString WfpKillSwitchBackend::unavailableReasonKey() const {
  return _elevated ? QString() : killswitch::kNeedsRightsKey;
}

// The arguments are taken by value because the coroutine goes on after its caller's own variables
// may be gone.
QCoro::Task<bool> WfpKillSwitchBackend::engage(killswitch::Exceptions exceptions, QString ownerRecord) {
  if (!_elevated) co_return false;
  killswitch::WfpOwners owners;
  owners.ownerRecord = ownerRecord;
  owners.clientPath = clientExecutable();
  owners.enginePath = _enginePath;
  owners.resolverServicePath = resolverServiceExecutable();
  // Read before the work starts and carried in `owners`, so the plan and the value remembered
  // afterwards agree even if the interface appears during the engage.
  owners.tunnelLuid = tunnelLuid();
  QPointer<QObject> alive = _lifetime.get();
  // Named, not a temporary inside the co_await: built that way by GCC 12 (mingw), the copies it holds
  // were freed twice and the client crashed on connect.
  std::function<bool()> work = [exceptions, owners] { return engageNow(exceptions, owners); };
  QCoro::Task<bool> running = offTheWindowThread(std::move(work));
  const bool ok = co_await running;
  // The backend may have been destroyed during the wait. The work captured copies and not `this`,
  // so the result still holds, but the members must not be touched.
  if (!alive) co_return ok;
  if (ok) {
    _installed = true;
    _installedLuid = owners.tunnelLuid;
  } else {
    // `_installed` and the remembered LUID stay as they were, since the aborted transaction leaves
    // any earlier block in place.
    qCWarning(lcVpn).noquote() << "[KillSwitch] the filtering platform refused the block";
  }
  co_return ok;
}

QCoro::Task<bool> WfpKillSwitchBackend::lift() {
  QPointer<QObject> alive = _lifetime.get();
  QCoro::Task<bool> running = offTheWindowThread(liftOurs);
  const bool ok = co_await running;
  // A lift that failed leaves the block in place, so the flag stays set.
  if (alive && ok) _installed = false;
  co_return ok;
}

QCoro::Task<killswitch::BlockFound> WfpKillSwitchBackend::inspect() {
  // The worker passes back only a bool, so the full finding travels through this shared object. It
  // is read only after the wait, when the worker has finished writing.
  auto found = std::make_shared<killswitch::BlockFound>();
  std::function<bool()> work = [found] {
    *found = oursFound();
    return found->present;
  };
  QCoro::Task<bool> running = offTheWindowThread(std::move(work));
  co_await running;
  co_return killswitch::BlockFound(*found);
}

// Does the lift on the calling thread and blocks until it is done. It needs no event loop, unlike
// lift().
bool WfpKillSwitchBackend::liftNow() {
  const bool ok = liftOurs();
  if (ok) _installed = false;
  return ok;
}

killswitch::BlockFound WfpKillSwitchBackend::inspectNow() {
  return oursFound();
}

bool WfpKillSwitchBackend::outdated() const {
  // A block engaged before sing-box created its interface remembers LUID 0; once the interface
  // exists the lookup gives another value and this turns true. An interface that vanished or was
  // created anew with another LUID has the same effect. Without a block of this object's own it is
  // false.
  return _installed && tunnelLuid() != _installedLuid;
}

QList<QHostAddress> WfpKillSwitchBackend::systemResolvers() const {
  QList<QHostAddress> found;
  ULONG size = 16 * 1024;
  std::unique_ptr<unsigned char[]> buffer;
  // Starting with the overflow code lets the first pass run. When the buffer is too small the call
  // writes the size it needs into `size`, and the next pass allocates that much. It may take more
  // than one retry, because adapters can appear between two calls.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer = std::make_unique<unsigned char[]>(size);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
  }
  if (result != NO_ERROR) return found;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter; adapter = adapter->Next) {
    // Name servers set on an adapter that is down are not in use, so no exception is opened for
    // them.
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (auto* dns = adapter->FirstDnsServerAddress; dns; dns = dns->Next) {
      if (!dns->Address.lpSockaddr) continue;
      const QHostAddress address(dns->Address.lpSockaddr);
      if (!address.isNull()) found.append(address);
    }
  }
  // Two adapters often name the same server; the duplicates go here, along with loopback and
  // multicast addresses.
  return killswitch::usableAddresses(found);
}

// The path of sing-box.exe is worked out from the client's own resolved folder, so it does not
// depend on the working directory.
std::unique_ptr<KillSwitchBackend> platformKillSwitchBackend() {
  return std::make_unique<WfpKillSwitchBackend>(WindowsSingBoxSystem::executablePathIn(applicationDirectory()));
}

}  // namespace orvex
