#pragma once

#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace notes {

// What an import asks of the screen that started it.
struct CvLeafImportHost {
    // Whether that screen is still shown; tested after every wait. Unset: always.
    std::function<bool()> stillShown;
    // Asks for the password of a protected file; none when the user cancelled. Unset:
    // a protected file cannot be opened and the import ends as cancelled.
    std::function<QFuture<std::optional<QString>>()> askPassword;
};

// The decoded notebook map made into a new notebook of the library: a new id, pages and
// drawing layers named after it, everything that points at a page (layer references,
// recording visits and bookmarks, answer references into the same notebook) following
// the new names, taken out of the trash, unsorted, updated now, and hidden exactly when it
// goes into the hidden notes. Stroke, object, comment and recording ids stay. A layer
// whose "id" is not text fails with DocumentTypeError.
boost::json::object renewImportedNote(boost::json::object note, const QString& notebookId, bool hidden,
                                      const LocalDateTime& now);

// Imports a received or chosen file: unwraps a one-file ZIP and decodes the cvleaf file in
// workers, asking the host for the password of a protected file, and gives a new
// notebook (renewImportedNote) ready to be added to the library. `hidden` is true only
// when importing into the hidden notes. Completes with null when the user cancelled the
// password or the screen went away. Fails with the codec's FormatError or
// DocumentTypeError, with "PDFのページ参照が不正です。" when a page refers past the
// background PDF, or with the PDF engine's error for a background PDF it cannot open.
QFuture<NotebookPtr> importCvLeaf(CvLeafImportHost host, QByteArray bytes, bool hidden);

}  // namespace notes
