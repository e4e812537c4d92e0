/*
 * Offers the export formats in a panel anchored to a widget and reports the chosen id through a
 * future. The choice list is built first, then the panel is shown while a claim on NotesCards is
 * held. The claim, the panel's builder and the completion share one hold object, through which the
 * close action finds the route. Choosing an entry pops the panel with its id; the completion
 * releases the claim and finishes the caller's future.
 */
#include "design/ExportFormatPicker.h"

#include "design/GlassForeground.h"
#include "design/NotesCardTheme.h"
#include "design/NotesCards.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "engine/Futures.h"

#include <QPointer>

#include <memory>

namespace notes {

namespace {

struct Format {
    const char* id;
    const char* label;
    const char* icon;
};

// The panel's own state while it is shown: the route, for the close action of the slot.
struct PickerHold {
    QPointer<series::SeriesRoute> route;
};

}  // namespace

QList<series::SeriesChoiceOption> noteExportFormatChoices() {
    static const Format formats[] = {
        {"cvleaf-share", "Quillvane形式（.cvleaf）", "file-quillvane"},
        {"share", "PDF", "file-pdf"},
        {"png", "画像", "file-image"},
    };
    QList<series::SeriesChoiceOption> choices;
    for (const Format& format : formats) {
        const QString id = QString::fromUtf8(format.id);
        const QString icon = QString::fromUtf8(format.icon);
        series::SeriesChoiceOption option;
        option.value = id;
        option.label = series::SeriesView::text(QString::fromUtf8(format.label));
        option.icon = series::SeriesView::widget([icon] { return new NotesIcon(icon, std::nullopt, false, 24); });
        // Of the ids above, just cvleaf-share matches and gets a second line.
        if (id.startsWith(QLatin1String("cvleaf")))
            option.description = QStringLiteral("相手も編集可能 · パスワードを設定できます");
        option.key = QStringLiteral("note-export-format-") + id;
        choices.append(std::move(option));
    }
    return choices;
}

QFuture<std::optional<QString>> chooseNoteExportFormat(QWidget* anchor) {
    // Without a visible anchor of some size there is nothing to attach the panel to, so the caller
    // gets a finished future with no choice.
    if (!anchor || !anchor->isVisible() || anchor->size().isEmpty())
        return engine::readyFuture(std::optional<QString>());
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(anchor);
    if (!navigator)
        return engine::readyFuture(std::optional<QString>());
    const bool dark = GlassForeground::darkBackdropOf(anchor);
    const QRectF rect = series::seriesAnchorRect(anchor);

    auto hold = std::make_shared<PickerHold>();
    // The hold's address identifies this claim; claim and release must be given the same pointer.
    const void* holder = hold.get();
    NotesCards::claim(holder, [hold] {
        // The QPointer is null before the builder has run and after the route is destroyed, and
        // the active check avoids popping a route that is already closing.
        if (hold->route && hold->route->isActive()) {
            if (series::SeriesNavigator* on = hold->route->navigator())
                on->popRoute(hold->route);
        }
    });

    QList<series::SeriesChoiceOption> options = noteExportFormatChoices();
    auto builder = [hold, options, dark](series::SeriesRoute& route) -> QWidget* {
        // The route is first known here, after the claim was made, hence the shared hold.
        hold->route = &route;
        NotesGlassChoices::Options list;
        list.options = options;
        list.padding = QMarginsF(6, 6, 6, 6);
        auto* choices = new NotesGlassChoices(list);
        QPointer<NotesGlassChoices> guard(choices);
        choices->setSelectionHandler([guard](const QVariant& value) {
            if (guard)
                series::popSeriesAnchoredPanel(guard, value);
        });
        return new NotesCardTheme(choices, dark);
    };

    auto promise = engine::startedPromise<std::optional<QString>>();
    QFuture<std::optional<QString>> future = promise->future();
    QFuture<QVariant> shown;
    try {
        shown = series::showSeriesAnchoredPanel(anchor, rect, builder,
                                                {.alignToEnd = true, .springEntrance = true, .width = 280});
    } catch (...) {
        // The completion below is never attached in this case, so the claim must be given back
        // here.
        NotesCards::release(holder);
        return engine::failedFuture<std::optional<QString>>(std::current_exception());
    }
    engine::whenDone(shown, [hold, promise](QFuture<QVariant> done) {
        // Released before the result is examined, so failure, dismissal and choice all free the
        // claim.
        NotesCards::release(hold.get());
        if (const std::exception_ptr failure = engine::failureOf(done)) {
            promise->setException(failure);
            promise->finish();
            return;
        }
        // A panel closed without a choice gives an invalid value, and the id stays empty.
        const QVariant value = !done.isCanceled() && done.resultCount() > 0 ? done.result() : QVariant();
        std::optional<QString> id;
        if (value.isValid() && value.typeId() == QMetaType::QString)
            id = value.toString();
        engine::finishWith(promise, id);
    });
    return future;
}

}  // namespace notes
