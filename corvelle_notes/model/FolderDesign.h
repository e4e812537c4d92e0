#pragma once

#include <QList>
#include <QString>

namespace notes {

// A folder cover design: its id and its label.
struct FolderDesignEntry {
    QString id;
    QString label;
};

// The twelve folder designs, in their fixed order: "plain", "stripe", "dot", "grid",
// "diagonal", "wave", "check", "star", "bookmark", "flower", "arch" and "diamond". Every
// folder is written and drawn with "plain" for now; the other ids stay valid values.
const QList<FolderDesignEntry>& folderDesigns();

// `design` when it is one of the twelve ids, else "plain".
QString validFolderDesign(const QString& design);

// The design the catalogue stores in a folder record when `design` is asked for: every
// folder is stored plain for now, whatever was asked.
QString storedFolderDesign(const QString& design);

}  // namespace notes
