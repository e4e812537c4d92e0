#pragma once

#include <QString>
#include <QStringView>

namespace notes {

// Names of the file store's folders and files, and the checks that keep every name a
// caller contributes inside its folder.
namespace store_paths {

// The notebook folder inside the application-support folder.
inline constexpr const char* kNotebookFolder = "notes_v1";
// The folder of summaries, covers and previews inside the notebook folder.
inline constexpr const char* kLibraryFolder = ".library";

// The platform's application-support folder, asked anew on every call (empty when the
// platform has none).
QString platformSupportFolder();

// A notebook id is one or more ASCII decimal digits.
bool isValidNotebookId(QStringView id);

// Percent-encodes an owner text for a file name the way URI components are encoded:
// A-Z a-z 0-9 - _ . ! ~ * ' ( ) stay, every other character becomes the percent-encoded
// bytes of its UTF-8 form with upper-case hexadecimal digits. The result never holds a
// path separator. Returns an empty text for an owner that is not valid UTF-16 (a lone
// surrogate), which has no UTF-8 form.
QString encodeOwnerComponent(const QString& owner, bool* ok = nullptr);

// The account picture cache is keyed by a SHA-256 digest: exactly 64 lower-case
// hexadecimal characters. Anything else is refused before it reaches a file name.
bool isValidAvatarKey(QStringView key);

// The notebook folder's file names of a notebook.
QString notebookFileName(const QString& id);     // "<id>.json"
QString pageUpdateFolderName(const QString& id);  // "<id>.pages"

}  // namespace store_paths
}  // namespace notes
