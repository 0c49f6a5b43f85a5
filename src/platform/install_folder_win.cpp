// Before the other Windows headers, which need its types.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <QDir>
#include <QFileInfo>

#include <string>

#include "platform/install_folder.h"

namespace orvex::install_folder {

namespace {

// The object's access list; false when it cannot be read (then nothing is claimed about it).
bool accessListOf(const QString& path, QList<AccessEntry>& entries, bool& hasList) {
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  // A null DACL lets everyone in while an empty one lets nobody in. Both leave entries empty, so
  // hasList has to carry the difference.
  hasList = dacl != nullptr;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    // The cast below relies on this filter: these two types share one layout, with the SID
    // directly after the mask, which other entry types need not have.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    LPWSTR sidText = nullptr;
    AccessEntry entry;
    entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
    entry.mask = ace->Mask;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    // If the conversion fails the SID stays empty, matches no administrator, and an allow entry is
    // judged as an outsider's.
    if (ConvertSidToStringSidW(const_cast<DWORD*>(&ace->SidStart), &sidText)) {
      entry.sid = QString::fromWCharArray(sidText);
      LocalFree(sidText);
    }
    entries.append(entry);
  }
  // The list points into the descriptor, so this may be freed only after the loop.
  LocalFree(descriptor);
  return true;
}

bool replaceableByOthers(const QString& path) {
  QList<AccessEntry> entries;
  bool hasList = true;
  return accessListOf(path, entries, hasList) && grantsReplacingToNonAdministrators(entries, hasList);
}

}  // namespace

bool writableByNonAdministrators(const QString& applicationDirectory) {
  const QString engine = QDir(applicationDirectory).filePath(QStringLiteral("sing-box.exe"));
  // The file has its own access list, so a closed folder does not settle it. When the file is
  // absent the folder's answer stands alone.
  return replaceableByOthers(applicationDirectory) || (QFileInfo::exists(engine) && replaceableByOthers(engine));
}

}  // namespace orvex::install_folder
