/*
 * Shows a page's drawing layers as rows that can be chosen, hidden, locked, renamed and dragged to
 * a new place. The panel reads the page through a callback in rebuild() and makes the rows afresh;
 * a row changes no layer itself but reports to the panel's actions with the page and layer ids. A
 * drag starts from the grip at once or from a long press on the row, and both paths end in
 * LayerRow::endDrag, which asks the panel for the drop position. Positions are counted from the
 * top row down, not in the page's layer order.
 */
#include "editor/LayersPanel.h"

#include "editor/ActionListRow.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesPopoverHeader.h"
#include "editor/WritingToolsMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

namespace {

constexpr int kRowGap = 8;

// The grip at the row's end: three short lines.
class DragHandle : public QWidget {
public:
    // The grip only draws itself and sets the cursor; its mouse events are handled by the row
    // through an event filter.
    explicit DragHandle(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("layer-drag-handle"));
        setFixedSize(32, 40);
        setCursor(Qt::OpenHandCursor);
        setToolTip(LayersPanel::kMoveHint);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.onSurfaceVariant);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        // At the fixed size of 32 x 40 the lines lie at y 15, 20 and 25, from x 9 to 23.
        for (int i = -1; i <= 1; ++i)
            painter.drawLine(QPointF(9, height() / 2.0 + i * 5), QPointF(width() - 9, height() / 2.0 + i * 5));
    }
};

}  // namespace

// Rows ----------------------------------------------------------------------------------------

LayerRow::LayerRow(LayersPanel& panel, const DrawingLayer& layer, bool writeTarget, QWidget* parent)
    : QWidget(parent), panel_(panel), id_(layer.id), name_(layer.name), visible_(layer.visible),
      writeTarget_(writeTarget) {
    setObjectName(QStringLiteral("drawing-layer-") + layer.id);
    setAccessibleName(layer.name);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    const QString pageId = panel.pageId();
    const LayersPanelActions& actions = panel.actions();
    // Page id, layer id and action are copied into the slot, so a button keeps acting on the layer
    // its row was built for, even if the panel has since moved to another page. A missing action
    // makes the click do nothing.
    auto bind = [pageId, id = layer.id](const std::function<void(const QString&, const QString&)>& action) {
        return [action, pageId, id] {
            if (action)
                action(pageId, id);
        };
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 4, 0);
    layout->setSpacing(2);

    auto* visibility = new RowIconButton(layer.visible ? QStringLiteral("visibility_outlined")
                                                       : QStringLiteral("visibility_off_outlined"),
                                         layer.visible ? LayersPanel::kHide : LayersPanel::kShow, this);
    visibility->setObjectName(QStringLiteral("layer-visibility"));
    connect(visibility, &QAbstractButton::clicked, this, bind(actions.toggleVisible));
    visibility_ = visibility;
    layout->addWidget(visibility);

    auto* texts = new QWidget(this);
    // Lets presses on the labels fall through to the row, which handles tap and long press.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(6, 0, 0, 0);
    column->setSpacing(1);
    title_ = new QLabel(texts);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    // The label is cut at 180 pixels; the full name stays in name_ and in the accessible name.
    title_->setText(QFontMetrics(titleFont).elidedText(layer.name, Qt::ElideRight, 180));
    auto* subtitle = new QLabel(this->subtitle(), texts);
    QFont small = subtitle->font();
    small.setPixelSize(12);
    subtitle->setFont(small);
    QPalette muted = subtitle->palette();
    // The colour comes from the panel's theme because rebuild() creates the row without a parent,
    // so it is not in the panel's widget tree yet.
    muted.setColor(QPalette::WindowText,
                   QColor::fromRgba(series::SeriesTheme::of(&panel).colorScheme.onSurfaceVariant));
    subtitle->setPalette(muted);
    // A hidden layer's name is dimmed.
    title_->setEnabled(layer.visible);
    column->addWidget(title_);
    column->addWidget(subtitle);
    layout->addWidget(texts, 1);

    auto* lock = new RowIconButton(QStringLiteral("lock_outlined"), layer.locked ? LayersPanel::kUnlock
                                                                                 : LayersPanel::kLock, this);
    lock->setObjectName(QStringLiteral("layer-lock"));
    // An unlocked layer shows its lock faintly, so the locked ones stand out.
    lock->setFaint(!layer.locked);
    connect(lock, &QAbstractButton::clicked, this, bind(actions.toggleLocked));
    lock_ = lock;
    layout->addWidget(lock);

    auto* rename = new RowIconButton(QStringLiteral("edit_outlined"), LayersPanel::kRename, this);
    rename->setIcon(QStringLiteral("edit_outlined"), 20);
    rename->setObjectName(QStringLiteral("layer-rename"));
    connect(rename, &QAbstractButton::clicked, this, bind(actions.rename));
    rename_ = rename;
    layout->addWidget(rename);

    handle_ = new DragHandle(this);
    handle_->installEventFilter(this);
    layout->addWidget(handle_);

    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    // pressed_ is checked again because endDrag clears it without stopping the timer.
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (pressed_)
            beginDrag();
    });
}

QString LayerRow::subtitle() const { return writeTarget_ ? LayersPanel::kWriteTarget : LayersPanel::kMoveHint; }

// Changes the look only: the row stays in its layout place while the pointer moves, and the target
// is worked out once, at the release.
void LayerRow::beginDrag() {
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    raise();
    update();
}

// rowsY is in the coordinates of the panel's rows area. The flags are reset first, so the early
// return below also leaves the row at rest.
void LayerRow::endDrag(double rowsY) {
    if (!dragging_)
        return;
    dragging_ = false;
    pressed_ = false;
    setCursor(Qt::PointingHandCursor);
    update();
    const QList<LayerRow*> rows = panel_.rows();
    // The index is -1 when the panel no longer holds this row, for instance after a rebuild during
    // the drag; nothing is reported then, nor when the row lands where it was.
    const int from = int(rows.indexOf(this));
    const int to = panel_.dropPosition(this, rowsY);
    if (from < 0 || to == from || !panel_.actions().reorder)
        return;
    // Both positions count displayed rows, and the target is the index after the row has been
    // taken out. With A, B, C, D, dropping A between C and D reports 0 and 2, giving B, C, A, D.
    panel_.actions().reorder(panel_.pageId(), id_, from, to);
}

bool LayerRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_)
        return QWidget::eventFilter(watched, event);
    auto rowsY = [this](QMouseEvent* mouse) {
        // The event's position is relative to the grip, while dropPosition compares against row
        // geometry, so it is mapped to the rows area.
        return double(handle_->mapTo(panel_.rowsArea(), mouse->position().toPoint()).y());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            beginDrag();
            // Consuming the press keeps it from travelling on to the row, where it would start the
            // long-press timer and count as a tap.
            return true;
        }
        break;
    case QEvent::MouseMove:
        return dragging_;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            endDrag(rowsY(static_cast<QMouseEvent*>(event)));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LayerRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    longPress_->start();
}

// Movement is swallowed without cancelling the press, so a long press still becomes a drag if the
// pointer wanders.
void LayerRow::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void LayerRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Stopped before anything else, so that the timer cannot start a drag after the lift.
    longPress_->stop();
    if (dragging_) {
        endDrag(mapTo(panel_.rowsArea(), event->position().toPoint()).y());
        return;
    }
    // A tap must end inside the row; releasing outside chooses nothing. A drag has returned above,
    // so it never chooses the layer as well.
    const bool tap = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tap && panel_.actions().choose)
        panel_.actions().choose(panel_.pageId(), id_);
}

// The fill shows one state at a time: being dragged wins over being the write target, which wins
// over the plain surface.
void LayerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    // A lifted row is drawn on a plain surface without a shadow.
    QColor fill = QColor::fromRgba(dragging_ ? series::withOpacity(scheme.primary, 0.2)
                                   : writeTarget_ ? series::withOpacity(scheme.primary, 0.13)
                                                  : series::withOpacity(scheme.surface, 0.25));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

// The panel -----------------------------------------------------------------------------------

LayersPanel::LayersPanel(std::function<NotePagePtr()> page, LayersPanelActions actions, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("layers-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 12);
    outer->setSpacing(0);
    auto* close = new RowIconButton(QStringLiteral("close_rounded"), kClose);
    close->setObjectName(QStringLiteral("layers-close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (actions_.close)
            actions_.close();
    });
    header_ = new NotesPopoverHeader(kTitle, actions_.close, kClose, close, 17, this);
    outer->addWidget(header_);
    auto* hint = new QLabel(kHint, this);
    hint->setObjectName(QStringLiteral("layers-hint"));
    hint->setWordWrap(true);
    QFont font = hint->font();
    font.setPixelSize(12);
    hint->setFont(font);
    outer->addSpacing(10);
    outer->addWidget(hint);
    outer->addSpacing(10);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layers-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(kRowGap);
    scroll->setWidget(list_);
    // The card's surface shows through (setWidget turns the fill on).
    list_->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    setMaximumHeight(int(kMaxHeight));
    // Comes last because rebuild() fills rows_ and resizes list_, which must both exist by now.
    rebuild();
}

// Without a page callback or a page, the list holds just the add button and the page id is empty.
void LayersPanel::rebuild() {
    clearRowsLater(rows_);
    add_ = nullptr;
    const NotePagePtr page = page_ ? page_() : NotePagePtr();
    // Set before the rows are made, since each row's constructor reads the panel's page id and
    // binds it into its buttons.
    pageId_ = page ? page->id : QString();
    // Runs backwards, so the last layer of the page is the top row: layers 0, 1, 2 appear as 2, 1,
    // 0.
    if (page)
        for (qsizetype i = page->drawingLayers.size() - 1; i >= 0; --i) {
            const DrawingLayer& layer = page->drawingLayers[i];
            rows_->addWidget(new LayerRow(*this, layer, layer.id == page->activeLayerId));
        }
    // The add button under the rows, scrolling with them.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("layers-add-area"));
    footer->setFixedHeight(72);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = new RowIconButton(QStringLiteral("add_rounded"), kAdd, footer);
    add->setObjectName(QStringLiteral("layers-add"));
    // Unlike the row buttons, this reads the page id at the click.
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (actions_.add)
            actions_.add(pageId_);
    });
    layout->addWidget(add, 0, Qt::AlignCenter);
    add_ = add;
    rows_->addWidget(footer);
    rows_->addStretch(1);
    list_->adjustSize();
}

// The layout also holds the footer and a stretch. The cast drops both: the footer is no LayerRow,
// and the stretch has no widget, which the cast passes on as null.
QList<LayerRow*> LayersPanel::rows() const {
    QList<LayerRow*> found;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* row = qobject_cast<LayerRow*>(rows_->itemAt(i)->widget()))
            found << row;
    return found;
}

LayerRow* LayersPanel::row(const QString& layerId) const {
    for (LayerRow* each : rows())
        if (each->layerId() == layerId)
            return each;
    return nullptr;
}

QStringList LayersPanel::rowNames() const {
    QStringList names;
    for (LayerRow* each : rows())
        names << each->name();
    return names;
}

// Counts the other rows whose centre lies above the drop point. With centres at 30, 100 and 170,
// dragging the first row to 120 passes only the second, so the result is 1. Leaving out the
// dragged row makes this its final index, from 0 to the number of rows minus one.
int LayersPanel::dropPosition(const LayerRow* dragged, double rowsY) const {
    int position = 0;
    for (LayerRow* each : rows())
        if (each != dragged && each->geometry().center().y() < rowsY)
            ++position;
    return position;
}

}  // namespace notes
