#pragma once

// The library home screen: the view over the notebook catalogue. The screen owns its
// state (LibraryScreenState), which starts when the screen is made and ends when it is
// destroyed; the state lays the screen's view out on every rebuild.

#include "library/LibraryScreenState.h"

#include <QWidget>

#include <memory>

namespace notes {

class LibraryScreen : public QWidget {
    Q_OBJECT
public:
    explicit LibraryScreen(QWidget* parent = nullptr);
    explicit LibraryScreen(LibraryScreenOptions options, QWidget* parent = nullptr);
    ~LibraryScreen() override;

    LibraryScreenState& state() const { return *state_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<LibraryScreenState> state_;
};

}  // namespace notes
