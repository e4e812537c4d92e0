#pragma once

// Small observable values of the editor state: views connect to changed() and repaint.

#include "shell/ObservableText.h"

#include <QObject>
#include <QRectF>
#include <QTransform>

namespace notes {

// A counter whose every bump asks its listeners to repaint (the live layers, the aids).
class RepaintCounter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int value() const { return value_; }
    void bump() {
        ++value_;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    int value_ = 0;
};

// The signal of an observable value (a class of its own: signals need a non-template class).
class ObservableSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// A value whose changes its listeners follow; setValue sends changed() when it differs.
template <typename T>
class ObservableValue : public ObservableSignal {
public:
    using ObservableSignal::ObservableSignal;
    const T& value() const { return value_; }
    void setValue(const T& value) {
        if (value == value_)
            return;
        value_ = value;
        Q_EMIT changed();
    }

private:
    T value_{};
};

// The view matrix of the canvas (its 2D part), identity at first.
using ObservableTransform = ObservableValue<QTransform>;
// A rectangle (the visible region of the page in page units), the zero rectangle at first.
using ObservableRect = ObservableValue<QRectF>;

}  // namespace notes
