/*
 * Builds a scrolling card of writing tools whose rows forward taps to the callbacks in actions_.
 * The constructor makes the fixed frame once, and rebuild() fills the list inside it from the
 * current preferences, so a change to pen sets or stamps shows only after another rebuild. Widget
 * object names are the link between building and lookup: row(), button() and the title functions
 * find widgets by the names that rebuild() assigned. RowIconButton is the small painted button
 * placed at the end of a row.
 */
#include "editor/WritingToolsMenu.h"
#include "editor/EditorAids.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesCardHeader.h"
#include "design/NotesIcon.h"
#include "editor/ActionListRow.h"
#include "shell/NotesAppearance.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

namespace {

// The entry's "name" when it is a non-empty text, else the fallback.
QString entryName(const boost::json::object& entry, const QString& fallback) {
    // A missing name, a name of another JSON type and an empty string all lead to the fallback.
    // The length is passed along with the data, so the text does not depend on a terminator.
    if (const auto* name = entry.if_contains("name"); name && name->is_string() && !name->as_string().empty())
        return QString::fromUtf8(name->as_string().data(), qsizetype(name->as_string().size()));
    return fallback;
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60); background: rgba(128, 128, 128, 60);"));
    return line;
}

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(16, 10, 16, 4);
    return label;
}

// A row with an optional button at its end.
QWidget* withTrailing(ActionListRow* row, QAbstractButton* trailing) {
    // The holder becomes the parent of both widgets, which puts the row one level deeper in the
    // tree than a row added directly. The row's stretch of 1 gives it all the width the button
    // leaves.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(row, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return holder;
}

}  // namespace

RowIconButton::RowIconButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setToolTip(tooltip);
    // The button paints only an icon and has no text, so the tooltip doubles as the name that
    // assistive technology reads.
    setAccessibleName(tooltip);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void RowIconButton::setFaint(bool faint) {
    faint_ = faint;
    update();
}

// Leaving out the size sets it back to the default of 22, even if an earlier call chose another.
void RowIconButton::setIcon(const QString& icon, double size) {
    icon_ = icon;
    size_ = size;
    update();
}

void RowIconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RowIconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints the hover or press wash first and the icon over it, both from the theme colour looked up
// at each paint, so a theme change shows on the next repaint.
void RowIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::Theme theme = series::SeriesTheme::of(this);
    const QRgb color = theme.colorScheme.onSurface;
    if (hovered_ || isDown()) {
        QColor wash = QColor::fromRgba(color);
        // The wash is twice as strong while pressed (12%) as while merely hovered (6%).
        wash.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    const double size = size_;
    // The opacity is set after the wash is drawn, so a faint button dims its icon but keeps the
    // full hover feedback.
    if (faint_)
        painter.setOpacity(0.45);
    // The trash icon comes from a different renderer than the other glyphs. Both receive the
    // device pixel ratio, so the image suits high-density screens.
    const QImage image = icon_ == QLatin1String("trash")
                             ? NotesIcon::render(icon_, size, color, false, devicePixelRatioF())
                             : series::SeriesGlyph::render(icon_, size, color, devicePixelRatioF());
    // Centres the icon: at size 22 in the 40-wide button it starts 9 from the left and top. A null
    // image leaves just the wash.
    if (!image.isNull())
        painter.drawImage(QRectF((width() - size) / 2, (height() - size) / 2, size, size), image);
}

WritingToolsMenu::WritingToolsMenu(WritingToolsMenuActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("writing-tools-menu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 20);
    outer->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, actions_.close, kClose);
    outer->addWidget(header_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("writing-tools-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list_);
    // The card's surface shows through (setWidget turns the fill on).
    list_->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    setMaximumSize(int(kMaxWidth), int(kMaxHeight));
    // Must come last, since it fills rows_ and the lookups search list_, both created above.
    rebuild();
}

// Clears the old rows, then adds every section again from top to bottom. The order of the calls is
// the order on screen.
void WritingToolsMenu::rebuild() {
    clearRowsLater(rows_);
    auto named = [](QWidget* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };
    // Binds an entry to an action by value. The callback keeps the index and map as they were at
    // this rebuild, even if the preferences change afterwards, and does nothing when the action
    // was not supplied.
    auto call = [](const std::function<void(const WritingToolsEntry&)>& action, WritingToolsEntry entry) {
        return [action, entry] {
            if (action)
                action(entry);
        };
    };

    // The settings of writing where they can be opened, the zoom window where the editor
    // has one, the memo.
    if (actions_.settings)
        rows_->addWidget(named(new ActionListRow(QStringLiteral("tune_outlined"), kSettings, kSettingsSubtitle, true,
                                                 actions_.settings),
                               QStringLiteral("writing-tools-settings")));
    if (actions_.toggleZoom)
        rows_->addWidget(named(new ActionListRow(QStringLiteral("zoom_in"), kZoomWindow, kZoomWindowSubtitle, true,
                                                 actions_.toggleZoom),
                               QStringLiteral("writing-tools-zoom-window")));
    rows_->addWidget(named(new ActionListRow(QStringLiteral("notes"), kMemo, {}, true, actions_.memo),
                           QStringLiteral("writing-tools-memo")));
    rows_->addSpacing(6);
    rows_->addWidget(divider());
    rows_->addWidget(heading(kDraftingTools));
    // The first string is both the value passed to toggleAid and the end of the row's object name,
    // so "ruler" gives "writing-tools-aid-ruler". Changing it affects both.
    static const QList<std::pair<QString, QString>> aidRows{
        {QStringLiteral("ruler"), QStringLiteral("straighten")},
        {QStringLiteral("protractor"), QStringLiteral("architecture")},
        {QStringLiteral("compass"), QStringLiteral("circle_outlined")},
    };
    for (const auto& [kind, icon] : aidRows) {
        const std::function<void(const QString&)> toggle = actions_.toggleAid;
        const QString value = kind;
        rows_->addWidget(named(new ActionListRow(icon, EditorAids::labelOf(kind), {}, true,
                                                 [toggle, value] {
                                                     if (toggle)
                                                         toggle(value);
                                                 }),
                               QStringLiteral("writing-tools-aid-") + kind));
    }
    rows_->addSpacing(6);
    rows_->addWidget(divider());

    auto* save = new RowIconButton(QStringLiteral("add"), kSavePenSet);
    save->setObjectName(QStringLiteral("pen-set-save"));
    // Reads actions_ at the time of the click. Naming the menu as context ends the connection when
    // the menu is destroyed.
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (actions_.savePenSet)
            actions_.savePenSet();
    });
    // This row gets an empty action: it labels the section, and saving is done by the button at
    // its end.
    auto* setsRow = new ActionListRow(QStringLiteral("bookmarks"), kPenSets, kPenSetsSubtitle, true, {});
    setsRow->setObjectName(QStringLiteral("pen-sets"));
    rows_->addWidget(withTrailing(setsRow, save));
    const auto& sets = NotesAppearance::instance().penSets;
    for (int i = 0; i < int(sets.size()); ++i) {
        // The position becomes part of the entry and of both object names. The second set has
        // index 1, row "pen-set-1" and button "pen-set-delete-1"; without a usable name it is
        // titled with kPenSetName.
        const WritingToolsEntry entry{i, sets[size_t(i)]};
        auto* row = new ActionListRow(QStringLiteral("edit"), entryName(entry.entry, kPenSetName), {}, true,
                                      call(actions_.applyPenSet, entry));
        row->setObjectName(QStringLiteral("pen-set-%1").arg(i));
        auto* remove = new RowIconButton(QStringLiteral("trash"), kDeletePenSet);
        remove->setObjectName(QStringLiteral("pen-set-delete-%1").arg(i));
        connect(remove, &QAbstractButton::clicked, this, call(actions_.deletePenSet, entry));
        rows_->addWidget(withTrailing(row, remove));
    }

    rows_->addSpacing(6);
    rows_->addWidget(divider());
    rows_->addWidget(heading(kStamps));
    const auto& stamps = NotesAppearance::instance().stamps;
    // The hint's presence is also what showsNoStampsHint() tests, so its object name must stay in
    // step with that lookup.
    if (stamps.empty()) {
        auto* hint = new QLabel(kNoStamps);
        hint->setObjectName(QStringLiteral("stamps-empty"));
        hint->setWordWrap(true);
        QFont font = hint->font();
        font.setPixelSize(12);
        hint->setFont(font);
        hint->setContentsMargins(12, 12, 12, 12);
        rows_->addWidget(hint);
    }
    for (int i = 0; i < int(stamps.size()); ++i) {
        // Numbered from 0 like the pen sets, which stampTitles() relies on to walk the rows.
        const WritingToolsEntry entry{i, stamps[size_t(i)]};
        auto* row = new ActionListRow(QStringLiteral("bookmark_border"), entryName(entry.entry, kStampName), {},
                                      true, call(actions_.insertStamp, entry));
        row->setObjectName(QStringLiteral("stamp-%1").arg(i));
        auto* remove = new RowIconButton(QStringLiteral("trash"), kDeleteStamp);
        remove->setObjectName(QStringLiteral("stamp-delete-%1").arg(i));
        connect(remove, &QAbstractButton::clicked, this, call(actions_.deleteStamp, entry));
        rows_->addWidget(withTrailing(row, remove));
    }
    // Keeps the rows at the top when the list is shorter than the scroll area.
    rows_->addStretch(1);
}

// The search goes through all descendants, so rows wrapped together with a trailing button are
// found too. It starts at list_, which leaves out the header.
ActionListRow* WritingToolsMenu::row(const QString& name) const { return list_->findChild<ActionListRow*>(name); }

QAbstractButton* WritingToolsMenu::button(const QString& name) const {
    return list_->findChild<QAbstractButton*>(name);
}

QStringList WritingToolsMenu::penSetTitles() const {
    QStringList titles;
    // Counts up until a number has no row. This reaches every pen set because rebuild() numbers
    // them without gaps: with two sets it reads 0 and 1 and stops at 2. The label is what the row
    // shows, fallback title included.
    for (int i = 0; ActionListRow* each = row(QStringLiteral("pen-set-%1").arg(i)); ++i)
        titles << each->label();
    return titles;
}

QStringList WritingToolsMenu::stampTitles() const {
    QStringList titles;
    for (int i = 0; ActionListRow* each = row(QStringLiteral("stamp-%1").arg(i)); ++i)
        titles << each->label();
    return titles;
}

// Answers for the list as last built, not for the preferences as they are now.
bool WritingToolsMenu::showsNoStampsHint() const { return list_->findChild<QLabel*>(QStringLiteral("stamps-empty")); }

}  // namespace notes
