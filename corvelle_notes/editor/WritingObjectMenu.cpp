/*
 * Builds the menu that arranges selected objects on a page. The two static functions turn a
 * selection into plain data: formulaLabel() decides whether a formula entry applies, and actions()
 * takes that label with the object count and returns the rows. The constructor turns such a list
 * into widgets, and a tapped row reports its action's value string through the one handler given.
 * The menu itself changes no object, so the value strings are the contract with whoever handles
 * the choice.
 */
#include "editor/WritingObjectMenu.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesCardHeader.h"
#include "editor/ActionListRow.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

// The count n only sets the enabled flag, so a row that does not apply stays in its place, greyed
// by its flag rather than left out. Aligning and grouping need 2 objects, equal spacing needs 3,
// ungrouping and locking need 1, and the page and stamp rows have no minimum. With n = 2, 12 of
// the 14 fixed rows are enabled; with n = 0 only the last three are.
QList<WritingObjectAction> WritingObjectMenu::actions(int n, const std::optional<QString>& formula) {
    QList<WritingObjectAction> rows{
        {QStringLiteral("left"), QStringLiteral("左端をそろえる"), QStringLiteral("align_horizontal_left_outlined"), n >= 2},
        {QStringLiteral("centerX"), QStringLiteral("左右の中央をそろえる"), QStringLiteral("align_horizontal_center_outlined"), n >= 2},
        {QStringLiteral("right"), QStringLiteral("右端をそろえる"), QStringLiteral("align_horizontal_right_outlined"), n >= 2},
        {QStringLiteral("top"), QStringLiteral("上端をそろえる"), QStringLiteral("align_vertical_top_outlined"), n >= 2},
        {QStringLiteral("centerY"), QStringLiteral("上下の中央をそろえる"), QStringLiteral("align_vertical_center_outlined"), n >= 2},
        {QStringLiteral("bottom"), QStringLiteral("下端をそろえる"), QStringLiteral("align_vertical_bottom_outlined"), n >= 2},
        {QStringLiteral("spaceX"), QStringLiteral("横に等間隔"), QStringLiteral("horizontal_distribute_outlined"), n >= 3},
        {QStringLiteral("spaceY"), QStringLiteral("縦に等間隔"), QStringLiteral("vertical_distribute_outlined"), n >= 3},
        {QStringLiteral("group"), QStringLiteral("グループ化"), QStringLiteral("workspaces_outlined"), n >= 2},
        {QStringLiteral("ungroup"), QStringLiteral("グループを解除"), QStringLiteral("grid_view_outlined"), n >= 1},
        {QStringLiteral("lock"), QStringLiteral("オブジェクトをロック"), QStringLiteral("lock_outlined"), n >= 1},
        {QStringLiteral("copyPage"), QStringLiteral("別ページへコピー"), QStringLiteral("copy_all_outlined"), true},
        {QStringLiteral("movePage"), QStringLiteral("別ページへ移動"), QStringLiteral("drive_file_move_outlined"), true},
        {QStringLiteral("stamp"), QStringLiteral("スタンプとして保存"), QStringLiteral("bookmark_add_outlined"), true},
    };
    // Unlike the rows above, this one is absent when it does not apply, so row("math") on the menu
    // then gives null.
    if (formula)
        rows.append({QStringLiteral("math"), *formula, QStringLiteral("functions_outlined"), true});
    return rows;
}

std::optional<QString> WritingObjectMenu::formulaLabel(const QList<NoteTextPtr>& objects, bool mathConversion) {
    // The size test also guards first() below, which must not be called on an empty list.
    if (!mathConversion || objects.size() != 1)
        return std::nullopt;
    const NoteText& object = *objects.first();
    // The formula test comes before the exclusions, so an object that is a formula gets the edit
    // label whatever the later tests would say.
    if (object.isFormula())
        return kEditFormula;
    if (object.isPhoto() || object.isShape() || object.isChart())
        return std::nullopt;
    return kShowAsFormula;
}

WritingObjectMenu::WritingObjectMenu(const QList<WritingObjectAction>& actions,
                                     std::function<void(const QString&)> onChoose, std::function<void()> onClose,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("writing-object-menu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, std::move(onClose), kClose);
    outer->addWidget(header_);
    auto* note = new QLabel(kNote);
    note->setObjectName(QStringLiteral("writing-object-note"));
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    note->setWordWrap(true);
    note->setContentsMargins(16, 0, 16, 6);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.onSurfaceVariant));
    note->setPalette(palette);
    outer->addWidget(note);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(kListKey);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    // The rows share one copy of the handler. Their callbacks own it together, so it lives on
    // after this constructor returns and goes with the last row.
    auto choose = std::make_shared<std::function<void(const QString&)>>(std::move(onChoose));
    // Starts at 8 for the layout's bottom margin, then grows by one row height per action.
    int height = 8;
    for (const WritingObjectAction& action : actions) {
        // Copied because the callback outlives the caller's list that `action` refers to.
        const QString value = action.value;
        auto* row = new ActionListRow(action.icon, action.label, QString(), action.enabled, [choose, value] {
            if (*choose)
                (*choose)(value);
        });
        row->setObjectName(QStringLiteral("writing-object-") + value);
        layout->addWidget(row);
        rows_.append({value, row});
        height += ActionListRow::kHeight;
    }
    // Takes up spare height below the rows, so a short list stays packed at the top.
    layout->addStretch(1);
    // The scroll area takes ownership of the column here and turns on its background fill, so the
    // fill must be switched off after this call, not before.
    scroll->setWidget(column);
    // The card's surface shows through.
    column->setAutoFillBackground(false);
    // A long list may shrink to three visible rows and scroll; a short one asks for no more than
    // it fills. One row gives 8 plus a row height, while 14 rows are capped at three.
    scroll->setMinimumHeight(std::min(height, 3 * ActionListRow::kHeight));
    outer->addWidget(scroll, 1);
    setMaximumSize(int(kMaxWidth), int(kMaxHeight));
}

// A linear search by action value, null when the menu was built without that action. The widgets
// belong to the menu's widget tree, so callers must not delete them.
ActionListRow* WritingObjectMenu::row(const QString& value) const {
    for (const auto& [name, row] : rows_)
        if (name == value)
            return row;
    return nullptr;
}

}  // namespace notes
