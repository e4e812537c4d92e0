/*
 * Builds the consent sheet and reduces whatever happens in it to one bool. The two action buttons
 * close the sheet with false or true through notesPopSheet, and askAiSharing turns that outcome
 * into a future in which only an explicit true counts as agreement. aiSharingStepsFor wraps this,
 * together with a visibility test and the snack bar, in callbacks for the check-and-ask step.
 * Those callbacks watch the view through a QPointer, so they can be called after it is gone.
 */
#include "coach/AiSharingDialog.h"

#include "coach/CoachThemedLine.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Async.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/TopSnackBar.h"
#include "engine/Futures.h"
#include "shell/LegalDocument.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

namespace {

// Uses the navigator found from the widget first and the root one second; with neither, the click
// does nothing.
void openPrivacy(QWidget* context) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(context);
    if (!navigator)
        navigator = series::SeriesNavigator::root(context);
    if (!navigator)
        return;
    (void)navigator->push(new series::SeriesPageRoute(
        [](series::SeriesRoute&) { return new LegalDocumentPage(LegalDocument::Privacy); }));
}

// The body's column: as tall as its wrapped lines at its width, measured again once the
// window's fonts apply.
class BodyColumn : public QWidget {
public:
    using QWidget::QWidget;
    void fit() {
        if (layout())
            layout()->activate();
        // heightForWidth is -1 when nothing in the layout wraps, so the size hint then wins. The
        // layout is activated beforehand so that both numbers reflect the present lines and fonts.
        const int height = std::max(heightForWidth(width()), sizeHint().height());
        // The comparison ends the cycle: setting the height can bring another LayoutRequest, which
        // calls fit again and then finds nothing to change.
        if (height > 0 && height != this->height())
            setFixedHeight(height);
    }

protected:
    bool event(QEvent* event) override {
        // The base class handles the event first, so the measurement that follows sees its
        // effects.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }
};

}  // namespace

QWidget* makeAiSharingDialog(const AiSharingDialogContent& content) {
    auto* inner = new BodyColumn();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    const QStringList lines = content.lines();
    for (int i = 0; i < lines.size(); ++i) {
        auto* line = new CoachThemedLine(lines[i], 14, i == 1, false, inner);
        line->setObjectName(QStringLiteral("ai-sharing-line"));
        column->addWidget(line);
    }
    auto* privacy = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("プライバシーポリシー"), inner);
    privacy->setObjectName(QStringLiteral("ai-sharing-privacy"));
    column->addWidget(privacy, 0, Qt::AlignLeft);
    // The body is laid out for its width once: wrapped lines keep their full height.
    constexpr int kBodyWidth = 388;
    inner->setFixedWidth(kBodyWidth);
    // Has to come after setFixedWidth, because fit measures the wrapped lines at the current
    // width().
    inner->fit();

    auto* scroll = new QScrollArea();
    scroll->setWidget(inner);
    // The body keeps the size fit gave it; a resizable scroll area would try to match it to the
    // viewport.
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setFixedWidth(kBodyWidth + 12);
    // A body 300 high gives a minimum of 300, while one 700 high gives 420 and can be scrolled.
    scroll->setMinimumHeight(std::min(inner->height(), 420));

    auto* back = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("戻る"));
    back->setObjectName(QStringLiteral("ai-sharing-back"));
    auto* agree = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("同意して続ける"));
    agree->setObjectName(QStringLiteral("ai-sharing-confirm"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("AIに送信する内容を確認"), scroll, {back, agree});
    dialog->setObjectName(QStringLiteral("ai-sharing-dialog"));
    // The dialog is also the context object of these connections, so they end with it and the
    // captured pointer isn't used afterwards.
    QObject::connect(back, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(agree, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    QObject::connect(privacy, &QAbstractButton::clicked, dialog, [dialog] { openPrivacy(dialog); });
    return dialog;
}

QFuture<bool> askAiSharing(QWidget* context, const AiSharingDialogContent& content) {
    auto promise = engine::startedPromise<bool>();
    // The content is captured by value, so the builder doesn't depend on the caller's reference
    // staying alive.
    engine::whenDone(showNotesFormSheetFor<bool>(context, [content] { return makeAiSharingDialog(content); }),
                     [promise](QFuture<std::optional<bool>> done) {
                         bool agreed = false;
                         // A failed future, one without a result and a sheet closed without a
                         // value all leave `agreed` false. The promise is finished on each of
                         // these paths, so the caller isn't left waiting.
                         if (!engine::failureOf(done) && done.resultCount() > 0)
                             agreed = done.result().value_or(false);
                         engine::finishWith(promise, agreed);
                     });
    return promise->future();
}

AiSharingSteps aiSharingStepsFor(QWidget* view) {
    QPointer<QWidget> guarded = view;
    AiSharingSteps steps;
    steps.shown = [guarded] { return guarded && guarded->isVisible(); };
    steps.ask = [guarded](const AiSharingDialogContent& content) {
        // Without a view there is nobody to ask, which is answered as a refusal.
        if (!guarded)
            return engine::readyFuture(false);
        return askAiSharing(guarded, content);
    };
    steps.snackBar = [guarded](const QString& text, int milliseconds) {
        if (!guarded)
            return;
        TopSnackBar bar;
        bar.message = text;
        bar.durationMs = milliseconds;
        showTopSnackBar(guarded, bar);
    };
    return steps;
}

}  // namespace notes
