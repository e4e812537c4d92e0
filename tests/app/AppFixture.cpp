/*
 * Builds the assets path from the source folder defined at build time.
 */
#include "AppFixture.h"

namespace notes::testing {

QString repositoryAssets() { return QStringLiteral(QV_SOURCE_DIR "/assets"); }

}  // namespace notes::testing
