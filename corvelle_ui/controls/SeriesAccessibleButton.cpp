/*
 * Presents a composite widget to assistive technology as a single button without children.
 * Attaching stores two callbacks in a child object of the widget and sets a marker property, by
 * which the accessibility factory recognises the widget. The interface looks the callbacks up
 * again on each query, so attaching anew also changes an interface that already exists.
 */
#include "corvelle_ui/controls/SeriesAccessibleButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace series {

namespace {

// Used both as the marker property that the factory reads and as the object name by which
// behaviourOf() finds the callbacks.
constexpr const char* kProperty = "seriesAccessibleButton";

// Per-widget behaviour, kept as a child object of the widget.
class ButtonBehaviour : public QObject {
public:
    ButtonBehaviour(QWidget* widget, std::function<bool()> enabled, std::function<void()> press)
        : QObject(widget), enabled(std::move(enabled)), press(std::move(press)) {
        setObjectName(QString::fromLatin1(kProperty));
    }
    std::function<bool()> enabled;
    std::function<void()> press;
};

ButtonBehaviour* behaviourOf(const QWidget* widget) {
    return widget ? widget->findChild<ButtonBehaviour*>(QString::fromLatin1(kProperty), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // Without an accessible name the tooltip names the button.
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        if (t == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const ButtonBehaviour* behaviour = behaviourOf(widget());
        // The callback alone decides, replacing what the base class worked out from the widget. A
        // missing behaviour or an empty `enabled` counts as disabled.
        s.disabled = !(behaviour && behaviour->enabled && behaviour->enabled());
        s.focusable = false;
        // A switch: checkable, checked by its on state.
        if (const QVariant on = widget()->property(SeriesAccessibleButton::checkedProperty); on.isValid()) {
            s.checkable = true;
            s.checked = on.toBool();
        }
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override {
        return state().disabled ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        ButtonBehaviour* behaviour = behaviourOf(widget());
        // Asks `enabled` again at the moment of the press, since the answer may have changed after
        // a client read the action names.
        if (name == pressAction() && behaviour && behaviour->enabled && behaviour->enabled() && behaviour->press)
            behaviour->press();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kProperty).toBool())
        return new AccessibleButton(widget);
    // Null lets Qt go on to other factories for this object.
    return nullptr;
}

}  // namespace

void SeriesAccessibleButton::attach(QWidget* widget, std::function<bool()> enabled, std::function<void()> press) {
    // The static initialiser runs once per process, so attaching many widgets registers one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
    if (!widget)
        return;
    // The old behaviour goes first, so that the lookup by name finds just the new callbacks.
    // Deleting null on the first attach does nothing.
    delete behaviourOf(widget);
    new ButtonBehaviour(widget, std::move(enabled), std::move(press));
    widget->setProperty(kProperty, true);
}

bool SeriesAccessibleButton::isAttached(const QWidget* widget) {
    return widget && widget->property(kProperty).toBool() && behaviourOf(widget);
}

}  // namespace series
