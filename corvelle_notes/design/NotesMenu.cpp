/*
 * Turns a list of popup menu entries into a panel of choices opened by a button. A press runs
 * openMenu, which asks the item builder for the entries, has notesMenuChoices convert them into
 * labelled options with icons, and shows the panel at the button. The open flag allows one panel
 * per button at a time. The pick comes back through a future; the handler is then called, and last
 * of all the future given to openMenu's caller finishes.
 */
#include "corvelle_notes/design/NotesMenu.h"

#include "corvelle_notes/design/NotesIcon.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "engine/Async.h"

#include <QHash>
#include <QPromise>

#include <memory>

namespace notes {

namespace {

const QString kTrash = QStringLiteral("trash");
const QString kPurge = QStringLiteral("purge");
const QString kRestore = QStringLiteral("復元する");

}  // namespace

// Joins the direct text children of a row with spaces, so a row of an icon, "PDF" and "A4" gives
// "PDF A4". Rows nested deeper add nothing, and other kinds of view give an empty label.
QString menuLabel(const series::SeriesView& view) {
    using Kind = series::SeriesView::Kind;
    switch (view.kind()) {
    case Kind::Text:
        return view.text();
    case Kind::Row: {
        QStringList texts;
        for (const series::SeriesView& child : view.children())
            if (child.isText())
                texts.append(child.text());
        return texts.join(QLatin1Char(' '));
    }
    default:
        return {};
    }
}

QString notesMenuGlyph(const QString& value) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("manage"), QStringLiteral("tune_outlined")},
        {QStringLiteral("export"), QStringLiteral("ios_share_outlined")},
        {QStringLiteral("sync"), QStringLiteral("cloud_sync_outlined")},
        {QStringLiteral("hidden"), QStringLiteral("visibility_outlined")},
        {QStringLiteral("icloud"), QStringLiteral("cloud_outlined")},
        {QStringLiteral("pdf"), QStringLiteral("picture_as_pdf_outlined")},
        {QStringLiteral("cvleaf"), QStringLiteral("save_alt")},
        {QStringLiteral("print"), QStringLiteral("print_outlined")},
        {QStringLiteral("cover"), QStringLiteral("image_outlined")},
        {QStringLiteral("name"), QStringLiteral("edit_outlined")},
        {QStringLiteral("folder"), QStringLiteral("folder_outlined")},
        {QStringLiteral("star"), QStringLiteral("star_outline_rounded")},
    };
    // Empty is a signal here: it makes notesMenuChoices use the drawn trash icon. A value that is
    // merely unknown gets the fallback glyph below.
    if (value == kTrash || value == kPurge)
        return {};
    return glyphs.value(value, QStringLiteral("keyboard_control"));
}

NotesMenuChoices notesMenuChoices(const QList<series::SeriesPopupMenuEntry>& entries) {
    NotesMenuChoices choices;
    for (const series::SeriesPopupMenuEntry& entry : entries) {
        if (!entry.isItem())
            continue;
        const QString value = entry.value.toString();
        const QString label = menuLabel(entry.child);
        // The value "trash" serves both directions, so the label tells them apart: it is
        // destructive unless the text is exactly kRestore. Changing that wording in the entries
        // means changing the constant too.
        if (value == kPurge || (value == kTrash && label != kRestore))
            choices.destructive.append(entry.value);
        series::SeriesChoiceOption option;
        option.value = entry.value;
        option.label = series::SeriesView::text(label);
        option.enabled = entry.enabled;
        const QString glyph = notesMenuGlyph(value);
        option.icon = glyph.isEmpty()
                          ? series::SeriesView::widget(
                                [] { return new NotesIcon(kTrash, std::nullopt, false, NotesMenu::kIconSize); })
                          : series::SeriesView::glyph(glyph);
        choices.options.append(std::move(option));
    }
    return choices;
}

NotesMenu::NotesMenu(QWidget* icon, Options options, QWidget* parent)
    : GlassButton(icon, {}, parent), menuOptions_(std::move(options)) {
    // The base is built with empty options first because buttonOptions reads menuOptions_, which
    // is initialised only after the base.
    setOptions(buttonOptions());
}

NotesMenu::~NotesMenu() = default;

void NotesMenu::setMenuOptions(Options options) {
    menuOptions_ = std::move(options);
    // The button keeps its own label and size, so they are derived again; the item builder and the
    // handler are read from menuOptions_ when they are needed.
    setOptions(buttonOptions());
}

QString NotesMenu::label() const {
    return menuOptions_.label.value_or(QString::fromUtf8(kDefaultLabel));
}

GlassButton::Options NotesMenu::buttonOptions() {
    GlassButton::Options options;
    options.label = label();
    options.glass = false;
    options.size = menuOptions_.size;
    options.onPressed = [this] { openMenu(); };
    return options;
}

QFuture<void> NotesMenu::openMenu() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    if (open_ || !menuOptions_.itemBuilder) {
        // Finished at once, so a caller waiting on the future is released although no panel opens.
        promise->finish();
        return done;
    }
    NotesMenuChoices choices = notesMenuChoices(menuOptions_.itemBuilder(this));
    NotesGlassChoicesArgs args;
    args.destructive = std::move(choices.destructive);
    args.subOptions = menuOptions_.subOptions;
    args.tapRegionGroup = QString::fromUtf8(kTapRegionGroup);
    args.textOnly = menuOptions_.textOnly;
    args.width = kWidth;
    open_ = true;
    auto shown = showNotesGlassChoices(this, series::seriesAnchorRect(this), std::move(choices.options), std::move(args));
    QPointer<NotesMenu> guard(this);
    engine::whenDone(shown, [guard, promise](QFuture<std::optional<series::SeriesChoiceResult>> result) {
        if (guard) {
            // Cleared before the handler runs, so that the handler can open the menu again.
            guard->open_ = false;
            // Reading a result needs a stored one, so a cancelled or empty future is ruled out
            // first; an empty optional means that nothing was chosen.
            if (!result.isCanceled() && result.resultCount() > 0) {
                const std::optional<series::SeriesChoiceResult> chosen = result.result();
                if (chosen && guard->menuOptions_.onSelected)
                    guard->menuOptions_.onSelected(chosen->value);
            }
        }
        // Reached even when the button was deleted while the panel was open. The callback shares
        // ownership of the promise, so it also outlives a handler that deletes the button.
        promise->finish();
    });
    return done;
}

}  // namespace notes
