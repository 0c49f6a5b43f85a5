/*
 * Answers false for every folder without looking at the disk.
 */
#include "platform/install_folder.h"

namespace orvex::install_folder {

bool writableByNonAdministrators(const QString& applicationDirectory) {
  Q_UNUSED(applicationDirectory);
  return false;
}

}  // namespace orvex::install_folder
