/*
 * Draws a centred title that elides, a rounded drag bar, and a header that places both with
 * optional leading and trailing controls. The title's setters store a value and ask for a repaint,
 * plus a new layout when the text metrics change. Painting and heightForWidth() both go through
 * linesFor(), so the lines measured are the lines drawn. The header takes its widgets over in the
 * constructor, fixes its height there, and lets place() position them again after each resize.
 */
#include "corvelle_ui/controls/SeriesSheetHeader.h"

#include "corvelle_ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

// Announces header titles as headings.
QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("series::SeriesHeaderTitle") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
    // Null leaves the object to other factories and to Qt's own accessible interfaces.
    return nullptr;
}

void installHeadingFactory() {
    // The initialiser of a local static runs once, however many titles are built, so the factory
    // is not installed again for each of them.
    static const bool installed = [] {
        QAccessible::installFactory(&headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

SeriesHeaderTitle::SeriesHeaderTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    installHeadingFactory();
    setProperty("seriesRole", QStringLiteral("title"));
    setAccessibleName(text);
    // Presses over the text go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SeriesHeaderTitle::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SeriesHeaderTitle::setPixelSize(double pixelSize) {
    if (pixelSize == pixelSize_)
        return;
    pixelSize_ = pixelSize;
    updateGeometry();
    update();
}

void SeriesHeaderTitle::setWeight(int weight) {
    if (weight == weight_)
        return;
    weight_ = weight;
    updateGeometry();
    update();
}

void SeriesHeaderTitle::setMaxLines(int lines) {
    // Zero or a negative count becomes 1; linesFor() compares with maxLines_ - 1 and would never
    // reach a last allowed line below that.
    lines = std::max(1, lines);
    if (lines == maxLines_)
        return;
    maxLines_ = lines;
    QSizePolicy policy = sizePolicy();
    // Keeps the policy flag in step with hasHeightForWidth(): only a title that may wrap has a
    // height that depends on its width.
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void SeriesHeaderTitle::setColor(std::optional<QRgb> color) {
    color_ = color;
    // Colour and opacity leave the metrics alone, so a repaint is enough.
    update();
}

void SeriesHeaderTitle::setOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

// Opacity scales the alpha the colour already has: 255 at 0.72 gives 183.6, rounded to 184.
QRgb SeriesHeaderTitle::resolvedColor() const {
    const QRgb base = color_.value_or(Theme::of(this).colorScheme.onSurface);
    return qRgba(qRed(base), qGreen(base), qBlue(base), int(std::lround(qAlpha(base) * opacity_)));
}

// Family and style come from the widget's font; size and weight are replaced. 17 pixels become
// 12.75 points.
QFont SeriesHeaderTitle::titleFont() const {
    QFont f = font();
    // Pixel sizes may be fractional (text scaling); points at 96 dpi keep them exact.
    f.setPointSizeF(pixelSize_ * 0.75);
    f.setWeight(QFont::Weight(weight_));
    return f;
}

// Empty text gives no lines. Text without any width gives one blank line, so it still counts as
// one line high.
QStringList SeriesHeaderTitle::linesFor(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0)
        return text_.isEmpty() ? lines : QStringList{QString()};
    const QFont f = titleFont();
    const QFontMetricsF metrics(f);
    if (maxLines_ == 1) {
        lines << metrics.elidedText(text_, Qt::ElideRight, width);
        return lines;
    }
    // With two lines allowed, the layout finds where the first one breaks. At the second, the list
    // already holds maxLines_ - 1 entries, so everything from that line's start is elided in one
    // piece and the loop ends.
    QTextLayout layout(text_, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, elided.
            lines << metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // The space at a break belongs to the upper line; trimming keeps it from shifting the
        // centred text.
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList SeriesHeaderTitle::lines() const { return linesFor(width()); }

// The size of one unwrapped line, rounded up so that a lost fraction of a pixel does not bring on
// an ellipsis.
QSize SeriesHeaderTitle::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    const int w = int(std::ceil(metrics.horizontalAdvance(text_)));
    return QSize(w, int(std::ceil(metrics.height())));
}

// Width 0 lets a layout squeeze the title, which then elides.
QSize SeriesHeaderTitle::minimumSizeHint() const {
    const QFontMetricsF metrics(titleFont());
    return QSize(0, int(std::ceil(metrics.height())));
}

int SeriesHeaderTitle::heightForWidth(int width) const {
    const QFontMetricsF metrics(titleFont());
    // An empty title still takes the height of one line.
    const int count = std::max<int>(1, int(linesFor(width).size()));
    return int(std::ceil(metrics.height() * count));
}

void SeriesHeaderTitle::paintEvent(QPaintEvent*) {
    const QStringList drawn = lines();
    if (drawn.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = titleFont();
    painter.setFont(f);
    painter.setPen(QColor::fromRgba(resolvedColor()));
    const QFontMetricsF metrics(f);
    // Lines close up when the box is lower than their natural height.
    const double lineHeight = std::min(metrics.height(), double(height()) / drawn.size());
    // Two lines of natural height 24 in a box 40 high get 20 each and fill it; in a box 60 high
    // they keep 24 and start at 6.
    const double total = lineHeight * drawn.size();
    double y = (height() - total) / 2;
    for (const QString& line : drawn) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void SeriesHeaderTitle::changeEvent(QEvent* event) {
    // titleFont() starts from the widget's font, so a new family changes the size hints too.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

SeriesSheetHandle::SeriesSheetHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("series-sheet-handle"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kSpaceAbove + kBarHeight + kSpaceBelow);
}

// In a widget 400 wide the bar starts at (400 - 38) / 2 = 181; the division by 2.0 keeps a half
// pixel.
QRectF SeriesSheetHandle::barRect() const {
    return QRectF((width() - kBarWidth) / 2.0, kSpaceAbove, kBarWidth, kBarHeight);
}

QSize SeriesSheetHandle::sizeHint() const { return QSize(kBarWidth, kSpaceAbove + kBarHeight + kSpaceBelow); }

void SeriesSheetHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kColor));
    const QRectF bar = barRect();
    // Radius 99 on a 4-pixel bar: fully rounded ends.
    const double radius = std::min(99.0, bar.height() / 2);
    painter.drawRoundedRect(bar, radius, radius);
}

SeriesSheetHeader::SeriesSheetHeader(QWidget* title, QWidget* leading, QWidget* trailing, bool showHandle,
                                     QWidget* parent)
    : QWidget(parent), title_(title), leading_(leading), trailing_(trailing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (showHandle)
        handle_ = new SeriesSheetHandle(this);
    // The cast gives null for a missing title and for other widget types, which keep their own
    // look.
    if (auto* label = qobject_cast<SeriesHeaderTitle*>(title)) {
        label->setPixelSize(17);
        label->setWeight(600);
        label->setMaxLines(1);
        label->setOpacity(0.72);
    }
    for (QWidget* w : {title, leading, trailing}) {
        if (!w)
            continue;
        // setParent() hides a widget, so the visibility has to be set after it.
        w->setParent(this);
        // Without a title there is no row to hold the controls.
        w->setVisible(title != nullptr);
    }
    // The height follows from the handle and the widgets given, not from the title's text: handle,
    // title and a control give 22 + 72 = 94, a title alone 48.
    setFixedHeight(sizeHint().height());
    place();
}

SeriesSheetHeader* SeriesSheetHeader::withTitle(const QString& title, QWidget* leading, QWidget* trailing,
                                                bool showHandle, QWidget* parent) {
    // The label starts without a parent; the constructor adopts it.
    return new SeriesSheetHeader(new SeriesHeaderTitle(title), leading, trailing, showHandle, parent);
}

int SeriesSheetHeader::rowHeight() const {
    if (!title_)
        return 0;
    return (leading_ || trailing_) ? kControlRowHeight : kPlainRowHeight;
}

// One control is enough to widen the padding on both sides, which keeps the title centred.
int SeriesSheetHeader::titlePadding() const {
    return (leading_ || trailing_) ? kControlTitlePadding : kPlainTitlePadding;
}

QRect SeriesSheetHeader::rowRect() const {
    if (!title_)
        return {};
    const int top = handle_ ? handle_->sizeHint().height() : 0;
    return QRect(kSidePadding, top, std::max(0, width() - 2 * kSidePadding), rowHeight());
}

QSize SeriesSheetHeader::sizeHint() const {
    int h = handle_ ? handle_->sizeHint().height() : 0;
    h += rowHeight();
    int w = 2 * kSidePadding;
    if (title_)
        w += 2 * titlePadding() + title_->sizeHint().width();
    return QSize(std::max(w, SeriesSheetHandle::kBarWidth), h);
}

QSize SeriesSheetHeader::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void SeriesSheetHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// In a header 360 wide with controls, the row runs from 8 to 352, and the title starts at 80 and
// is 200 wide.
void SeriesSheetHeader::place() {
    if (handle_)
        handle_->setGeometry(0, 0, width(), handle_->sizeHint().height());
    if (!title_)
        return;
    const QRect row = rowRect();
    const int padding = titlePadding();
    const int titleHeight = std::min(row.height(), title_->sizeHint().height());
    title_->setGeometry(row.left() + padding, row.top() + (row.height() - titleHeight) / 2,
                        std::max(0, row.width() - 2 * padding), titleHeight);
    auto centred = [&](QWidget* control, bool left) {
        if (!control)
            return;
        // A control that asks for more than the row is cut down to the row's size.
        const QSize size = control->sizeHint().boundedTo(QSize(row.width(), row.height()));
        // QRect::right() is left + width - 1, hence the added 1: with the row ending at 352, a
        // trailing control 48 wide starts at 304.
        const int x = left ? row.left() : row.right() + 1 - size.width();
        control->setGeometry(x, row.top() + (row.height() - size.height()) / 2, size.width(), size.height());
    };
    centred(leading_, true);
    centred(trailing_, false);
}

}  // namespace series
