/*
 * A press on the button opens an anchored panel of actions and passes the chosen action's name to
 * a callback. open() claims the shared card slot, reads the inputs, builds the rows and shows the
 * panel; the panel's answer arrives as a future, is reduced to an optional string and reaches the
 * callback through the press handler. One shared PanelHold ties these steps together: its address
 * identifies the claim, and its route lets the slot close the panel.
 */
#include "editor/NoteSettingsMenu.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassForeground.h"
#include "design/NotesCardTheme.h"
#include "design/NotesCards.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>

#include <memory>

namespace notes {

namespace {

// The panel's own state while it is shown: the route, for the close action of the slot.
struct PanelHold {
    QPointer<series::SeriesRoute> route;
};

// A disabled button is one whose onPressed stays empty; setMenuEnabled() and open() both test
// exactly that, so no separate flag is kept.
GlassButtonOptions buttonOptions(bool enabled, std::function<void()> press) {
    GlassButtonOptions options;
    options.label = NoteSettingsMenu::kLabel;
    options.glass = false;
    options.size = 42;
    if (enabled)
        options.onPressed = std::move(press);
    return options;
}

}  // namespace

NoteSettingsMenu::NoteSettingsMenu(std::function<NoteSettingsInputs()> inputs,
                                   std::function<void(const QString&)> choose, bool enabled, QWidget* parent)
    : GlassButton(new NotesIcon(QStringLiteral("note-controls")), GlassButtonOptions{}, parent),
      inputs_(std::move(inputs)), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("note-settings"));
    setMenuEnabled(enabled);
}

void NoteSettingsMenu::setMenuEnabled(bool enabled) {
    // The label is compared as well because a menu that starts disabled has no handler to change,
    // yet the constructor's call must still set its options.
    if (bool(options().onPressed) == enabled && options().label == kLabel)
        return;
    QPointer<NoteSettingsMenu> self(this);
    setOptions(buttonOptions(enabled, [self] {
        if (!self)
            return;
        engine::whenDone(self->open(), [self](QFuture<std::optional<QString>> chosen) {
            std::optional<QString> value;
            // An exception from takeResult() leaves value empty, so a failed open ends like a
            // dismissed one and choose_ is not called.
            try {
                value = engine::takeResult(chosen);
            } catch (...) {
            }
            // Only while the menu is still shown.
            if (self && value && self->choose_)
                self->choose_(*value);
        });
    }));
}

QString NoteSettingsMenu::pageLine(int pageNumber, int pageCount) {
    return QStringLiteral("ページ  ") + QString::number(pageNumber) + QStringLiteral(" / ") +
           QString::number(pageCount);
}

QList<series::SeriesChoiceOption> NoteSettingsMenu::choices(const NoteSettingsInputs& inputs) {
    struct Entry {
        const char* value;
        const char* label;
        std::optional<QString> description;
        std::function<QWidget*()> icon;
    };
    // The inner lambda keeps only the pointer, which works because the names passed in are string
    // literals and live as long as the program.
    auto notesIcon = [](const char* name) {
        return [name] { return static_cast<QWidget*>(new NotesIcon(QString::fromLatin1(name), std::nullopt, false, 20)); };
    };
    const Entry entries[] = {
        {"rename", "ノートの名前を変更", inputs.title, notesIcon("note-rename")},
        {"theme", "アプリ設定", std::nullopt, notesIcon("app-settings")},
        {"paper-style", "用紙・罫線の設定", pageLine(inputs.pageNumber, inputs.pageCount), notesIcon("paper-settings")},
        {"duplicate", "ページを複製", std::nullopt,
         [] { return static_cast<QWidget*>(new series::SeriesGlyph(QStringLiteral("content_copy_outlined"), 20)); }},
        {"delete", "このページを削除", std::nullopt, notesIcon("trash")},
    };
    QList<series::SeriesChoiceOption> options;
    for (const Entry& entry : entries) {
        if (!inputs.appSettings && qstrcmp(entry.value, "theme") == 0)
            continue;
        series::SeriesChoiceOption option;
        option.value = QString::fromLatin1(entry.value);
        option.label = series::SeriesView::text(QString::fromUtf8(entry.label));
        option.icon = series::SeriesView::widget(entry.icon);
        option.description = entry.description;
        option.key = QStringLiteral("note-setting-") + QString::fromLatin1(entry.value);
        options.append(std::move(option));
    }
    return options;
}

QFuture<std::optional<QString>> NoteSettingsMenu::open() {
    // These tests come before the claim, so an open that cannot succeed leaves another card alone.
    // Testing onPressed makes a direct call obey the disabled state too.
    if (!isVisible() || size().isEmpty() || !options().onPressed)
        return engine::readyFuture(std::optional<QString>());
    if (!series::SeriesNavigator::root(this))
        return engine::readyFuture(std::optional<QString>());
    const bool dark = GlassForeground::darkBackdropOf(this);
    const QRectF rect = series::seriesAnchorRect(this);
    auto hold = std::make_shared<PanelHold>();
    // The address serves only as the claim's identity. The callbacks below share ownership of
    // hold, so the address is not reused while they exist.
    const void* holder = hold.get();
    // Claiming the slot closes any popover or card that is open.
    NotesCards::claim(holder, [hold] {
        // The slot may ask for a close before the builder has set route or after the route is
        // destroyed; the QPointer is null in both cases.
        if (hold->route && hold->route->isActive())
            if (series::SeriesNavigator* on = hold->route->navigator())
                on->popRoute(hold->route);
    });
    // The rows are a snapshot taken at opening. From here on the local name hides the inherited
    // options() used above.
    const QList<series::SeriesChoiceOption> options = choices(inputs_ ? inputs_() : NoteSettingsInputs{});
    auto builder = [hold, options, dark](series::SeriesRoute& route) -> QWidget* {
        hold->route = &route;
        NotesGlassChoices::Options list;
        list.options = options;
        list.padding = QMarginsF(6, 6, 6, 6);
        // Must match the value of the delete row in choices().
        list.destructive = {QStringLiteral("delete")};
        auto* made = new NotesGlassChoices(list);
        made->setObjectName(QStringLiteral("note-settings-choices"));
        QPointer<NotesGlassChoices> guard(made);
        made->setSelectionHandler([guard](const QVariant& value) {
            if (guard)
                series::popSeriesAnchoredPanel(guard, value);
        });
        return new NotesCardTheme(made, dark);
    };
    auto promise = engine::startedPromise<std::optional<QString>>();
    QFuture<QVariant> shown;
    try {
        shown = series::showSeriesAnchoredPanel(this, rect, builder,
                                                {.alignToEnd = true, .springEntrance = true, .width = kPanelWidth});
    } catch (...) {
        // No future exists to trigger the release below, so the slot has to be given back here or
        // it would stay claimed.
        NotesCards::release(holder);
        return engine::readyFuture(std::optional<QString>());
    }
    engine::whenDone(shown, [hold, promise](QFuture<QVariant> done) {
        NotesCards::release(hold.get());
        std::optional<QString> value;
        // The failure test comes first because result() rethrows a stored exception. A panel
        // closed without a choice gives no valid string, and value stays empty.
        if (!engine::failureOf(done) && !done.isCanceled() && done.resultCount() > 0 && done.result().isValid() &&
            done.result().typeId() == QMetaType::QString)
            value = done.result().toString();
        engine::finishWith(promise, value);
    });
    return promise->future();
}

}  // namespace notes
