#pragma once

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QList>
#include <QPointF>

namespace notes {

// Strokes and shapes written on a sticky note belong to it (their stickyId is the
// note's id) and move, turn, scale, copy and go with it. These operations keep that
// link; they change the page in place and run on the UI thread.

// Whether the page point lies on the sticky note's rotated box (edges included). False
// for an object that is no sticky note.
bool stickyContains(const NoteText& note, QPointF point);

// Attaches a new stroke to the topmost visible sticky note of its layer under its first
// point (paint order: layer index, then z). Leaves it as it is when there is none.
void attachStickyInk(const NotePage& page, Ink& stroke);

// A stroke that prepareStickyMove cut in two at the note's edge, replaced in the page's
// stroke list by `outside` (unattached, with an exclude clip of the note) followed by
// `inside` (attached, with a keep clip of the note).
struct StickyInkCut {
    InkPtr stroke;
    InkPtr outside;
    InkPtr inside;
};

// Before a sticky note is moved, resized, turned, duplicated or deleted: strokes of its
// layer above it (or attached to it without clips) are attached when their clipped paint
// bounds lie wholly on the note, detached when they no longer meet it, and cut in two
// when its edge crosses them; unlocked shapes above it are attached, or cut into a clip
// of the object and a new attached slice. Returns the cut strokes, last in the stroke
// list first; nothing for an object that is no sticky note or has no area.
QList<StickyInkCut> prepareStickyMove(NotePage& page, const NoteText& note);

// After a sticky note's box changed from `before` (a copy taken before the change) to
// `after`: carries the attached strokes (replaced by moved copies) and objects (changed
// in place) from the old box into the new one, scaling offsets from the centre with the
// box and turning them with it.
void transformStickyInk(NotePage& page, const NoteText& before, const NoteText& after);

}  // namespace notes
