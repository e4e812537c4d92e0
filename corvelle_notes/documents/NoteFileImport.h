#pragma once

// Files the user brings into the library: how a picked file is told apart (a cvleaf file,
// possibly in a one-file ZIP; a legacy notebook file; a PDF), how its bytes are read with
// a hard bound, and the notebooks made of legacy files and PDFs. cvleaf files go through
// importCvLeaf (CvLeafImport.h).

#include "model/Notebook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

namespace notes {

enum class NoteFileKind { CvLeaf, Legacy, Pdf };

// Note files (everything but PDFs) are read up to 64 MiB + 4 KiB.
inline constexpr qint64 kMaxNoteFileBytes = 67'112'960;
// PDFs have a far larger bound of their own.
inline constexpr qint64 kMaxPdfFileBytes = 1'073'741'824;

// The kind of a picked file from its name and first bytes: ".cvleaf" and ".zip" names,
// and ZIP bytes ("PK", at least 4 bytes) under any name but ".pdf", are cvleaf files;
// then ".cvl" names are legacy notebook files; everything else is a PDF.
NoteFileKind noteFileKind(const QString& fileName, QByteArrayView head);

// The largest number of bytes a file of that name may have.
qint64 noteFileLimit(const QString& fileName);

// Reads the file in a worker, never more than its limit plus one byte. Fails with the
// FormatError "ノートファイルが大きすぎます" (a PDF: "PDFファイルが大きすぎます") when the file is
// longer than its limit, whatever length the file system reports, and with a StateError
// when it cannot be read.
QFuture<QByteArray> readNoteFile(QString path);

// A legacy notebook file (the notebook's JSON form) made into a new notebook in a worker:
// nesting bounded before parsing, strict UTF-8, a JSON object that passes the content
// rules, then renewed like an imported cvleaf note (new notebook, page and layer ids,
// out of the trash, hidden exactly when `hidden`). A page referring past the background
// PDF fails with "PDFのページ参照が不正です。".
QFuture<NotebookPtr> importLegacyNote(QByteArray bytes, bool hidden);

// A PDF made into a new notebook titled `title`: one plain page per PDF page, 800 wide and
// as high as the page's proportions give within [300, 2400], showing that page of the PDF,
// which becomes the notebook's background. Fails with "PDFにページがありません" for a PDF
// without pages and with the PDF engine's error for bytes it cannot open.
QFuture<NotebookPtr> importPdfNote(QByteArray bytes, QString title, bool hidden);

// The title of an imported PDF: the file name without a final ".pdf" of any case.
QString pdfNoteTitle(const QString& fileName);

}  // namespace notes
