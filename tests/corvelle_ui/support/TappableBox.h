#pragma once

#include <QWidget>

namespace testing_support {

// A solid red box that counts the taps it takes through the kit's pointer stream.
class TappableBox : public QWidget {
public:
    TappableBox();
    int taps = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace testing_support
