#pragma once

#include <QColor>
#include <QWidget>

namespace notes {

// The application's root view. Until the shell builds its screens on it, it is the
// application's empty background.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent = nullptr);

    static QColor backgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace notes
