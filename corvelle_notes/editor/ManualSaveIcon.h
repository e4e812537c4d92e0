#pragma once

// The save button's 28 x 28 icon: a 21 x 21 spinner (stroke 2) turning at its centre while
// the notebook is being saved, else the save icon. Drawn in the icon colour of the theme
// (the button tints it). The check badge that confirms a manual save is the button's own
// child, since it lies partly outside this box.

#include <QWidget>

class QTimer;

namespace notes {

class ManualSaveIcon : public QWidget {
    Q_OBJECT
public:
    explicit ManualSaveIcon(bool saving, QWidget* parent = nullptr);

    bool saving() const { return saving_; }
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool saving_;
    double turn_ = 0;
    QTimer* timer_ = nullptr;
};

}  // namespace notes
