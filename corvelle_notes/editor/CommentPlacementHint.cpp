/*
 * Shows a floating capsule with a line of text and a close button, laid over an area its owner
 * names. The preferred width is measured from the text, and placeIn fits that width into the area,
 * centres the capsule and moves the button to its right end. Painting takes the button's position
 * as the end of the text, so placeIn has to run before the hint is shown. Closing only calls the
 * given callback; the widget does not hide itself.
 */
#include "editor/CommentPlacementHint.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

constexpr int kHeight = 40;
constexpr int kTextLeft = 16;
constexpr int kButtonSize = 36;
constexpr double kIconSize = 18;

// Measuring and painting share this font, so the width from sizeHint matches the text as drawn.
QFont hintFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kButtonSize, kButtonSize);
        setCursor(Qt::PointingHandCursor);
        setToolTip(CommentPlacementHint::kCloseLabel);
        setAccessibleName(CommentPlacementHint::kCloseLabel);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRgb color = series::SeriesTheme::of(this).colorScheme.onSurface;
        // The icon is rendered for the screen's pixel ratio and drawn into a logical 18 x 18
        // rectangle, which keeps it sharp on dense screens.
        const QImage icon =
            series::SeriesGlyph::render(QStringLiteral("close_rounded"), kIconSize, color, devicePixelRatioF());
        const QSizeF size(kIconSize, kIconSize);
        painter.drawImage(QRectF(QPointF((width() - kIconSize) / 2, (height() - kIconSize) / 2), size), icon);
    }
};

}  // namespace

CommentPlacementHint::CommentPlacementHint(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("comment-placement-hint"));
    // The corners outside the capsule stay see-through, so what lies beneath shows around the
    // rounded shape.
    setAttribute(Qt::WA_TranslucentBackground);
    close_ = new CloseButton(this);
    connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    resize(sizeHint());
}

QSize CommentPlacementHint::sizeHint() const {
    const int text = QFontMetrics(hintFont()).horizontalAdvance(kText);
    // A text 200 wide gives 16 + 200 + 4 + 36 + 2 = 258: left inset, text, a small gap, the button
    // and its right inset.
    return {kTextLeft + text + 4 + kButtonSize + 2, kHeight};
}

void CommentPlacementHint::placeIn(QSize area, double topInset) {
    // In a narrow area the capsule shrinks and the text loses the space, since the button keeps
    // its size. The lower bound of 0 prevents a negative width when the side gaps exceed the area.
    const int width = std::min(sizeHint().width(), std::max(0, area.width() - 2 * kSideGap));
    setGeometry((area.width() - width) / 2, int(topInset) + kTopGap, width, kHeight);
    // The button sits 2 from the right edge and, at 36 in a height of 40, 2 from the top.
    close_->move(width - kButtonSize - 2, (kHeight - kButtonSize) / 2);
}

void CommentPlacementHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const series::ColorScheme& scheme = series::SeriesTheme::of(this).colorScheme;
    // The inset leaves room for the shadow within the widget: at height 40 the capsule spans 1 to
    // 37 and its shadow, shifted by 1.5, ends at 38.5.
    const QRectF capsule = QRectF(rect()).adjusted(2, 1, -2, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawRoundedRect(capsule.translated(0, 1.5), kRadius, kRadius);
    painter.setBrush(QColor::fromRgba(scheme.surface));
    painter.drawRoundedRect(capsule, kRadius, kRadius);
    painter.setPen(QColor::fromRgba(scheme.onSurface));
    painter.setFont(hintFont());
    // The text rectangle stops at the button's left edge, so a shortened hint does not write
    // underneath the icon.
    painter.drawText(QRectF(kTextLeft, 0, close_->x() - kTextLeft, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     kText);
}

}  // namespace notes
