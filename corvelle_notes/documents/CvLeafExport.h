#pragma once

#include "model/Notebook.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace notes {

// The choices of the export options sheet.
struct CvExportOptions {
    bool zip = false;                 // wrap each file in a one-file ZIP
    std::optional<QString> password{};  // none: not protected
    QString thumbnail = QStringLiteral("icon");  // "firstPage" or "icon"
};

// One written file: its name, MIME type and bytes.
struct CvExportFile {
    QString name;
    QString mimeType;
    QByteArray bytes;
};

// How the platform's share sheet ended. Unavailable: there is no share sheet on this
// platform, and the files are saved through the save dialog instead.
enum class CvShareOutcome { Completed, Dismissed, Unavailable };

// The steps of an export that belong to the screens and the platform.
struct CvExportSteps {
    // The options sheet: the options, or none when it was closed without them.
    std::function<QFuture<std::optional<CvExportOptions>>()> askOptions;
    // The save dialog for one file: true once saved, false when the user cancelled.
    std::function<QFuture<bool>(CvExportFile file)> save;
    // The share sheet with every file, anchored where the caller decides.
    std::function<QFuture<CvShareOutcome>(QList<CvExportFile> files)> share;
    // Whether the screen that started the export is still shown; none counts as shown.
    std::function<bool()> stillShown;
};

// The name of the n-th file of an export (from 1): "Quillvane-" n ".cvleaf", or ".zip"
// when wrapped.
QString cvExportFileName(int n, bool zip);

// The thumbnail of a cvleaf file: a 360 x 480 PNG on white. Kind "firstPage": the
// notebook's first page (with its background PDF, opened for it and closed again on
// every path) fitted and centred; any other kind: the application icon fitted into the
// square from (80, 140) to (280, 340). The notebook's content must be loaded.
QFuture<QByteArray> cvThumbnail(NotebookPtr notebook, QString kind);

// Where cvThumbnail finds "app_icon_original.png"; empty: the running engine's assets.
void setCvThumbnailAssetsFolder(QString folder);

// Exports the notebooks as cvleaf files, one after another: asks the options, then for
// each notebook loads its content, draws its thumbnail, encodes it in a background
// worker, wraps it when asked, and saves it (saving) or keeps it for the share sheet
// (sharing). Completes with the sentence to show; a failure of loading, drawing,
// encoding or wrapping reaches the future as its own error with its own message. When
// the share sheet is unavailable, each file is saved through the save step instead and
// the sentences are those of saving.
QFuture<QString> exportCvLeafs(QList<NotebookPtr> notebooks, bool share, CvExportSteps steps);

}  // namespace notes
