/*
 * Builds a scrolling column of switches, one per lasso kind, that edit the lasso filter held by
 * EditorSelection. The menu keeps no filter state of its own: a switch writes to the selection,
 * and refresh() then sets the rows from what the selection holds. The selection is kept by
 * reference, so it must outlive the menu.
 */
#include "editor/LassoTargetMenu.h"

#include "design/NotesCardHeader.h"
#include "design/NotesIcon.h"
#include "design/NotesSwitchRow.h"
#include "editor/EditorSelection.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

LassoTargetMenu::LassoTargetMenu(EditorSelection& selection, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), selection_(selection) {
    setObjectName(kPanelKey);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, std::move(onClose), kClose);
    layout->addWidget(header_);
    for (const EditorSelection::Kind& kind : EditorSelection::kinds()) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("lasso-filter-") + kind.name);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(16, 0, 8, 0);
        lineLayout->setSpacing(8);
        lineLayout->addWidget(new NotesIcon(kind.icon, std::nullopt, false, 24), 0, Qt::AlignVCenter);
        const QString name = kind.name;
        // The callback runs long after the loop has ended, so it captures its own copy of the
        // name.
        auto* row = new NotesSwitchRow(kind.label, selection_.lassoFilter().contains(name), [this, name](bool on) {
            selection_.setLassoKind(name, on);
            // Re-reads the whole filter, so the switches show what the selection really took,
            // including a change it refused or made to another kind.
            refresh();
        });
        lineLayout->addWidget(row, 1);
        rows_.append({name, row});
        layout->addWidget(line);
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    // The card's surface shows through (setWidget fills the column's background).
    column->setAutoFillBackground(false);
    outer->addWidget(scroll);
    setMaximumSize(int(kMaxWidth), int(kMaxHeight));
}

// Gives null for a name that kinds() did not list, so callers must check.
NotesSwitchRow* LassoTargetMenu::row(const QString& kind) const {
    for (const auto& [name, row] : rows_)
        if (name == kind)
            return row;
    return nullptr;
}

void LassoTargetMenu::refresh() {
    for (const auto& [name, row] : rows_)
        row->setOn(selection_.lassoFilter().contains(name));
}

}  // namespace notes
