/*
 * Paints a sigma-30 backdrop as the widget's own content; Qt paints child widgets after their
 * parent, so the child appears over the blur. Child handling is left to the shared surfaceChild()
 * and setSurfaceChild() helpers, and no child pointer is kept here.
 */
#include "design/NotesGlassBackdrop.h"

#include "design/GlassForeground.h"

#include "corvelle_ui/glass/SeriesBackdrop.h"

#include <QPainter>

namespace notes {

NotesGlassBackdrop::NotesGlassBackdrop(QWidget* child, QWidget* parent)
    : QWidget(parent), backdrop_(new series::SeriesBackdrop(this, kSigma)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSurfaceChild(this, child);
}

NotesGlassBackdrop::~NotesGlassBackdrop() = default;

QWidget* NotesGlassBackdrop::child() const { return surfaceChild(this); }
void NotesGlassBackdrop::setChild(QWidget* child) { setSurfaceChild(this, child); }

void NotesGlassBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    backdrop_->paint(painter);
}

}  // namespace notes
