/*
 * Paints a plain opaque background and, once startApp has run, keeps the single NotesApp child
 * stretched over the whole widget.
 */
#include "app/AppRoot.h"

#include "app/NotesApp.h"

#include <QPaintEvent>
#include <QPainter>

namespace notes {

AppRoot::AppRoot(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing before a paint, so paintEvent must fill the exposed area completely.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The light theme's page background (the scheme's surface).
QColor AppRoot::backgroundColor() { return QColor::fromRgba(0xFFFFFFFFu); }

NotesApp* AppRoot::startApp() {
    if (!app_) {
        app_ = new NotesApp(this);
        app_->setGeometry(rect());
        app_->show();
    }
    return app_;
}

void AppRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (app_)
        app_->setGeometry(rect());
}

void AppRoot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor());
}

}  // namespace notes
