#pragma once

// Keeps the focused text input usable with an on-screen keyboard on a phone-sized window
// (shortest side below 600): a press outside the focused field takes its focus away (the
// keyboard closes), and a focused field inside a scroll area is scrolled into view when
// the focus or the window's size changes. On wider windows the child is passed through.

#include "shell/ChildWrapper.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace notes {

class MobileKeyboardBehavior : public ChildWrapper {
    Q_OBJECT
public:
    static constexpr int kPhoneShortestSide = 600;

    explicit MobileKeyboardBehavior(QWidget* child, QWidget* parent = nullptr) : ChildWrapper(child, parent) {
        qApp->installEventFilter(this);
        focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this] { reveal(); });
    }
    // The focus moves while the base class deletes the child: by then this object is gone
    // as a MobileKeyboardBehavior, so it stops listening first.
    ~MobileKeyboardBehavior() override {
        disconnect(focusConnection_);
        qApp->removeEventFilter(this);
    }

    bool phoneLayout() const {
        const QWidget* top = window();
        return top && std::min(top->width(), top->height()) < kPhoneShortestSide;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && phoneLayout()) {
            QWidget* focused = QApplication::focusWidget();
            auto* target = qobject_cast<QWidget*>(watched);
            if (focused && target && isTextField(focused) && isAncestorOf(focused) && target->window() == window() &&
                target != focused && !focused->isAncestorOf(target))
                focused->clearFocus();
        }
        return ChildWrapper::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override {
        ChildWrapper::resizeEvent(event);
        reveal();
    }

private:
    QMetaObject::Connection focusConnection_;
    static bool isTextField(const QWidget* widget) {
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
               qobject_cast<const QPlainTextEdit*>(widget);
    }

    // After the frame: the focused field's scroll area shows it, moving only as far as needed.
    void reveal() {
        QPointer<MobileKeyboardBehavior> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->phoneLayout())
                return;
            QWidget* focused = QApplication::focusWidget();
            if (!focused || !self->isAncestorOf(focused))
                return;
            for (QWidget* up = focused->parentWidget(); up; up = up->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(up); scroll && scroll->widget() &&
                                                                     scroll->widget()->isAncestorOf(focused)) {
                    // The whole field, not only its caret (which is all ensureWidgetVisible
                    // shows of a line edit).
                    const QRect field(focused->mapTo(scroll->widget(), QPoint()), focused->size());
                    scroll->ensureVisible(field.center().x(), field.center().y(), field.width() / 2 + 1,
                                          field.height() / 2 + 1);
                    return;
                }
            }
        });
    }
};

}  // namespace notes
