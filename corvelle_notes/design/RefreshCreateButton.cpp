/*
 * Assembles a button from three nested layers and keeps its callback reachable on two paths. The
 * face paints the background, the plus and the label; the motion builds that face through a
 * lambda, and the elastic surface wraps the motion and fills the widget. The motion holds its own
 * copy of the callback in its options, while the accessible action reads onPressed_ directly, so a
 * new callback must reach both. Size hints come from the face, which makes it the one place where
 * the width is worked out.
 */
#include "design/RefreshCreateButton.h"

#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesElasticSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace notes {

using series::SeriesGlassNavigationMotion;

namespace {

// Built on first use, then shared by the measuring, the painting and the accessible names, so the
// width always matches the text drawn.
const QString& createLabel() {
    static const QString label = QStringLiteral("新規作成");
    return label;
}

// The factor 0.75 turns 16 pixels at 96 dpi into 12 points. Measuring and painting must both take
// their font from here, or the label would no longer fit its box.
QFont labelFont(const QWidget* context) {
    QFont font = context->font();
    font.setPointSizeF(RefreshCreateButton::kFontSize * 0.75);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The filled stadium with the plus and the label; its tap goes to the motion.
class CreateFace : public QWidget {
public:
    explicit CreateFace(SeriesGlassNavigationMotion* motion) : motion_(motion) {
        setObjectName(QString::fromLatin1(RefreshCreateButton::kKey));
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(createLabel());
        motion->bindFace(this);
    }

    // Both paddings, the icon and the gap take 44 + 24 + 8 = 76, so a label 63.2 wide gives 139.2,
    // rounded up to 140 so that the content is not squeezed.
    QSize sizeHint() const override {
        const double text = QFontMetricsF(labelFont(this)).horizontalAdvance(createLabel());
        const int width = int(std::ceil(2 * RefreshCreateButton::kHorizontalPadding + RefreshCreateButton::kIconSize +
                                        RefreshCreateButton::kIconGap + text));
        return QSize(width, RefreshCreateButton::kMinHeight);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const double radius = box.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(RefreshCreateButton::kBackground));
        painter.drawRoundedRect(box, radius, radius);

        // Set after the background is drawn, so only the plus and the label fade. Without a motion
        // they stay fully opaque.
        painter.setOpacity(motion_ ? motion_->iconOpacity() : 1.0);
        const QFont font = labelFont(this);
        const double text = QFontMetricsF(font).horizontalAdvance(createLabel());
        const double content = RefreshCreateButton::kIconSize + RefreshCreateButton::kIconGap + text;
        // The plus and the label are centred as one group; x is the group's left edge and later
        // moves past the icon to the label.
        double x = box.center().x() - content / 2;
        const QImage plus = series::SeriesGlyph::render(QStringLiteral("add_rounded"), RefreshCreateButton::kIconSize,
                                                        RefreshCreateButton::kForeground, devicePixelRatioF());
        const QRectF iconBox(x, box.center().y() - RefreshCreateButton::kIconSize / 2, RefreshCreateButton::kIconSize,
                             RefreshCreateButton::kIconSize);
        if (!plus.isNull())
            painter.drawImage(iconBox, plus);
        x += RefreshCreateButton::kIconSize + RefreshCreateButton::kIconGap;
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(RefreshCreateButton::kForeground));
        // The spare unit of width keeps rounding from cutting off the end of the label.
        painter.drawText(QRectF(x, box.top(), text + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, createLabel());
    }

private:
    // Turns null if the motion is destroyed first, which paintEvent checks for.
    QPointer<SeriesGlassNavigationMotion> motion_;
};

}  // namespace

RefreshCreateButton::RefreshCreateButton(std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), onPressed_(std::move(onPressed)) {
    setAttribute(Qt::WA_TranslucentBackground);
    SeriesGlassNavigationMotion::Options options;
    options.onPressed = onPressed_;
    options.isNavigationControl = false;
    options.animated = true;
    options.fadeOnAction = true;
    options.followsDrag = false;
    motion_ = new SeriesGlassNavigationMotion(options, [this](SeriesGlassNavigationMotion& motion) -> QWidget* {
        auto* face = new CreateFace(&motion);
        // Kept because sizeHint() asks the face; while button_ is null the hint is an invalid
        // QSize.
        button_ = face;
        return face;
    });
    elastic_ = new NotesElasticSurface(motion_, kStretch, false, this);
    // Both lambdas read onPressed_ when they run, so a callback set later counts without attaching
    // again.
    series::SeriesAccessibleButton::attach(
        this, [this] { return bool(onPressed_); },
        [this] {
            if (onPressed_)
                onPressed_();
        });
    setAccessibleName(createLabel());
    resize(sizeHint());
}

// Replaces the member and the motion's copy together. Starting from the current options keeps the
// animation, fade and drag switches as they were.
void RefreshCreateButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    SeriesGlassNavigationMotion::Options options = motion_->options();
    options.onPressed = onPressed_;
    motion_->setOptions(options);
}

QSize RefreshCreateButton::sizeHint() const { return button_ ? button_->sizeHint() : QSize(); }

// No layout manages the surface, so it is stretched over the whole button here.
void RefreshCreateButton::resizeEvent(QResizeEvent* event) {
    elastic_->setGeometry(QRect(QPoint(), event->size()));
}

}  // namespace notes
