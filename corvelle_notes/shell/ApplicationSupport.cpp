/*
 * Asks Qt for the per-user data path; the folder itself may not exist yet.
 */
#include "shell/ApplicationSupport.h"

#include <QStandardPaths>

namespace notes {

QString applicationSupportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

}  // namespace notes
