/*
 * Shows one of two faces over a painted card: the unlock prompt with its buttons and last error,
 * or a turning progress arc once the gate is unlocked. The buttons only start the gate's
 * operations; their outcome reaches the card when its owner calls rebuild, which reads the gate's
 * state into the widgets. The owner asks heightFor for the height and then sets the geometry, and
 * layOut places the parts inside it. Both walk the same parts and gaps, so a change to one needs
 * the same change in the other.
 */
#include "library/HiddenNotesLockCard.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/TintedSvg.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesActionButton.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

constexpr int kIconSize = 40;
constexpr int kProgressSize = 36;

// An indeterminate circular progress indicator: an arc in the primary colour turning
// while it is shown.
class CircularProgress : public QWidget {
public:
    explicit CircularProgress(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("progress"));
        setFixedSize(kProgressSize, kProgressSize);
        timer_.setInterval(16);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // One cycle takes 1333 ms, about 83 ticks of 16 ms; fmod keeps the position from 0 up
            // to but not including 1.
            turn_ = std::fmod(turn_ + 16.0 / 1333.0, 1.0);
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so a hidden indicator causes no repaints.
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double stroke = 4;
        // The pen is centred on the outline, so the box shrinks by half the stroke: 36 pixels
        // leave a 32 pixel circle whose edge is not cut off.
        const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.setPen(QPen(QColor::fromRgba(series::Theme::of(this).colorScheme.primary), stroke, Qt::SolidLine,
                            Qt::FlatCap));
        // The arc grows and shrinks between a tenth and three quarters of the circle.
        const double sweep = 36 + 234 * (0.5 - 0.5 * std::cos(turn_ * 2 * std::numbers::pi));
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. At turn 0
        // the arc starts at the top (90 degrees); at 0.25 it starts at -90, the bottom, with a
        // sweep of 153. The 720 degrees are two whole rounds per cycle, so the wrap from 1 to 0
        // shows no jump.
        const int start = int(std::lround((90 - turn_ * 720) * 16));
        painter.drawArc(box, start, int(std::lround(-sweep * 16)));
    }

private:
    QTimer timer_;
    double turn_ = 0;
};

// The fingerprint of the unlock button, 18 logical pixels, from the application's icon set,
// cached by colour and pixel ratio.
QImage fingerprintIcon(QRgb color, qreal ratio) {
    static series::SvgRendererCache files;
    static QHash<QString, QImage> drawn;
    const QString path = NotesIcon::assetPath(QStringLiteral("fingerprint"));
    const QString key = QStringLiteral("%1|%2|%3").arg(path).arg(color, 8, 16, QLatin1Char('0')).arg(ratio);
    if (auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    const std::shared_ptr<QSvgRenderer> svg = files.rendererFor(path);
    // A missing renderer gives a null image that is not cached, so the next call tries again.
    if (!svg)
        return QImage();
    // Rounded up to whole pixels: a ratio of 1.25 asks for 22.5 and gets 23.
    const int pixels = int(std::ceil(18 * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        series::paintTintedSvg(painter, *svg, image.rect(), color);
    }
    // Set only after drawing: a painter on an image that already has a ratio would scale its
    // coordinates, and image.rect() is in device pixels.
    image.setDevicePixelRatio(ratio);
    return *drawn.insert(key, image);
}

QFont styleFont(const QWidget* context, const series::TextStyle& style, double size, int weight) {
    QFont font = context->font();
    // The theme's size wins over the fallback and is then scaled: 14 at a text scale of 1.5 gives
    // 21. Qt refuses pixel sizes of 0 or less, hence the minimum of 1.
    font.setPixelSize(
        std::max(1, int(std::lround(style.size.value_or(size) * series::SeriesMedia::of(context).textScale))));
    font.setWeight(QFont::Weight(style.weight.value_or(weight)));
    return font;
}

void setTextColor(QLabel* label, QRgb color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}

QLabel* centredLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // Markup in a text, such as an error message, is shown as written and not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

HiddenNotesLockCard::HiddenNotesLockCard(HiddenNotesAccess& access, QWidget* parent)
    : QWidget(parent), access_(access) {
    setObjectName(QStringLiteral("hidden-notes-lock-card"));
    lockIcon_ = new NotesIcon(QStringLiteral("hidden-notes"), std::nullopt, false, kIconSize, this);
    lockIcon_->setObjectName(QStringLiteral("lock"));
    title_ = centredLabel(QStringLiteral("title"), this);
    title_->setText(QStringLiteral("非表示"));
    message_ = centredLabel(QStringLiteral("message"), this);
    message_->setText(QStringLiteral("ノートを表示するには、生体認証が必要です。"));
    unlock_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("認証して開く"), this);
    unlock_->setObjectName(QStringLiteral("unlock"));
    unlock_->setLeadingIcon(&fingerprintIcon);
    close_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("閉じる"), this);
    close_->setObjectName(QStringLiteral("close"));
    error_ = centredLabel(QStringLiteral("error"), this);
    progress_ = new CircularProgress(this);

    // A tap while the prompt runs finds the button disabled; the gate refuses a second
    // unlock as well.
    connect(unlock_, &QAbstractButton::clicked, this, [this] { engine::startDetached(access_.unlock()); });
    // A screen that could not close is reported by the gate itself, on this card.
    connect(close_, &QAbstractButton::clicked, this, [this] { engine::startDetached(access_.leave()); });
    // Fonts come before rebuild, whose layout measures the labels with them.
    applyStyle();
    rebuild();
}

// rebuild, heightFor and layOut all ask here, so they agree on which face is shown.
bool HiddenNotesLockCard::showsProgress() const { return access_.unlocked(); }

void HiddenNotesLockCard::rebuild() {
    const bool progress = showsProgress();
    for (QWidget* part : {static_cast<QWidget*>(lockIcon_), static_cast<QWidget*>(title_),
                          static_cast<QWidget*>(message_), static_cast<QWidget*>(unlock_), static_cast<QWidget*>(close_)})
        part->setVisible(!progress);
    progress_->setVisible(progress);
    const bool authenticating = access_.authenticating();
    unlock_->setText(authenticating ? QStringLiteral("認証中…") : QStringLiteral("認証して開く"));
    unlock_->setAccessibleName(unlock_->text());
    unlock_->setEnabled(!authenticating);
    // Closing is blocked while a prompt runs and while an earlier close is still under way.
    close_->setEnabled(!access_.leaving() && !authenticating);
    const std::optional<QString>& error = access_.lastError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(!progress && error.has_value());
    // Called directly because new texts or a new error can move the parts while the card keeps its
    // size, and then no resize event comes.
    layOut();
    updateGeometry();
    update();
}

// Fonts and palettes are set on the labels, not on the card, so these calls do not send the card
// the change events that lead back here.
void HiddenNotesLockCard::applyStyle() {
    const series::Theme theme = series::Theme::of(this);
    const series::ColorScheme& colors = theme.colorScheme;
    lockIcon_->setColor(colors.primary);
    title_->setFont(styleFont(this, theme.textTheme.titleLarge, 22, 400));
    setTextColor(title_, colors.onSurface);
    message_->setFont(styleFont(this, theme.textTheme.bodyMedium, 14, 400));
    setTextColor(message_, colors.onSurfaceVariant);
    error_->setFont(styleFont(this, theme.textTheme.bodySmall, 12, 400));
    setTextColor(error_, colors.error);
}

// The prompt's height depends on the width, since the labels wrap; the progress face has a fixed
// height of 36 plus the padding above and below.
int HiddenNotesLockCard::heightFor(int width) const {
    if (showsProgress())
        return kProgressSize + 2 * kPadding;
    // Kept at 1 or more, so that a card narrower than its padding still gives the labels a valid
    // width to measure.
    const int inner = std::max(1, width - 2 * kPadding);
    int height = kPadding + kIconSize + 16;
    height += title_->heightForWidth(inner) + 8;
    height += message_->heightForWidth(inner) + 24;
    height += unlock_->sizeHint().height() + 8;
    height += close_->sizeHint().height();
    if (access_.lastError())
        height += 12 + error_->heightForWidth(inner);
    return height + kPadding;
}

void HiddenNotesLockCard::layOut() {
    const int w = width();
    if (showsProgress()) {
        progress_->move((w - kProgressSize) / 2, (height() - kProgressSize) / 2);
        return;
    }
    const int inner = std::max(1, w - 2 * kPadding);
    int y = kPadding;
    lockIcon_->move((w - kIconSize) / 2, y);
    y += kIconSize + 16;
    // Places one part across the inner width and moves y past it and its gap, so the order of the
    // calls is the order on the card.
    const auto place = [&](QWidget* part, int partHeight, int gap) {
        part->setGeometry(kPadding, y, inner, partHeight);
        y += partHeight + gap;
    };
    place(title_, title_->heightForWidth(inner), 8);
    place(message_, message_->heightForWidth(inner), 24);
    place(unlock_, unlock_->sizeHint().height(), 8);
    // The gap of 12 belongs to the error below; heightFor adds it only when there is an error.
    place(close_, close_->sizeHint().height(), 12);
    if (access_.lastError())
        place(error_, error_->heightForWidth(inner), 0);
}

void HiddenNotesLockCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void HiddenNotesLockCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The card's own font is the base of the label fonts, so a font change needs the styles
    // applied again just as a palette change does.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyStyle();
}

void HiddenNotesLockCard::paintEvent(QPaintEvent*) {
    const series::ColorScheme& colors = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom gives up two pixels instead of one, leaving room for the shadow, which lies one
    // pixel lower.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    // A low shadow under the card, as at elevation 1.
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1), kRadius, kRadius);
    painter.fillPath(shadow, QColor::fromRgba(series::withOpacity(colors.shadow, 0.18)));
    QPainterPath card;
    card.addRoundedRect(box, kRadius, kRadius);
    // Painted last, over the shadow, so that only the shadow's lower edge stays visible.
    painter.fillPath(card, QColor::fromRgba(colors.surfaceContainerLow));
}

}  // namespace notes
