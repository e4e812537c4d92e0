#include "library/LibraryScreen.h"

#include "corvelle_ui/context/SeriesTheme.h"

#include <QPaintEvent>
#include <QPainter>

namespace notes {

LibraryScreen::LibraryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("library-screen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LibraryScreen::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const series::Theme theme = series::SeriesTheme::of(this);
    painter.fillRect(event->rect(), QColor::fromRgba(theme.scaffoldBackground.value_or(theme.colorScheme.surface)));
}

}  // namespace notes
