/*
 * Opens a capsule-shaped popup that grows out of a control's box until a name fits in it, and
 * reports whether it was tapped. The path starts in show, which measures the label once and hands
 * a route three callbacks: a builder for the widgets, a layout delegate for the final rectangle
 * and a transition delegate for the frames in between. Both delegates use the same rectangle rule,
 * so the growth ends where the layout puts the capsule. A shared flag carries the tap from the
 * face to the answer, which is sent after the route has left the navigator.
 */
#include "corvelle_ui/controls/SeriesDestinationMenu.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/controls/SeriesNotesPress.h"
#include "corvelle_ui/controls/SeriesNotesSurface.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

// The capsule's inside: the fill and the label, tappable.
class CapsuleFace : public QWidget {
public:
    // No fill means transparent, which leaves the glass alone visible. A missing text colour is
    // kept as missing and looked up in the palette at paint time, so it follows later palette
    // changes.
    CapsuleFace(QString label, QFont font, std::optional<QColor> fill, std::optional<QColor> textColor)
        : label_(std::move(label)), font_(std::move(font)), fill_(fill.value_or(Qt::transparent)),
          textColor_(textColor) {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("series-destination-label"));
        setAccessibleName(label_);
        // The value is a member as well as a QObject child. Members are destroyed before the
        // QWidget base deletes its children, so it has left the child list by then and is not
        // deleted twice.
        fill_.setParent(this);
        connect(&fill_, &AnimatedValueBase::changed, this, [this] { update(); });
    }

    // The opacity starts at 0, so the label stays invisible until the transition sets a value
    // here.
    void setTextOpacity(double opacity) {
        if (opacity == textOpacity_)
            return;
        textOpacity_ = opacity;
        update();
    }
    void setFill(std::optional<QColor> fill) {
        fill_.animateTo(fill.value_or(Qt::transparent), SeriesDestinationMenu::kColorChangeMs);
    }
    const QString& label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const double radius = box.height() / 2;
        if (fill_.value().alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(box, radius, radius);
            painter.fillPath(path, fill_.value());
        }
        if (textOpacity_ <= 0)
            return;
        painter.setOpacity(textOpacity_);
        painter.setFont(font_);
        painter.setPen(textColor_.value_or(palette().color(QPalette::WindowText)));
        const QRectF text = box.adjusted(SeriesDestinationMenu::kHorizontalPadding, 0,
                                         -SeriesDestinationMenu::kHorizontalPadding, 0);
        // While the capsule is still narrow the label is shortened with an ellipsis: a 50 pixel
        // face leaves 50 - 36 = 14 for text. A face narrower than its padding gives a negative
        // width, which is raised to 0.
        const QString shown = QFontMetricsF(font_).elidedText(label_, Qt::ElideRight, std::max(0.0, text.width()));
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }

private:
    QString label_;
    QFont font_;
    AnimatedValue<QColor> fill_;
    std::optional<QColor> textColor_;
    double textOpacity_ = 0;
};

// The capsule: press feedback around the kit's glass surface around the face.
class Capsule : public QWidget {
public:
    Capsule(CapsuleFace* face) : face_(face) {
        setObjectName(QStringLiteral("series-destination-capsule"));
        setAttribute(Qt::WA_TranslucentBackground);
        surface_ = new SeriesNotesSurface(face);
        press_ = new SeriesNotesPress(surface_, this);
        press_->setPressEnabled(true);
        press_->setStrength(1);
    }
    CapsuleFace* face() const { return face_; }

protected:
    // The transition resizes the capsule as it grows, so the radius is taken from the new height
    // each time to keep the ends half circles.
    void resizeEvent(QResizeEvent* event) override {
        press_->setGeometry(QRect(QPoint(), event->size()));
        surface_->setBorderRadius(SeriesCornerRadii::all(event->size().height() / 2.0));
    }

private:
    CapsuleFace* face_;
    SeriesNotesSurface* surface_;
    SeriesNotesPress* press_;
};

}  // namespace

// For example, an anchor 42 wide at x 340 on a screen 390 wide with a label of 100 gives a width
// of 136. Its centre, 361, lies right of 195, so the right edge stays at 382 and the left becomes
// 246.
QRectF SeriesDestinationMenu::targetRect(const QRectF& anchor, double labelWidth, const QSizeF& screen) {
    double width = std::max(anchor.width(), labelWidth + 2 * kHorizontalPadding);
    width = std::min(width, screen.width() - kScreenMargin);
    double left = anchor.center().x() > screen.width() / 2 ? anchor.right() - width : anchor.left();
    left = std::clamp(left, 0.0, std::max(0.0, screen.width() - width));
    const double height = anchor.height();
    // An anchor taller than the screen would make the upper bound negative, and std::clamp needs
    // its bounds in order. Raising it to 0 pins such a capsule to the top.
    const double top = std::clamp(anchor.top(), 0.0, std::max(0.0, screen.height() - height));
    return QRectF(left, top, width, height);
}

QFont SeriesDestinationMenu::labelFont(const QWidget* context) {
    QFont font = context ? context->font() : QFont();
    const double scale = context ? SeriesMedia::of(context).textScale : 1.0;
    // The factor 0.75 turns pixels into points at 96 dots per inch: 15 pixels become 11.25 points,
    // or 16.875 at a text scale of 1.5. A scale that is zero, negative or not finite counts as 1,
    // because a point size must be positive.
    font.setPointSizeF(kFontSize * (std::isfinite(scale) && scale > 0 ? scale : 1.0) * 0.75);
    font.setWeight(QFont::Weight(kFontWeight));
    return font;
}

double SeriesDestinationMenu::labelWidth(const QWidget* context, const QString& label) {
    return QFontMetricsF(labelFont(context)).horizontalAdvance(label);
}

bool SeriesDestinationMenu::show(QWidget* context, const QRectF& anchor, const QString& label,
                                 std::function<void(bool tapped)> done, std::optional<QColor> color,
                                 std::optional<QColor> textColor) {
    SeriesNavigator* root = context ? SeriesNavigator::root(context) : nullptr;
    // Here the answer comes before show returns, unlike the queued answer of an opened menu, so
    // callers must cope with both.
    if (!root) {
        if (done)
            done(false);
        return false;
    }
    const QFont font = labelFont(context);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);

    RouteSettings settings = SeriesPopupRoute::defaultSettings();
    settings.name = QStringLiteral("/series-destination-menu");
    settings.modal = true;
    settings.barrierColor = QColor::fromRgba(kBarrierColor);
    settings.barrierDismissible = true;
    settings.barrierLabel = QStringLiteral("閉じる");
    settings.transitionMs = kTransitionMs;

    // Shared by the tap handler and the removal handler, which both outlive this call. It starts
    // false, so a dismissal needs no code of its own.
    auto tapped = std::make_shared<bool>(false);
    auto* route = new SeriesPopupRoute({}, settings);
    route->setBuilder([=](SeriesRoute& self) -> QWidget* {
        auto* face = new CapsuleFace(label, font, color, textColor);
        auto* tap = new TapRecognizer;
        PointerArea::attach(face)->addRecognizer(tap);
        QPointer<SeriesRoute> routeGuard(&self);
        // A tap counts only while the route still exists, is on a navigator and is the current
        // one. Otherwise the flag stays as it was and nothing is popped.
        QObject::connect(tap, &TapRecognizer::tap, face, [routeGuard, tapped] {
            if (!routeGuard || !routeGuard->navigator() || !routeGuard->isCurrent())
                return;
            *tapped = true;
            // The flag is set before the pop, since leaving the navigator is what triggers the
            // answer.
            routeGuard->navigator()->popRoute(routeGuard, true);
        });
        return new Capsule(face);
    });
    // Rounding outwards to whole pixels keeps a fractional label width from being cut short.
    route->setLayoutDelegate([anchor, textWidth](const QRect& host, QWidget*) {
        return targetRect(anchor, textWidth, QSizeF(host.size())).toAlignedRect();
    });
    route->setTransitionDelegate([anchor, textWidth](SeriesPopupRoute& self, qreal t) {
        // The cast is unchecked, so the builder above has to keep returning a Capsule.
        auto* capsule = static_cast<Capsule*>(self.content());
        QWidget* host = self.host();
        if (!capsule || !host)
            return;
        // A cubic ease-out: fast at first, slow at the end. At t = 0.5 it is 1 - 0.125 = 0.875.
        const double eased = 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3);
        // Worked out again from the host's present size on each step, so a resize during the
        // transition moves the goal with it.
        const QRectF target = targetRect(anchor, textWidth, QSizeF(host->size()));
        const QRectF now(seriesLerp(anchor.topLeft(), target.topLeft(), eased),
                         seriesLerp(anchor.size(), target.size(), eased));
        capsule->setGeometry(now.toAlignedRect());
        capsule->face()->setTextOpacity(eased);
    });
    route->captureThemeFrom(context);
    if (done) {
        // The answer waits for the navigator to finish the pop, so that an action that
        // pops again never runs inside it; it is dropped with the context.
        QObject::connect(route, &SeriesRoute::removedFromNavigator, context, [context, tapped, done] {
            QMetaObject::invokeMethod(context, [tapped, done] { done(*tapped); }, Qt::QueuedConnection);
        });
    }
    // Pushed last, when the builder, the delegates and the removal handler are all in place.
    root->push(route);
    return true;
}

}  // namespace series
