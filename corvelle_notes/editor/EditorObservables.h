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

// The view matrix of the canvas (its 2D part), identity at first.
class ObservableTransform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QTransform& value() const { return value_; }
    void setValue(const QTransform& value) {
        if (value == value_)
            return;
        value_ = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QTransform value_;
};

// A rectangle (the visible region of the page in page units), the zero rectangle at first.
class ObservableRect : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QRectF& value() const { return value_; }
    void setValue(const QRectF& value) {
        if (value == value_)
            return;
        value_ = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QRectF value_;
};

}  // namespace notes
