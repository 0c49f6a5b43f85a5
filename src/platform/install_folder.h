#pragma once

#include <QList>
#include <QString>

namespace orvex::install_folder {

// One entry of a file's access list, as Windows reports it.
struct AccessEntry {
  bool allow = true;
  QString sid;
  quint32 mask = 0;
  // Applies to what is created inside, not to the object itself.
  bool inheritOnly = false;
  bool operator==(const AccessEntry&) const = default;
};

// The rights that let someone replace a file or put one beside it: write, append (add a file or
// folder), delete a child, delete, change the access list or the owner, and the generic forms.
inline constexpr quint32 kReplacingRights = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;

// True when the list lets anyone but SYSTEM, the Administrators group or TrustedInstaller replace
// the object. No list at all (a null DACL) lets everyone.
bool grantsReplacingToNonAdministrators(const QList<AccessEntry>& accessList, bool hasAccessList = true);

// The elevated client's own folder or the sing-box.exe beside it can be changed by someone who is
// not an administrator. Checked on Windows; false elsewhere, where the client is not elevated.
bool writableByNonAdministrators(const QString& applicationDirectory);

}  // namespace orvex::install_folder
