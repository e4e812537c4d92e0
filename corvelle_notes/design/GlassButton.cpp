#include "design/GlassButton.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/TintedIcon.h"
#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/NotesIcon.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace notes {

using series::SeriesGlassNavigationMotion;

namespace {

// Draws `icon` centred in `box`, every painted pixel in `color`, at `opacity`.
void paintIcon(QPainter& painter, QWidget* icon, const QRectF& box, QRgb color, double opacity) {
    if (!icon || opacity <= 0)
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    series::TintedIconImage tinted;
    if (const auto* notesIcon = qobject_cast<NotesIcon*>(icon)) {
        const double size = notesIcon->iconSize();
        tinted = {NotesIcon::render(notesIcon->name(), size, color, notesIcon->filled(), dpr), QSizeF(size, size)};
    } else {
        tinted = series::tintedIconImage(icon, color, dpr);
    }
    series::drawCentredIcon(painter, box, tinted, opacity);
}

// The icon over the optional glass; its tap goes to the motion.
class GlassButtonFace : public QWidget {
public:
    GlassButtonFace(GlassButton* button, SeriesGlassNavigationMotion* motion) : button_(button), motion_(motion) {
        setAttribute(Qt::WA_TranslucentBackground);
        motion->bindFace(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!button_ || !motion_)
            return;
        QPainter painter(this);
        paintIcon(painter, button_->icon(), QRectF(rect()), button_->iconColor(), motion_->iconOpacity());
    }

private:
    QPointer<GlassButton> button_;
    QPointer<SeriesGlassNavigationMotion> motion_;
};

class GlassButtonContent : public QWidget {
public:
    GlassButtonContent(GlassButton* button, SeriesGlassNavigationMotion* motion) {
        setAttribute(Qt::WA_TranslucentBackground);
        capsule_ = new GlassCapsule(999, std::nullopt, false, this);
        // The glass is clipped to the button's disc, which leaves the capsule's shadow
        // outside the clip.
        capsule_->setShadowShown(false);
        face_ = new GlassButtonFace(button, motion);
        face_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        capsule_->setGeometry(QRect(QPoint(), event->size()));
        face_->setGeometry(QRect(QPoint(), event->size()));
    }

private:
    GlassCapsule* capsule_ = nullptr;
    GlassButtonFace* face_ = nullptr;
};

// An icon drawn by name, or one that says it draws the same wherever it lies, paints no
// differently outside the button's widgets: it is kept out of them, so the window holds
// one hidden widget less per button.
bool paintsAlone(const QWidget* icon) {
    return qobject_cast<const NotesIcon*>(icon) || qobject_cast<const series::SeriesGlyph*>(icon) ||
           icon->property(GlassButton::kPaintsAlone).toBool();
}

const QStringList& navigationGlyphs() {
    static const QStringList names{
        QStringLiteral("chevron_left"),   QStringLiteral("chevron_left_rounded"), QStringLiteral("arrow_back"),
        QStringLiteral("arrow_back_rounded"), QStringLiteral("arrow_back_ios"), QStringLiteral("arrow_back_ios_new"),
        QStringLiteral("arrow_back_ios_new_rounded"), QStringLiteral("close"), QStringLiteral("close_rounded"),
    };
    return names;
}

}  // namespace

GlassButton::GlassButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (icon_) {
        if (paintsAlone(icon_)) {
            if (icon_->parentWidget())
                icon_->setParent(nullptr);
        } else {
            icon_->setParent(this);
        }
        icon_->hide();
    }
    series::SeriesAccessibleButton::attach(
        this, [this] { return bool(options_.onPressed); },
        [this] {
            if (options_.onPressed)
                options_.onPressed();
        });
    setToolTip(options_.label);
    setAccessibleName(options_.label);
    motion_ = new SeriesGlassNavigationMotion(motionOptions(), {}, this);
    motion_->setEffectTarget(this);
    const bool glass = options_.glass;
    motion_->setBuilder([this, glass](SeriesGlassNavigationMotion& motion) -> QWidget* { return content(motion, glass); });
    setFixedSize(sizeHint());
}

GlassButton::~GlassButton() {
    // An icon drawn by name is kept out of the widget tree, without a parent: the button
    // deletes it.
    if (icon_ && !icon_->parentWidget())
        delete icon_.data();
}

QWidget* GlassButton::content(SeriesGlassNavigationMotion& motion, bool glass) {
    // Without glass the face alone fills the motion.
    if (!glass)
        return new GlassButtonFace(this, &motion);
    return new GlassButtonContent(this, &motion);
}

SeriesGlassNavigationMotion::Options GlassButton::motionOptions() const {
    SeriesGlassNavigationMotion::Options motion;
    motion.onPressed = options_.onPressed;
    motion.isNavigationControl = isNavigationButton();
    motion.animated = options_.motion;
    motion.fadeOnAction = true;
    motion.followsDrag = true;
    motion.destinationLabel = options_.destinationLabel;
    return motion;
}

void GlassButton::setOptions(Options options) {
    const bool glassChanged = options.glass != options_.glass;
    const bool labelChanged = options.label != options_.label;
    const bool actionChanged = bool(options.onPressed) != bool(options_.onPressed);
    options_ = std::move(options);
    // A button whose action comes and goes keeps its label (the header's switched actions
    // at every pen-down and lift): its tip and name are set again only when it changes.
    if (labelChanged) {
        setToolTip(options_.label);
        setAccessibleName(options_.label);
    }
    if (actionChanged && QAccessible::isActive()) {
        QAccessible::State disabled;
        disabled.disabled = true;
        QAccessibleStateChangeEvent event(this, disabled);
        QAccessible::updateAccessibility(&event);
    }
    motion_->setOptions(motionOptions());
    if (glassChanged) {
        const bool glass = options_.glass;
        motion_->setBuilder(
            [this, glass](SeriesGlassNavigationMotion& motion) -> QWidget* { return content(motion, glass); });
    }
    setFixedSize(sizeHint());
    if (motion_->content())
        motion_->content()->update();
}

bool GlassButton::isNavigationButton(const QString& label, const QWidget* icon) {
    if (label == QStringLiteral("戻る") || label == QStringLiteral("閉じる"))
        return true;
    if (qobject_cast<const series::SeriesBackButtonIcon*>(icon))
        return true;
    if (const auto* glyph = qobject_cast<const series::SeriesGlyph*>(icon))
        return navigationGlyphs().contains(glyph->name());
    if (const auto* notesIcon = qobject_cast<const NotesIcon*>(icon))
        return notesIcon->name() == QLatin1String("back") || notesIcon->name() == QLatin1String("close");
    return false;
}

QRgb GlassButton::iconColor() const {
    QRgb color;
    if (options_.primaryIcon)
        color = series::Theme::of(this).colorScheme.primary;
    else if (options_.glass)
        color = GlassForeground::foregroundFor(GlassForeground::darkBackdropOf(this));
    else
        color = series::Theme::of(this).colorScheme.onSurface;
    if (!options_.onPressed)
        color = qRgba(qRed(color), qGreen(color), qBlue(color), qRound(kDisabledAlpha * 255));
    return color;
}

QSize GlassButton::sizeHint() const {
    const int side = int(std::ceil(options_.size)) + 2 * kSpace;
    return QSize(side, side);
}

bool GlassButton::event(QEvent* event) {
    // The tooltip never opens by itself from a press: the long press belongs to the motion.
    if (event->type() == QEvent::ToolTip && motion_ && (motion_->pressed() || motion_->menuOpen()))
        return true;
    return QWidget::event(event);
}

void GlassButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!motion_)
        return;
    const int side = int(std::ceil(options_.size));
    motion_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

}  // namespace notes
