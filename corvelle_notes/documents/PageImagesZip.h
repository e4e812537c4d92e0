#pragma once

#include "documents/PdfEngine.h"
#include "model/NotePage.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

namespace notes {

// One page of a page-image archive and its place in its notebook (1-based).
struct PageImageEntry {
    int position = 1;
    std::shared_ptr<const NotePage> page;
};

// Where the time of an archive went, in nanoseconds: waiting for the page renders
// (painting and PNG encoding), and the archive's own work (adding the images to it and
// finishing it).
struct PageImagesZipTimings {
    qint64 renderNs = 0;
    qint64 archiveNs = 0;
};

// The named values of an archive, with their defaults (designated members in this order).
struct PageImagesZipOptions {
    // Output pixels per logical pixel of the page renders.
    double pixelRatio = 1.0;
    // When given, filled in as the archive is made.
    std::shared_ptr<PageImagesZipTimings> timings{};
};

// The entry name of a page image: "page-", the position padded with zeros to at least
// three digits, ".png".
QString pageImageEntryName(int position);

// A ZIP archive with one stored PNG per page, in the order given, each rendered with
// `document` (the notebook's open background PDF, or none) and named by its position;
// entries carry the mode -rw-r--r-- and the current time. The archive is built in memory
// as the pages come in; nothing is written to disk. The pages render several at once (as
// many as the page pool has workers, plus one) and go into the archive in order. Fails
// with the first error met, once the renders under way have ended.
QFuture<QByteArray> pageImagesZip(QList<PageImageEntry> pages, PdfDocumentPtr document,
                                  PageImagesZipOptions options = {});

}  // namespace notes
