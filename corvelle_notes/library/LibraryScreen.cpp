/*
 * Ties the library's state object to a widget's lifetime: construction starts the state,
 * destruction disposes it before freeing it, and painting only fills the background behind the
 * child views.
 */
#include "library/LibraryScreen.h"

#include "corvelle_ui/context/SeriesTheme.h"

#include <QPaintEvent>
#include <QPainter>

namespace notes {

LibraryScreen::LibraryScreen(QWidget* parent) : LibraryScreen(LibraryScreenOptions(), parent) {}

LibraryScreen::LibraryScreen(LibraryScreenOptions options, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<LibraryScreenState>(this, std::move(options))) {
    setObjectName(QStringLiteral("library-screen"));
    // Opaque means Qt no longer clears the area first, so paintEvent has to fill the whole exposed
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    state_->initState();
}

LibraryScreen::~LibraryScreen() {
    state_->dispose();
    // The state's children (its timers and controllers) go with it, before the widgets.
    state_.reset();
}

void LibraryScreen::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const series::Theme theme = series::SeriesTheme::of(this);
    painter.fillRect(event->rect(), QColor::fromRgba(theme.scaffoldBackground.value_or(theme.colorScheme.surface)));
}

}  // namespace notes
