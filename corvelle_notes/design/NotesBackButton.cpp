/*
 * Builds a chevron glass button whose press finds the route around the button at that moment and
 * asks the route's navigator to pop it, doing nothing when either is missing.
 */
#include "design/NotesBackButton.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"

namespace notes {

namespace {

GlassButtonOptions backOptions() {
    GlassButtonOptions options;
    options.label = QStringLiteral("戻る");
    options.glass = true;
    options.motion = true;
    options.size = NotesBackButton::kExtent;
    return options;
}

}  // namespace

NotesBackButton::NotesBackButton(QWidget* parent)
    : GlassButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded"), kGlyphSize), backOptions(), parent) {
    // The options are changed on a copy and set back whole; the handler needs this, which
    // backOptions() has no access to.
    Options options = this->options();
    options.onPressed = [this] { goBack(); };
    setOptions(options);
}

void NotesBackButton::goBack() {
    series::SeriesRoute* route = series::SeriesRoute::of(this);
    series::SeriesNavigator* navigator = route ? route->navigator() : nullptr;
    if (navigator)
        navigator->maybePopRoute(route);
}

}  // namespace notes
