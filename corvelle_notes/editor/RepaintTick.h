#pragma once

#include <QObject>

namespace notes {

// An observable tick: every call of tick() tells its listeners that what they show
// changed without a rebuild (a new sample of the stroke being written).
class RepaintTick : public QObject {
    Q_OBJECT
public:
    explicit RepaintTick(QObject* parent = nullptr) : QObject(parent) {}

    void tick() {
        ++count_;
        Q_EMIT changed();
    }
    qint64 count() const { return count_; }

Q_SIGNALS:
    void changed();

private:
    qint64 count_ = 0;
};

}  // namespace notes
