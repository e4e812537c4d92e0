#pragma once

// A tile of the editor's tool menus (the insert tools, the drafting aids): a rounded
// surface that brightens under the pointer and while pressed, with a ring while it has
// the keyboard focus. Subclasses draw their content over paintSurface's result.

#include <QAbstractButton>

class QPainter;

namespace notes {

class MenuTile : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The surface, the border and the focus ring, on a painter set up with antialiasing.
    void paintSurface(QPainter& painter);
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace notes
