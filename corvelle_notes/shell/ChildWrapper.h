#pragma once

// A view with one field, its child, which it shows filling its own rect. The wrappers
// that lie around the navigator and around the home page start from it.

#include <QPointer>
#include <QWidget>

namespace notes {

class ChildWrapper : public QWidget {
    Q_OBJECT
public:
    // Takes the child (may be null).
    explicit ChildWrapper(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> child_;
};

}  // namespace notes
