#include "documents/ExportFileName.h"

namespace notes {

namespace {

bool keeps(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'_' || unit == u' ' || unit == u'-' || (unit >= 0x3040 && unit <= 0x30FF) ||
           (unit >= 0x4E00 && unit <= 0x9FFF);
}

}  // namespace

QString exportFileName(const QString& title, const QString& extension) {
    QString name;
    name.reserve(title.size() + 1 + extension.size());
    for (const QChar unit : title)
        name.append(keeps(unit.unicode()) ? unit : QChar(u'_'));
    // An empty stem would make a hidden file (".pdf"), spaces alone an unusable name.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Quillvane");
    return name + QLatin1Char('.') + extension;
}

}  // namespace notes
