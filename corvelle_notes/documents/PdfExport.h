#pragma once

#include "model/Notebook.h"

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QList>

#include <functional>
#include <memory>

namespace notes {

// The only sign of a cancelled export; it carries nothing. Callers show nothing for it.
class PdfExportCancelled : public QException {
public:
    const char* what() const noexcept override { return "The PDF export was cancelled"; }
    void raise() const override { throw *this; }
    PdfExportCancelled* clone() const override { return new PdfExportCancelled(*this); }
};

// The cancel flag of one export, shared by the export and whoever may cancel it.
class PdfExportControl {
public:
    // Sets the flag; the export stops at its next test. Returns true.
    bool cancel() {
        cancelled_ = true;
        return true;
    }
    bool cancelled() const { return cancelled_; }
    // Fails with PdfExportCancelled once cancelled.
    void check() const {
        if (cancelled_)
            throw PdfExportCancelled();
    }

private:
    bool cancelled_ = false;
};

using PdfExportControlPtr = std::shared_ptr<PdfExportControl>;

// Called with (pages done, pages in total): (0, total) once the contents are loaded, then
// after every page added.
using PdfExportProgress = std::function<void(int done, int total)>;

// Where the time of an export went, in nanoseconds: the page renders (painting and PNG
// encoding, from start to PNG, summed over the pages, which render several at once), the
// writer's own work (placing each PNG, finishing the document with the page images put
// in, reading it back; summed, and partly while later pages render), the processor time
// of the writer's own work (in the threads that did it), and the whole export from its
// start to the bytes.
struct PdfExportTimings {
    qint64 renderNs = 0;
    qint64 writerNs = 0;
    qint64 writerCpuNs = 0;
    qint64 wallNs = 0;
};

// The named values of an export, with their defaults (designated members in this order).
struct PdfExportOptions {
    // Output pixels per logical pixel: 3.125 is 300 dots per inch.
    double pixelRatio = 3.125;
    // When given, filled in as the export goes.
    std::shared_ptr<PdfExportTimings> timings{};
};

// One PDF of every page of the notebooks, in list order: the pages are rendered several
// at once (as many as the page pool has workers, plus one) at the options' resolution (at most 8192 pixels on the longer side, pictures and PDF pages
// decoded at most 8192 wide) and put on a PDF page of the page's own size (logical
// pixels at 96 per inch, no margins), fitted and centred. Whiteboard pages go in as their
// bounded snapshots. The document grows in a temporary file page by page and is read back
// at the end; the file is removed whichever way the export ends. A notebook's background
// PDF is opened once for its pages and released before the next notebook and on failure.
//
// Pages go into the document in order, each on a worker while later pages render.
//
// Fails with PdfExportCancelled after a cancel (at the next test of the flag; the pages
// that are rendering finish first and are not added), or with the error of the content load,
// of opening the background PDF or of the render. The notebooks are never changed.
QFuture<QByteArray> notebooksPdf(QList<NotebookPtr> notebooks, PdfExportControlPtr control,
                                 PdfExportProgress progress = {}, PdfExportOptions options = {});

// Watches the final save of exports: called after the document is finished and before
// it is read back. Tests use it to cancel during the save; none by default.
void setPdfExportSaveProbe(std::function<void()> probe);

}  // namespace notes
