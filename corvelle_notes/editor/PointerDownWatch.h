#pragma once

// Calls back for every pointer (mouse button, touch, stylus) that goes down on a widget
// or inside it, while the watch lives. It only watches: the events go on unchanged.

#include <QObject>

#include <functional>

class QWidget;

namespace notes {

class PointerDownWatch : public QObject {
public:
    // A child of `area`: it ends with the area at the latest.
    PointerDownWatch(QWidget* area, std::function<void()> onDown);
    ~PointerDownWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* area_;
    std::function<void()> onDown_;
};

}  // namespace notes
