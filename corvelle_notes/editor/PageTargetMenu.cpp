/*
 * Lists a notebook's pages as rows to choose a destination from. The static rows method turns
 * pages into plain row data, and the constructor builds the widgets from it, passing a tapped
 * row's position to the callback. Positions must therefore match the caller's page order.
 */
#include "editor/PageTargetMenu.h"

#include "design/NotesCardHeader.h"
#include "editor/ActionListRow.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

QList<PageTargetRow> PageTargetMenu::rows(const QList<NotePagePtr>& pages, int current) {
    QList<PageTargetRow> result;
    result.reserve(pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const NotePage& page = *pages[i];
        const bool writable = page.canWrite();
        PageTargetRow row;
        row.label = QStringLiteral("ページ ") + QString::number(i + 1);
        // Being the current page takes precedence over being locked, so a locked current page
        // reads kCurrent. Either way the row is disabled.
        row.subtitle = i == current ? kCurrent : writable ? QString() : kLayerLocked;
        row.enabled = i != current && writable;
        result.append(row);
    }
    return result;
}

PageTargetMenu::PageTargetMenu(const QList<PageTargetRow>& rows, std::function<void(int)> onChoose,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("page-target-menu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, std::move(onClose), kClose);
    outer->addWidget(header_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("page-target-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    // The rows share one callback object instead of copying it, and an empty one is tolerated when
    // a row is tapped.
    auto choose = std::make_shared<std::function<void(int)>>(std::move(onChoose));
    int height = 8;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PageTargetRow& each = rows[i];
        const int index = int(i);
        auto* row = new ActionListRow(QString(), each.label, each.subtitle, each.enabled, [choose, index] {
            if (*choose)
                (*choose)(index);
        });
        row->setObjectName(QStringLiteral("page-target-") + QString::number(i));
        layout->addWidget(row);
        rows_.append(row);
        // Read before any layout has run, so a row must already have its height once constructed.
        height += row->height();
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    // Has to follow setWidget, which turns background filling on for the widget it takes.
    column->setAutoFillBackground(false);
    // A short list asks for its full height, a longer one for three two-line rows, and the rest
    // scrolls.
    scroll->setMinimumHeight(std::min(height, 3 * ActionListRow::kTwoLineHeight));
    outer->addWidget(scroll, 1);
    setMaximumSize(int(kMaxWidth), int(kMaxHeight));
}

}  // namespace notes
