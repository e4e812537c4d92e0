#pragma once

#include <QString>

namespace notes {

// The folder design ids the library screen knows: "plain", "stripe", "dot", "grid",
// "diagonal", "wave", "check", "star", "bookmark", "flower", "arch" and "diamond".
// Every design the catalogue stores in a folder record passes through here first; the
// designs are all drawn plain for now, so the stored design is always "plain".
QString validFolderDesign(const QString& design);

}  // namespace notes
