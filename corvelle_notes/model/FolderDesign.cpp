#include "model/FolderDesign.h"

namespace notes {

QString validFolderDesign(const QString& design) {
    Q_UNUSED(design);
    return QStringLiteral("plain");
}

}  // namespace notes
