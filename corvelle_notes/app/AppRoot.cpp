#include "app/AppRoot.h"

#include <QPainter>

namespace notes {

AppRoot::AppRoot(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The light theme's page background (the scheme's surface).
QColor AppRoot::backgroundColor() { return QColor::fromRgba(0xFFFFFFFFu); }

void AppRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

}  // namespace notes
