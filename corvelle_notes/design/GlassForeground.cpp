/*
 * Keeps a widget's text and icon colours matched to the glass it sits on. A watcher follows the
 * parent chain upwards through event filters and signal connections and emits one signal when
 * something up there may have changed. The foreground widget answers by asking its parent how dark
 * the backdrop is, installing a derived theme and a darkness flag on itself, and recolouring its
 * own palette and its child's. The darkness is read from the parent because the widget's own flag
 * is the one it hands down to its content.
 */
#include "design/GlassForeground.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QEvent>
#include <QVBoxLayout>

namespace notes {

namespace {
constexpr char kSurfaceChild[] = "notes.surfaceChild";
}

QWidget* surfaceChild(const QWidget* surface) {
    if (!surface)
        return nullptr;
    return qobject_cast<QWidget*>(surface->property(kSurfaceChild).value<QObject*>());
}

void setSurfaceChild(QWidget* surface, QWidget* child) {
    if (!surface)
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(surface->layout());
    // The layout has no margins or spacing so that the child fills the surface; it is made even
    // when the child passed is null.
    if (!layout) {
        layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    QWidget* old = surfaceChild(surface);
    // Setting the current child again has to end here, or the code below would delete it and then
    // add the deleted widget.
    if (old == child)
        return;
    if (old) {
        layout->removeWidget(old);
        delete old;
    }
    surface->setProperty(kSurfaceChild, QVariant::fromValue<QObject*>(child));
    if (child)
        layout->addWidget(child);
}

void updateShadowStyle(series::ShadowRegistration* shadow, const series::ShadowStyle& style) {
    if (!shadow)
        return;
    const series::ShadowStyle& old = shadow->style();
    // The path is compared last and is skipped for a rounded rectangle, where the other fields
    // settle the matter.
    const bool same = old.shape == style.shape && old.rect == style.rect && old.radius == style.radius &&
                      old.pathKey == style.pathKey && old.color == style.color && old.offset == style.offset &&
                      old.blur == style.blur && old.spread == style.spread &&
                      (style.shape == series::ShadowStyle::Shape::RoundedRect || old.path == style.path);
    if (!same)
        shadow->setStyle(style);
}

GlassContextWatch::GlassContextWatch(QWidget* watched) : QObject(watched), watched_(watched) {
    if (watched_)
        watched_->installEventFilter(this);
    connectChain();
}

GlassContextWatch::~GlassContextWatch() {
    for (const auto& c : connections_)
        disconnect(c);
    for (const QPointer<QWidget>& a : ancestors_) {
        if (a)
            a->removeEventFilter(this);
    }
}

// Drops all connections and ancestor filters before walking up again, so a widget that has left
// the chain is no longer heard and one that stays isn't connected twice. The watched widget's own
// filter is set in the constructor and stays.
bool GlassContextWatch::connectChain() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    for (const QPointer<QWidget>& a : ancestors_) {
        if (a)
            a->removeEventFilter(this);
    }
    ancestors_.clear();
    QList<QPointer<QObject>> values;
    // Every inherited value on the way up: a change of any may change the answer.
    for (QWidget* w = watched_; w; w = w->parentWidget()) {
        if (w != watched_) {
            w->installEventFilter(this);
            ancestors_.append(w);
        }
        for (series::ScopeValueBase* value : series::ScopeValueBase::allOn(w)) {
            values.append(value);
            connections_.append(connect(value, &series::ScopeValueBase::changed, this, &GlassContextWatch::changed));
        }
    }
    // A value destroyed since the last walk has become null in the old list, so its loss counts as
    // a difference too.
    const bool differs = values != values_;
    values_ = values;
    return differs;
}

// Clears the flag first, so a child event that arrives during the walk or the signal can queue
// another look.
void GlassContextWatch::rewatch() {
    pending_ = false;
    if (connectChain())
        Q_EMIT changed();
}

// A burst of child events leads to a single queued look: the first sets the flag and the others
// return.
void GlassContextWatch::scheduleRewatch() {
    if (pending_)
        return;
    pending_ = true;
    // A value being added is not yet complete when its parent hears of it.
    QMetaObject::invokeMethod(this, &GlassContextWatch::rewatch, Qt::QueuedConnection);
}

bool GlassContextWatch::eventFilter(QObject* object, QEvent* event) {
    // The watched widget's own property and child changes are skipped; its Show is the one that
    // counts, while an ancestor's Show is not.
    const bool self = object == watched_.data();
    switch (event->type()) {
    case QEvent::ParentChange:
        // Our own parent or one further up: the chain is another one.
        connectChain();
        Q_EMIT changed();
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        if (!self && !static_cast<QChildEvent*>(event)->child()->isWidgetType())
            scheduleRewatch();
        break;
    case QEvent::DynamicPropertyChange:
        // A theme installed without a scope value.
        if (!self)
            Q_EMIT changed();
        break;
    case QEvent::Show:
        if (self)
            Q_EMIT changed();
        break;
    default:
        break;
    }
    return false;
}

GlassForeground::GlassForeground(QWidget* child, QWidget* parent)
    : QWidget(parent), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSurfaceChild(this, child);
    connect(watch_, &GlassContextWatch::changed, this, &GlassForeground::refresh);
    refresh();
}

QWidget* GlassForeground::child() const { return surfaceChild(this); }

void GlassForeground::setChild(QWidget* child) {
    setSurfaceChild(this, child);
    if (child)
        applyForeground(child, foreground());
}

bool GlassForeground::darkBackdropOf(const QWidget* context) { return series::SeriesTheme::darkBackdropOf(context); }

// Starts from the surrounding theme and overwrites what depends on the glass. The scheme is
// regenerated from the primary colour first, because that replaces the whole scheme and would undo
// the two foreground colours set after it.
series::Theme GlassForeground::themeFor(const series::Theme& surrounding, bool dark) {
    const QRgb fg = foregroundFor(dark);
    const series::Brightness brightness = dark ? series::Brightness::Dark : series::Brightness::Light;
    series::Theme t = surrounding;
    t.brightness = brightness;
    t.colorScheme = series::ColorScheme::fromSeed(surrounding.colorScheme.primary, brightness);
    t.colorScheme.onSurface = fg;
    t.colorScheme.onSurfaceVariant = fg;
    // The theme's extensions are replaced by the navigation appearance alone.
    t.navigationAppearance = series::SeriesNavigationAppearance{dark};
    t.notesStyle.reset();
    t.textTheme = t.textTheme.apply(fg, fg);
    t.iconTheme.color = fg;
    t.primaryIconTheme.color = fg;
    t.iconButton.foreground = fg;
    t.inputDecoration.filled = true;
    t.inputDecoration.fillColor = 0x32FFFFFF;
    t.inputDecoration.labelStyle.color = fg;
    t.inputDecoration.floatingLabelStyle.color = fg;
    t.inputDecoration.hintStyle.color = series::withOpacity(fg, 0.6);
    return t;
}

void GlassForeground::applyForeground(QWidget* widget, QRgb color) {
    if (!widget)
        return;
    QPalette palette = widget->palette();
    const QColor c = QColor::fromRgba(color);
    // Setting a role without a colour group changes it for active, inactive and disabled alike.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, c);
    widget->setPalette(palette);
}

void GlassForeground::refresh() {
    // What lies above us decides; our own value only speaks for what is inside.
    const bool dark = darkBackdropOf(parentWidget());
    // The first run counts as a change even when the glass is light and `dark_` already holds
    // false. The theme is installed on every run, as the surroundings can change without the
    // darkness changing.
    const bool changed = !applied_ || dark != dark_;
    dark_ = dark;
    series::SeriesTheme::install(this, themeFor(series::Theme::of(parentWidget()), dark));
    series::SeriesTheme::setDarkBackdrop(this, dark);
    applyForeground(this, foreground());
    if (QWidget* c = child())
        applyForeground(c, foreground());
    if (changed) {
        applied_ = true;
        Q_EMIT darkChanged(dark);
    }
}

}  // namespace notes
