#pragma once

// The library home screen. For now an empty page in the theme's surface colour, which
// the launch screen shows after its icon.

#include <QWidget>

namespace notes {

class LibraryScreen : public QWidget {
    Q_OBJECT
public:
    explicit LibraryScreen(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace notes
