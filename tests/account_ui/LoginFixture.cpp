/*
 * Turns the QV_ASSETS_DIR literal into the folder path given to NotesIcon.
 */
#include "LoginFixture.h"

namespace login_testing {

QString assetsFolder() { return QStringLiteral(QV_ASSETS_DIR); }

}  // namespace login_testing
