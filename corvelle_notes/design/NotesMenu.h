#pragma once

// The application's menu button: an icon button that shows its entries as a
// press-and-drag glass list anchored to itself and reports the chosen entry's value. The
// entries are described as popup-menu entries (items with a value, an enabled flag and a
// child view; dividers); the button turns the items into choice options, gives each an
// icon by its value and draws the removal entries ("purge", and "trash" unless it reads
// "復元する") as destructive.
//
//   new NotesMenu(new NotesIcon(QStringLiteral("note-controls")), {
//       .onSelected = [this](const QVariant& value) { act(value.toString()); },
//       .itemBuilder = [](QWidget*) { return QList<SeriesPopupMenuEntry>{
//           SeriesPopupMenuEntry::item(QStringLiteral("pdf"), SeriesView::text(QStringLiteral("PDFで書き出す"))),
//           SeriesPopupMenuEntry::divider(),
//           SeriesPopupMenuEntry::item(QStringLiteral("trash"), SeriesView::text(QStringLiteral("ゴミ箱へ")))}; },
//       .size = 40});

#include "corvelle_notes/design/GlassButton.h"
#include "corvelle_notes/design/NotesGlassChoices.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesPopupMenu.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace notes {

// The text of a menu entry's child view: a text view's text (empty when it holds none);
// for a row, the texts of its direct text children (each empty when it holds none)
// joined with one space; any other view gives empty text.
QString menuLabel(const series::SeriesView& view);

// The platform glyph of a value's text form by the menu's table, or empty for "trash"
// and "purge", which show the application's trash icon.
QString notesMenuGlyph(const QString& value);

// The choice options of the popup-menu items among `entries` (in order; dividers leave
// nothing) and the values to draw as destructive.
struct NotesMenuChoices {
    QList<series::SeriesChoiceOption> options;
    QList<QVariant> destructive;
};
NotesMenuChoices notesMenuChoices(const QList<series::SeriesPopupMenuEntry>& entries);

struct NotesMenuOptions {
    // Called with the chosen value; a dismissed menu calls nothing.
    std::function<void(const QVariant&)> onSelected;
    // The entries, built again at each press; `context` is the button.
    std::function<QList<series::SeriesPopupMenuEntry>(QWidget* context)> itemBuilder;
    // The tooltip and accessible name; "メニュー" when unset.
    std::optional<QString> label;
    // The list shows no icons.
    bool textOnly = false;
    // The side of the square button.
    double size = 40;
    // Second-level choices of a value, passed on to the list.
    NotesSubOptions subOptions;
};

class NotesMenu : public GlassButton {
    Q_OBJECT
public:
    using Options = NotesMenuOptions;

    static constexpr const char* kDefaultLabel = "メニュー";
    // A text editor open in this group stays open while the menu is used.
    static constexpr const char* kTapRegionGroup = "note-text-edit";
    static constexpr double kWidth = 280;
    static constexpr double kIconSize = 24;

    // Takes ownership of `icon`.
    NotesMenu(QWidget* icon, Options options, QWidget* parent = nullptr);
    ~NotesMenu() override;

    const Options& menuOptions() const { return menuOptions_; }
    void setMenuOptions(Options options);
    QString label() const;

    // The opening steps (what a press does): builds the entries, shows them anchored to
    // the button and reports the chosen value. The future ends when the list has closed
    // (at once when there was nothing to show).
    QFuture<void> openMenu();
    bool isMenuOpen() const { return open_; }

private:
    GlassButton::Options buttonOptions();

    Options menuOptions_;
    bool open_ = false;
};

}  // namespace notes
