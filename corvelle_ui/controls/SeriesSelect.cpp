/*
 * Implements a select field that shows its current item and opens a choice menu as wide as itself.
 * Taps, keys and the accessibility action all end in choose(), which marks the field open, shows
 * the menu, reports the choice through the callback and marks it closed again. Changes to the
 * items, value, callback or theme go through rebuildContent(), which replaces the child widgets,
 * while paintEvent() draws the border, fill and hover tint around them. Both take their measures
 * from fieldLook(). The field doesn't store a chosen value itself: the owner does that with
 * setValue().
 */
#include "corvelle_ui/controls/SeriesSelect.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include "engine/Async.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>

#include <cmath>
#include <exception>
#include <memory>

namespace series {

namespace {

// The field for assistive technology: one button, expanded while its menu shows.
class SelectAccessible : public QAccessibleWidget {
public:
    explicit SelectAccessible(SeriesSelect* select) : QAccessibleWidget(select, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        // An accessible name set by the owner wins; otherwise the field is named after the item it
        // shows.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<SeriesSelect*>(widget())->shownText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        auto* select = static_cast<SeriesSelect*>(widget());
        // Follows the field's own rule, since a field without items or callback is still an
        // enabled QWidget.
        s.disabled = !select->isFieldEnabled();
        s.expandable = true;
        s.expanded = select->isOpen();
        s.collapsed = !select->isOpen();
        return s;
    }
    QStringList actionNames() const override {
        return static_cast<SeriesSelect*>(widget())->isFieldEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // No check is needed here, because choose() returns early when the field is disabled or
        // already open.
        if (name == pressAction())
            static_cast<SeriesSelect*>(widget())->choose();
    }
    // The label and chevron widgets are kept out of the tree, so that the field reads as one
    // button.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* selectAccessibleFactory(const QString& className, QObject* object) {
    // Qt asks factories with the class name from the meta-object, namespace included, and goes up
    // through the base classes, so the cast also holds for a subclass.
    if (className == QLatin1String("series::SeriesSelect") && object && object->isWidgetType())
        return new SelectAccessible(static_cast<SeriesSelect*>(object));
    return nullptr;
}

// The border of the field for its state: the theme's when it sets one, else an underline.
struct FieldLook {
    std::optional<FieldBorder> outline;  // rounded outline; none: underline
    QRgb lineColor = 0;
    double lineWidth = 1;
    std::optional<QRgb> fill;
    QMarginsF padding;
};

FieldLook fieldLook(const Theme& theme, bool enabled, bool focused) {
    const InputDecorationTheme& d = theme.inputDecoration;
    const ColorScheme& scheme = theme.colorScheme;
    FieldLook look;
    // A state's own border comes first, then the general one. If neither is set the optional stays
    // empty and the field gets an underline.
    std::optional<FieldBorder> border = focused && enabled ? (d.focusedBorder ? d.focusedBorder : d.border)
                                                           : (d.enabledBorder ? d.enabledBorder : d.border);
    // Works on a copy of the theme's border: a disabled field keeps the width and radius and
    // changes only the colour.
    if (!enabled && border)
        border->color = withOpacity(scheme.onSurface, 0.12);
    look.outline = border;
    if (!border) {
        look.lineColor = !enabled ? withOpacity(scheme.onSurface, 0.38)
                                  : (focused ? scheme.primary : scheme.onSurfaceVariant);
        // The underline grows from 1 to 2 with focus; a disabled field stays at 1.
        look.lineWidth = focused && enabled ? 2 : 1;
    }
    if (d.filled) {
        const QRgb fill = d.fillColor.value_or(scheme.surfaceContainerHighest);
        look.fill = enabled ? fill : withOpacity(scheme.onSurface, 0.04);
    }
    // The theme's padding comes first. Otherwise an outline gets 12 and 16, a fill 12 all round,
    // and a bare underline no side padding, so its text starts at the field's edge.
    if (d.contentPadding)
        look.padding = *d.contentPadding;
    else if (border)
        look.padding = QMarginsF(12, 16, 12, 16);
    else if (d.filled)
        look.padding = QMarginsF(12, 12, 12, 12);
    else
        look.padding = QMarginsF(0, 12, 0, 12);
    return look;
}

}  // namespace

SeriesSelect::SeriesSelect(QList<SeriesSelectItem> items, QVariant value, std::function<void(const QVariant&)> onChanged,
                           QHash<QString, QString> descriptions, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), value_(std::move(value)), onChanged_(std::move(onChanged)),
      descriptions_(std::move(descriptions)) {
    // A static initialiser runs once per process, so further fields don't register the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(selectAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("series-select"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* tap = new TapRecognizer;
    PointerArea::attach(this)->addRecognizer(tap);
    connect(tap, &TapRecognizer::tap, this, [this] { choose(); });
    // Comes after the members are set, since the content depends on the items, the value and the
    // callback.
    rebuildContent();
}

SeriesSelect::~SeriesSelect() = default;

void SeriesSelect::setValue(const QVariant& value) {
    value_ = value;
    rebuildContent();
}

void SeriesSelect::setItems(QList<SeriesSelectItem> items) {
    items_ = std::move(items);
    rebuildContent();
}

void SeriesSelect::setOnChanged(std::function<void(const QVariant&)> onChanged) {
    onChanged_ = std::move(onChanged);
    // Setting or clearing the callback can enable or disable the field, which changes its colours
    // and focus policy.
    rebuildContent();
}

// No rebuild is needed: descriptions are read only when choose() builds the options, so a new set
// shows at the next opening.
void SeriesSelect::setDescriptions(QHash<QString, QString> descriptions) { descriptions_ = std::move(descriptions); }

bool SeriesSelect::isFieldEnabled() const { return bool(onChanged_) && !items_.isEmpty(); }

int SeriesSelect::selectedIndex() const {
    // If several items have the same value, the first one counts as selected; -1 means that no
    // item matches.
    for (int i = 0; i < items_.size(); ++i) {
        if (seriesSameValue(items_.at(i).value, value_))
            return i;
    }
    return -1;
}

QString SeriesSelect::shownText() const {
    const int index = selectedIndex();
    return index < 0 ? QString::fromUtf8(kNoSelection) : items_.at(index).child.plainText();
}

// Used both by setOpen() and by rebuildContent(), so content rebuilt while the menu shows still
// gets the right chevron.
QString SeriesSelect::chevronName() const {
    return open_ ? QStringLiteral("expand_less_rounded") : QStringLiteral("expand_more_rounded");
}

QFuture<void> SeriesSelect::choose() {
    // A field that can't open answers with a finished future, so callers can't tell this from a
    // menu that has closed. The size check matters because the field's rectangle is the anchor and
    // its width the menu's.
    if (open_ || !isFieldEnabled() || !isVisible() || size().isEmpty())
        return QtFuture::makeReadyFuture();
    // Set before the menu is asked for, so that another call meanwhile stops at the check above;
    // the catch below takes it back if showing fails.
    setOpen(true);
    QList<SeriesChoiceOption> options;
    for (const SeriesSelectItem& item : std::as_const(items_)) {
        SeriesChoiceOption option;
        option.value = item.value;
        option.label = item.child;
        // Descriptions are keyed by the value's text, so values whose toString() is the same share
        // one.
        const auto description = descriptions_.constFind(item.value.toString());
        if (description != descriptions_.constEnd())
            option.description = *description;
        option.enabled = true;
        options << option;
    }
    SeriesChoiceMenuOptions menuOptions;
    menuOptions.width = width();
    QFuture<std::optional<SeriesChoiceResult>> shown;
    try {
        shown = showSeriesChoiceMenu(this, seriesAnchorRect(this), options, value_, menuOptions);
    } catch (...) {
        setOpen(false);
        throw;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> closed = promise->future();
    // The field may be deleted while its menu shows, so the callback holds a guarded pointer and
    // never uses this.
    QPointer<SeriesSelect> guard(this);
    engine::whenDone(shown, [guard, promise](QFuture<std::optional<SeriesChoiceResult>> done) {
        std::exception_ptr failure;
        if (guard) {
            try {
                // A dismissed menu gives an empty optional and leaves the callback uncalled. The
                // callback runs while the field still counts as open, so a call to choose() from
                // within it does nothing.
                if (!done.isCanceled() && done.resultCount() > 0 && done.result() && guard->onChanged_)
                    guard->onChanged_(done.result()->value);
            } catch (...) {
                // Kept for later, so that the field is closed before the failure is passed on
                // through the returned future.
                failure = std::current_exception();
            }
        }
        // Afterwards the field is closed again, also when the answer failed.
        if (guard)
            guard->setOpen(false);
        if (failure)
            promise->setException(failure);
        // Runs in each case, also when the field is gone, so that whoever waits on the future is
        // released.
        promise->finish();
    });
    return closed;
}

void SeriesSelect::setOpen(bool open) {
    if (open_ == open)
        return;
    open_ = open;
    // Looked up by the object name that rebuildContent() gives it, so the two names must stay the
    // same.
    if (auto* chevron = findChild<SeriesGlyph*>(QStringLiteral("series-select-chevron")))
        chevron->setName(chevronName());
    update();
    if (QAccessible::isActive()) {
        // These flags say which states changed, not their new values. Assistive technology reads
        // those from SelectAccessible::state(), so open_ has to be updated first.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT openChanged(open);
}

void SeriesSelect::rebuildContent() {
    const Theme theme = SeriesTheme::of(this);
    // Remembered so that the show event can tell whether the content was built for another colour
    // scheme.
    builtScheme_ = theme.colorScheme;
    const ColorScheme& scheme = theme.colorScheme;
    const bool enabled = isFieldEnabled();
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    // The resting look sets the padding; focus changes only the painted border.
    const FieldLook look = fieldLook(theme, enabled, false);

    // A widget takes no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive, hence the separate delete of the content.
    delete layout();
    if (content_)
        delete content_;
    auto* content = new QWidget(this);
    // Presses on the label or chevron go to the field itself, whose recognizer handles the tap.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->setObjectName(QStringLiteral("series-select-content"));
    content_ = content;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The shown item takes the field's text style.
    auto* holder = new QWidget(content);
    seriesSetTextLook(holder, kTextSize, holder->font().weight(), enabled ? scheme.onSurface : scheme.onSurfaceVariant);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    const int index = selectedIndex();
    const SeriesView shown = index < 0 ? SeriesView::text(QString::fromUtf8(kNoSelection)) : items_.at(index).child;
    // If no view is built the holder stays empty, but its stretch still keeps the chevron at the
    // far end.
    if (QWidget* view = shown.build(holder)) {
        holderLayout->addWidget(view, 1, Qt::AlignVCenter);
    }
    row->addWidget(holder, 1);
    row->addSpacing(kChevronGap);
    auto* chevron = new SeriesGlyph(chevronName(), kChevronSize, scheme.onSurfaceVariant, content);
    chevron->setObjectName(QStringLiteral("series-select-chevron"));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    content->setMinimumHeight(kMinContentHeight);

    auto* outer = new QHBoxLayout(this);
    // The border is painted inside the widget, so its width is added to the padding. With an
    // outline of width 1 and the default padding, top and bottom become 17; with a bare underline
    // only the bottom grows, from 12 to 13.
    const double borderInset = look.outline ? look.outline->width : 0;
    outer->setContentsMargins(qRound(look.padding.left() + borderInset), qRound(look.padding.top() + borderInset),
                              qRound(look.padding.right() + borderInset),
                              qRound(look.padding.bottom() + std::max(borderInset, look.outline ? 0.0 : look.lineWidth)));
    outer->addWidget(content);
    // A child added to a parent that is already visible starts hidden, so this makes rebuilt
    // content appear at once.
    content->show();
    updateGeometry();
    update();
}

QSize SeriesSelect::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(160, 48);
}

QSize SeriesSelect::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(48, 48);
}

void SeriesSelect::paintEvent(QPaintEvent*) {
    const Theme theme = SeriesTheme::of(this);
    const bool enabled = isFieldEnabled();
    // An open field keeps the focused look even if the keyboard focus has left it.
    const FieldLook look = fieldLook(theme, enabled, focused_ || open_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (look.outline) {
        const double w = look.outline->width;
        // The pen is centred on the path, so half its width is taken off each side: a border of 2
        // is drawn 1 pixel in and covers 0 to 2 without being cut at the edge.
        const QRectF edge = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        QPainterPath path;
        path.addRoundedRect(edge, look.outline->radius, look.outline->radius);
        if (look.fill)
            painter.fillPath(path, QColor::fromRgba(*look.fill));
        painter.setPen(QPen(QColor::fromRgba(look.outline->color), w));
        painter.drawPath(path);
    } else {
        if (look.fill) {
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            painter.fillPath(path, QColor::fromRgba(*look.fill));
        }
        // The line lies over the bottom of the fill: in a field 48 high, a width of 2 covers 46 to
        // 48.
        painter.fillRect(QRectF(0, box.height() - look.lineWidth, box.width(), look.lineWidth),
                         QColor::fromRgba(look.lineColor));
    }
    // Drawn last, so the tint covers fill and border, yet stays under the label and chevron, which
    // are child widgets.
    if (enabled && underMouse()) {
        QPainterPath tapArea;
        tapArea.addRoundedRect(box, kTapRadius, kTapRadius);
        painter.fillPath(tapArea, QColor::fromRgba(withOpacity(theme.colorScheme.onSurface, 0.08)));
    }
}

void SeriesSelect::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focused_ = true;
    update();
}

void SeriesSelect::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focused_ = false;
    update();
}

void SeriesSelect::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        // An enabled field consumes the key even while open, when choose() does nothing; a
        // disabled one leaves it to the base class.
        if (isFieldEnabled()) {
            choose();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool SeriesSelect::event(QEvent* event) {
    switch (event->type()) {
    // The rebuild is queued, so the child widgets aren't replaced while the event is still being
    // handled; Qt drops the call if the field is destroyed first.
    case QEvent::Show:
        // Shown where it is placed: the theme in force there gives the content its look.
        if (Theme::of(this).colorScheme != builtScheme_)
            QMetaObject::invokeMethod(this, [this] { rebuildContent(); }, Qt::QueuedConnection);
        break;
    case QEvent::HoverEnter:
    // The tint depends on underMouse(), so entering and leaving both need a repaint.
    case QEvent::HoverLeave:
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        // Changes that arrive before the first build need no rebuild, as the constructor is still
        // to make the content.
        if (content_)
            QMetaObject::invokeMethod(this, [this] { rebuildContent(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

}  // namespace series
