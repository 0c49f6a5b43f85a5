/*
 * Judges an access list that was already read, touching no file itself: one allow entry that
 * counts and names a SID outside the fixed three is enough for true.
 */
#include "platform/install_folder.h"

#include <QStringList>

namespace orvex::install_folder {

bool grantsReplacingToNonAdministrators(const QList<AccessEntry>& accessList, bool hasAccessList) {
  if (!hasAccessList) return true;
  static const QStringList administrators{
      QStringLiteral("S-1-5-18"),                                                        // SYSTEM
      QStringLiteral("S-1-5-32-544"),                                                    // Administrators
      QStringLiteral("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"),  // TrustedInstaller
  };
  for (const AccessEntry& entry : accessList) {
    // Deny entries are skipped, not subtracted, so a matching allow entry still counts.
    if (!entry.allow || entry.inheritOnly || (entry.mask & kReplacingRights) == 0) continue;
    if (!administrators.contains(entry.sid, Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace orvex::install_folder
