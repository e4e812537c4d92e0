/*
 * Holds the table of folder designs and falls back to plain for an id that is not in it.
 */
#include "model/FolderDesign.h"

namespace notes {

const QList<FolderDesignEntry>& folderDesigns() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<FolderDesignEntry> designs = {
        {QStringLiteral("plain"), QStringLiteral("シンプル")},
        {QStringLiteral("stripe"), QStringLiteral("ストライプ")},
        {QStringLiteral("dot"), QStringLiteral("ドット")},
        {QStringLiteral("grid"), QStringLiteral("方眼")},
        {QStringLiteral("diagonal"), QStringLiteral("斜め線")},
        {QStringLiteral("wave"), QStringLiteral("ウェーブ")},
        {QStringLiteral("check"), QStringLiteral("チェック")},
        {QStringLiteral("star"), QStringLiteral("星")},
        {QStringLiteral("bookmark"), QStringLiteral("しおり")},
        {QStringLiteral("flower"), QStringLiteral("花")},
        {QStringLiteral("arch"), QStringLiteral("アーチ")},
        {QStringLiteral("diamond"), QStringLiteral("ひし形")},
    };
    return designs;
}

QString validFolderDesign(const QString& design) {
    for (const FolderDesignEntry& entry : folderDesigns()) {
        // The match is exact and case-sensitive, so "Dot" falls through to plain.
        if (entry.id == design)
            return design;
    }
    return QStringLiteral("plain");
}

// The parameter has no name because it is ignored.
QString storedFolderDesign(const QString&) { return QStringLiteral("plain"); }

}  // namespace notes
