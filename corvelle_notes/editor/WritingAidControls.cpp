/*
 * Builds and paints the small bar that accompanies a drafting aid, works out where it goes, and
 * builds the card that sets a compass's opening. The bar keeps no state beyond its widgets: its
 * owner hands a complete content to setContent, which shows, hides and enables them, and clicks go
 * back through the callbacks given at construction. The placement needs no bar instance, so it can
 * be computed before one exists. In the card the slider drives both the length callback and the
 * label.
 */
#include "editor/WritingAidControls.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "design/NotesCardHeader.h"
#include "design/NotesHapticSlider.h"
#include "design/SelectionButton.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// A round 34 x 34 icon button.
class RoundIconButton : public QAbstractButton {
public:
    // The size is the glyph's side in logical pixels. The button stays 34 x 34 with the glyph
    // centred, so a size of 18 leaves 8 on each side.
    RoundIconButton(const QString& glyph, double size, QWidget* parent = nullptr)
        : QAbstractButton(parent), glyph_(glyph), size_(size) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(series::withOpacity(scheme.primary, isDown() ? 0.2 : 0.1)));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // Rendered for the screen's pixel ratio but drawn into a logical rectangle of size_, so a
        // dense screen gets more detail and not a larger glyph. The scheme is read on each paint,
        // so a repaint picks up changed colours.
        const QImage image = series::SeriesGlyph::render(glyph_, size_, scheme.onSurface, devicePixelRatioF());
        if (!image.isNull())
            painter.drawImage(QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_), image);
    }

private:
    QString glyph_;
    double size_;
};

// The read-out in tabular figures: every digit takes the advance of the font's widest
// digit and sits centred in it, so that the text keeps its width while a trace or a
// measurement changes its digits. The other characters keep their own advances.
class TabularReadout : public QLabel {
public:
    using QLabel::QLabel;

    // Measures with the routine that also paints, so the layout reserves what will be drawn. The
    // width is rounded up because 41.2 cut to 41 would clip the last character; only the height
    // comes from QLabel.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {int(std::ceil(layOut(nullptr))) + margins.left() + margins.right(), QLabel::sizeHint().height()};
    }
    // The row may not squeeze the read-out below its full width, since the painting neither wraps
    // nor elides.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Replaces QLabel's own painting, so the label's alignment and text format have no effect on
    // what is shown.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        layOut(&painter);
    }

private:
    // The text's width; with a painter, the text drawn at the left of the contents,
    // centred on their height.
    double layOut(QPainter* painter) const {
        // Measured anew on each call, so a font set after construction, such as the bar's
        // semi-bold one, counts.
        const QFontMetricsF metrics(font(), this);
        double cell = 0;
        for (char digit = '0'; digit <= '9'; ++digit)
            cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(digit)));
        const QRectF box = contentsRect();
        // Centres the ascent plus descent and then steps down to the baseline: in a box 20 high
        // with ascent 12 and descent 4, the baseline lies 2 + 12 = 14 below the top.
        const double baseline = box.top() + (box.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
        const QString shown = text();
        double x = 0;
        qsizetype runStart = 0;
        // Handles the characters between two digits as one piece of text. It advances x with or
        // without a painter, which keeps the measured and the painted width equal.
        auto flush = [&](qsizetype end) {
            if (end <= runStart)
                return;
            const QString run = shown.mid(runStart, end - runStart);
            if (painter)
                painter->drawText(QPointF(box.left() + x, baseline), run);
            x += metrics.horizontalAdvance(run);
        };
        // With a cell of 8, a point of 3 and a degree sign of 5, "12.5°" takes 3 x 8 + 3 + 5 = 32,
        // and so does "11.1°".
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QChar c = shown[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                continue;
            // The text waiting before this digit must go first, because it moves x to where the
            // digit's cell begins.
            flush(i);
            if (painter)
                painter->drawText(QPointF(box.left() + x + (cell - metrics.horizontalAdvance(c)) / 2, baseline), QString(c));
            x += cell;
            runStart = i + 1;
        }
        // Takes in what follows the last digit, such as a unit, or the whole text when it has no
        // digits.
        flush(shown.size());
        return x;
    }
};

}  // namespace

// An anchor at (500, 400) in an editor of 1000 x 800 with no inset gives left 500 - 130 = 370 and
// top 400 - 62 = 338, so the bar's lower edge at 386 leaves 14 above the anchor.
QRect WritingAidControls::placement(std::optional<QPointF> anchor, QSizeF editorSize, double topInset,
                                    std::optional<QRectF> dock) {
    const QPointF at = anchor.value_or(QPointF(editorSize.width() / 2, 160));
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires. In an editor 260 wide the upper bound would be -8, so it becomes 8 and the bar
    // starts there.
    const double left = std::clamp(at.x() - kWidth / 2.0, 8.0, std::max(8.0, editorSize.width() - (kWidth + 8)));
    // In a low editor the bound under the top inset wins over the one 170 above the bottom edge.
    double top = std::clamp(at.y() - 62, topInset + 70, std::max(topInset + 70, editorSize.height() - 170));
    // Only a dock wider than it is tall can move the bar; an upright one at the side is ignored.
    if (dock && !dock->isEmpty() && dock->width() > dock->height()) {
        const QRectF bar(left, top, kWidth, kHeight);
        // A dock whose centre is not above the bar's leaves the bar in place. With a dock from 20
        // to 64 and the bar at 70, the grown dock reaches 74, so the bar moves to 74.
        if (dock->adjusted(-10, -10, 10, 10).intersects(bar) && dock->center().y() < bar.center().y())
            top = dock->bottom() + 10;
    }
    return QRectF(left, top, kWidth, kHeight).toRect();
}

WritingAidControls::WritingAidControls(std::function<void()> onReset, std::function<void()> onDelete,
                                       std::function<void()> onOpening, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("writing-aid-controls"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The delete button's round surface casts its shadow on the bar, beneath the button.
    series::ShadowRegistration::markHost(this);
    setFixedSize(kWidth, kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // This stretch and its twin at the end share the spare width equally. Hidden widgets take no
    // room in the row, so whatever is visible stays centred.
    row->addStretch(1);
    readout_ = new TabularReadout(this);
    readout_->setObjectName(QStringLiteral("writing-aid-readout"));
    QFont font = readout_->font();
    font.setWeight(QFont::DemiBold);
    readout_->setFont(font);
    row->addWidget(readout_);
    reset_ = new RoundIconButton(QStringLiteral("restart_alt"), 18, this);
    reset_->setObjectName(QStringLiteral("writing-aid-reset"));
    reset_->setToolTip(kReset);
    reset_->setAccessibleName(kReset);
    connect(reset_, &QAbstractButton::clicked, this, [onReset] {
        if (onReset)
            onReset();
    });
    row->addWidget(reset_);
    auto* opening = new QPushButton(kOpening, this);
    opening->setObjectName(QStringLiteral("writing-aid-opening"));
    opening->setFlat(true);
    opening->setCursor(Qt::PointingHandCursor);
    opening->setIcon(QIcon(QPixmap::fromImage(series::SeriesGlyph::render(
        QStringLiteral("expand_more_rounded"), 17, series::SeriesTheme::of(this).colorScheme.primary, 2))));
    opening->setIconSize(QSize(17, 17));
    connect(opening, &QAbstractButton::clicked, this, [onOpening] {
        if (onOpening)
            onOpening();
    });
    opening_ = opening;
    row->addWidget(opening_);
    delete_ = new SelectionButton(kDelete, nullptr, std::move(onDelete), SelectionButton::kAidBarSize, this);
    delete_->setObjectName(QStringLiteral("writing-aid-delete"));
    row->addWidget(delete_);
    row->addStretch(1);
    // Must come last, since setContent uses all the widgets created above. The default content
    // leaves only the delete button showing, and enabled.
    setContent({});
}

// Replaces the whole state: a field left at its default takes effect too, so callers pass
// everything that applies and not just what changed.
void WritingAidControls::setContent(const WritingAidControlsContent& content) {
    readout_->setVisible(content.readout.has_value());
    readout_->setText(content.readout.value_or(QString()));
    reset_->setVisible(content.resettable);
    opening_->setVisible(content.compass);
    // Set even while the button is hidden, so that it has the right state when a compass makes it
    // appear. The reset button does not depend on idle.
    opening_->setEnabled(content.idle);
    delete_->button()->setEnabled(content.idle);
}

void WritingAidControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    QColor fill = QColor::fromRgba(scheme.surfaceContainerHigh);
    fill.setAlphaF(0.94f);
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(scheme.outlineVariant, 0.7)), 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the one-pixel outline inside the widget, and a radius of half the
    // height rounds the ends fully.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);
}

}  // namespace notes

namespace notes {

// Takes 96 page units to the inch and goes through millimetres to centimetres: 192 x 25.4 / 96 /
// 10 gives 5.08.
QString CompassOpeningCard::openingText(double length) {
    return QStringLiteral("針と鉛筆の間隔 ") + QString::number(length * 25.4 / 96 / 10, 'f', 2) + QStringLiteral(" cm");
}

// On a page of 800 x 1000 the limit is 640, but an opening of 700 raises it to 700, so the slider
// can still represent the current length.
double CompassOpeningCard::maximumFor(double length, QSizeF pageSize) {
    return std::max(length, 0.8 * std::min(pageSize.width(), pageSize.height()));
}

CompassOpeningCard::CompassOpeningCard(double length, QSizeF pageSize, std::function<void(double)> onLength,
                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("compass-opening"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(4);
    outer->addWidget(new NotesCardHeader(kTitle, std::move(onClose)));
    label_ = new QLabel(openingText(length), this);
    label_->setObjectName(QStringLiteral("compass-opening-label"));
    label_->setContentsMargins(16, 0, 16, 0);
    outer->addWidget(label_);
    NotesHapticSliderOptions options;
    options.minimum = kMinimum;
    options.maximum = maximumFor(length, pageSize);
    // The maximum is never less than the length, so only the lower bound can change it: an opening
    // of 10 puts the slider at 12, while the label keeps the length passed in.
    options.value = std::clamp(length, options.minimum, options.maximum);
    QPointer<QLabel> label = label_;
    // The new length is reported before the label changes. The QPointer turns null once the label
    // is destroyed, so the text is set only while the label exists.
    options.onChanged = [label, onLength = std::move(onLength)](double value) {
        if (onLength)
            onLength(value);
        if (label)
            label->setText(openingText(value));
    };
    slider_ = new NotesHapticSlider(options, this);
    slider_->setObjectName(kSliderKey);
    slider_->setFixedHeight(NotesHapticSlider::kHeight);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(slider_);
    outer->addLayout(row);
}

}  // namespace notes
