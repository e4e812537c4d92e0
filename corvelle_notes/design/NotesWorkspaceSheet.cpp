/*
 * Shows a sheet of rows and turns the way it closes into an optional index. The picker hands a
 * builder to the form sheet, which wraps the rows in a group, the group in scrolling content and
 * that in the sheet. A tapped row closes the sheet with its index, the close button closes it with
 * no value, and the callback on the sheet's future turns either outcome into the result. Rows and
 * sheet paint themselves from the theme at each repaint, so they keep no colours.
 */
#include "design/NotesWorkspaceSheet.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesStandardSheetHeader.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace notes {

namespace {

const QString kPickerTitle = QStringLiteral("ライブラリへ移動");
const QString kNothingToChoose = QStringLiteral("選択できる項目がありません。");

// Shared by the row labels and the group's outline, so both switch together between light and
// dark.
QColor foregroundOf(const QWidget* widget) {
    return series::SeriesTheme::isDark(widget) ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
}

// The rows on one rounded group with hairlines between them.
class WorkspaceRowGroup : public QWidget {
public:
    explicit WorkspaceRowGroup(const QList<QWidget*>& rows, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("workspace-picker-rows"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The layout makes the rows children of the group in list order, which the painting of the
        // hairlines relies on.
        for (QWidget* row : rows)
            column->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = series::SeriesTheme::isDark(this);
        QColor outline = foregroundOf(this);
        outline.setAlphaF(0.1);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        // A pen of width 1 is centred on its path, so the half pixel inset keeps the outline
        // inside the widget and sharp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        // Direct children only: the rows hold icon widgets of their own, which would otherwise be
        // taken for rows.
        const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Starts at 1, so that there is a line above each row but the first. Three rows of 56 give
        // lines at 56.5 and 112.5; a single row gives none.
        for (int i = 1; i < rows.size(); ++i) {
            const double y = rows[i]->geometry().top() + 0.5;
            // Starts at 54, where the labels start too, so the line leaves out the icon column.
            painter.drawLine(QPointF(54, y), QPointF(width() - 14, y));
        }
    }
};

}  // namespace

// NotesWorkspaceSheet ---------------------------------------------------------------------

NotesWorkspaceSheet::NotesWorkspaceSheet(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(title), content_(content) {
    setObjectName(QStringLiteral("notes-workspace-sheet"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("workspace-sheet-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // The scroll area takes ownership of the content; content_ only refers to it.
    scroll_->setWidget(content_);
    // The action holds a guarded pointer, so it does nothing once the sheet is gone.
    QPointer<NotesWorkspaceSheet> self(this);
    QWidget* close = NotesStandardSheetHeader::closeButton(QStringLiteral("閉じる"), [self] {
        if (self)
            notesPopSheet(self);
    });
    close->setObjectName(QStringLiteral("workspace-sheet-close"));
    // Passed as the leading control, the button still ends up on the right, because the header
    // moves a lone close button there.
    header_ = NotesStandardSheetHeader::withTitle(title, close, nullptr, this);
    header_->raise();
}

bool NotesWorkspaceSheet::phone() const { return series::notesPhone(this); }

// On a phone the hint is the full media size, elsewhere the fixed width with the height of a
// settings sheet.
QSize NotesWorkspaceSheet::sizeHint() const {
    if (phone())
        return series::SeriesMedia::of(this).size.toSize();
    return QSize(kWidth, int(notesSettingsSheetHeight(this)));
}

void NotesWorkspaceSheet::resizeEvent(QResizeEvent*) {
    header_->setGeometry(0, 0, width(), NotesStandardSheetHeader::kHeight);
    // The bottom padding of the media is kept free besides the fixed gap. A sheet 800 high with a
    // padding of 20 leaves 800 - 72 - 18 - 20 = 690 for scrolling; a very low sheet gets 0, not a
    // negative height.
    const double bottom = series::SeriesMedia::of(this).padding.bottom();
    scroll_->setGeometry(0, NotesStandardSheetHeader::kHeight, width(),
                         std::max(0, int(height() - NotesStandardSheetHeader::kHeight - kBottomGap - bottom)));
}

void NotesWorkspaceSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = notesFormSheetColor(this);
    if (phone()) {
        painter.fillRect(rect(), surface);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

// NotesWorkspaceRow -----------------------------------------------------------------------

NotesWorkspaceRow::NotesWorkspaceRow(QWidget* icon, const QString& label, bool selected, std::function<void()> onTap,
                                     QWidget* parent)
    : QWidget(parent), icon_(icon), label_(label), selected_(selected), onTap_(std::move(onTap)) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (icon_) {
        icon_->setParent(this);
        // Clicks on the icon fall through to the row, so the whole row reacts. Changing the parent
        // hides a widget, hence the show() that follows.
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon_->show();
    }
}

QSize NotesWorkspaceRow::sizeHint() const { return QSize(320, kHeight); }

// Calls the action directly, without the press that the mouse path asks for. A row without an
// action ignores it.
void NotesWorkspaceRow::tap() {
    if (onTap_)
        onTap_();
}

void NotesWorkspaceRow::resizeEvent(QResizeEvent*) {
    // The icon spans 18 to 42, which leaves 12 before the label at 54. In a row of 56 its top is
    // at 16.
    if (icon_)
        icon_->setGeometry(18, (height() - 24) / 2, 24, 24);
}

void NotesWorkspaceRow::mousePressEvent(QMouseEvent* event) {
    // Pressing another button clears the flag, so the release that follows is no tap.
    pressed_ = event->button() == Qt::LeftButton;
    update();
}

void NotesWorkspaceRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    // The flag is read and cleared before tap(), which comes last because the action may close the
    // sheet that holds this row.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && inside)
        tap();
}

void NotesWorkspaceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = foregroundOf(this);
    // In the dark theme white stands in for the primary colour, for both the highlight and the
    // check mark.
    const QRgb primary = series::SeriesTheme::isDark(this) ? 0xFFFFFFFF : series::SeriesTheme::of(this).colorScheme.primary;
    if (selected_ || pressed_) {
        QColor fill = QColor::fromRgba(primary);
        // Pressed wins over selected, so the current row also gets darker or lighter under a
        // press.
        fill.setAlphaF(pressed_ ? 0.14 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 16, 16);
    }
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(foreground);
    // A selected row gives up 48 at the right for the check mark, others 18. At a width of 320 the
    // label gets 218 or 248, and a longer one ends in an ellipsis.
    const QRectF text(54, 0, width() - 54 - (selected_ ? 48 : 18), height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(text.width())));
    if (selected_) {
        QPen pen(QColor::fromRgba(primary), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // The mark runs from 36 to 22 before the right edge, clear of the label. In a row of 56
        // its points are at heights 28.5, 33.5 and 23.
        const double x = width() - 36, y = height() / 2.0;
        painter.drawPolyline(QPolygonF({QPointF(x, y + 0.5), QPointF(x + 5, y + 5.5), QPointF(x + 14, y - 5)}));
    }
}

// The picker ------------------------------------------------------------------------------

QFuture<std::optional<int>> showNotesWorkspacePickerAt(QWidget* context, std::function<QWidget*(int index)> icon,
                                                        std::function<QString(int index)> label, int count,
                                                        std::optional<int> selected) {
    // Captures copies, so the builder doesn't depend on this function's parameters still being
    // alive when it runs.
    auto build = [icon, label, count, selected]() -> QWidget* {
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("workspace-picker-content"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 10, 16, 0);
        column->setSpacing(0);
        if (count == 0) {
            auto* empty = new QLabel(kNothingToChoose, content);
            empty->setObjectName(QStringLiteral("workspace-picker-empty"));
            empty->setContentsMargins(16, 16, 16, 16);
            empty->setWordWrap(true);
            column->addWidget(empty);
        } else {
            QList<QWidget*> rows;
            for (int i = 0; i < count; ++i) {
                // A tap closes the sheet with the row's index.
                auto holder = std::make_shared<QPointer<QWidget>>();
                // The action needs the row that is only now being made, so it gets a shared holder
                // that is filled right after. The pointer inside is guarded and doesn't keep the
                // row alive. An empty `selected` equals no index, so then no row is marked;
                // without an icon or label function the row has no icon or an empty text.
                auto* row = new NotesWorkspaceRow(icon ? icon(i) : nullptr, label ? label(i) : QString(),
                                                  selected == i, [holder, i] {
                                                      if (*holder)
                                                          notesPopSheet(*holder, i);
                                                  });
                *holder = row;
                row->setObjectName(QStringLiteral("workspace-picker-row-") + QString::number(i));
                rows.append(row);
            }
            column->addWidget(new WorkspaceRowGroup(rows, content));
        }
        // The stretch takes up the spare height, which keeps a short list at the top.
        column->addStretch(1);
        // 540 wide and as tall as a settings sheet on wide windows.
        return new NotesSettingsCardSize(new NotesWorkspaceSheet(kPickerTitle, content));
    };
    // Closed without a row (close button, a tap outside, the back action): none.
    auto promise = engine::startedPromise<std::optional<int>>();
    // The callback holds the promise too, since this function returns before the sheet is closed.
    engine::whenDone(showNotesFormSheet(context, build), [promise](QFuture<QVariant> shown) {
        std::optional<int> index;
        try {
            const QVariant value = engine::takeResult(shown);
            // Checks for an int exactly, because toInt() would also convert other types and would
            // give 0, a valid index, for a value it can't convert.
            if (value.isValid() && value.typeId() == QMetaType::Int)
                index = value.toInt();
        } catch (...) {
        }
        // Stands after the try block, so the future completes on both paths; a failure counts as
        // no choice.
        engine::finishWith(promise, index);
    });
    return promise->future();
}

}  // namespace notes
