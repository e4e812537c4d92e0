/*
 * Asks the user for a colour and delivers the answer through a future: an installed chooser takes
 * precedence, else a QColorDialog opens without blocking. With that dialog, an empty result means
 * it went away without a choice.
 */
#include "design/NotesColorChooser.h"

#include "engine/Futures.h"

#include <QColorDialog>

namespace notes {

namespace {

NotesColorChooser& installedChooser() {
    static NotesColorChooser chooser;
    return chooser;
}

QFuture<std::optional<quint32>> platformColorDialog(QWidget* context, quint32 current, const QList<quint32>& saved) {
    auto promise = engine::startedPromise<std::optional<quint32>>();
    auto* dialog = new QColorDialog(QColor::fromRgba(current), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("カラーパレット"));
    dialog->setWindowModality(Qt::WindowModal);
    // Custom colours are static in QColorDialog and so shared by its dialogs; saved colours beyond
    // customCount() are left out.
    for (int i = 0; i < saved.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgba(saved[i]));
    // Shared by both handlers so that the promise is finished once: an accepted dialog is
    // destroyed too, after its colour was sent.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [promise, answered](const QColor& color) {
        if (*answered)
            return;
        *answered = true;
        engine::finishWith(promise, std::optional<quint32>(color.rgba()));
    });
    // Cancelling closes and so deletes the dialog, and destroying its parent window deletes it as
    // well; both end here with an empty answer.
    QObject::connect(dialog, &QObject::destroyed, [promise, answered] {
        if (*answered)
            return;
        *answered = true;
        engine::finishWith(promise, std::optional<quint32>());
    });
    dialog->open();
    return promise->future();
}

}  // namespace

// Setting an empty function brings the platform dialog back.
void setNotesColorChooser(NotesColorChooser chooser) { installedChooser() = std::move(chooser); }

QFuture<std::optional<quint32>> chooseNotesColor(QWidget* context, quint32 current, const QList<quint32>& saved) {
    if (installedChooser())
        return installedChooser()(context, current, saved);
    return platformColorDialog(context, current, saved);
}

}  // namespace notes
