#pragma once

#include "app/NotesApp.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace notes {



// The widget the application puts into the engine's view. It paints the empty
// background until the start-up steps have run, then holds the root view NotesApp.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent = nullptr);

    static QColor backgroundColor();

    // Builds the root view (once) and shows it filling this widget.
    NotesApp* startApp();
    NotesApp* app() const { return app_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<NotesApp> app_;
};

}  // namespace notes
