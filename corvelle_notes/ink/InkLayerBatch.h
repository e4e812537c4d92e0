#pragma once

#include "model/Ink.h"
#include "model/NoteLayer.h"

#include <QList>
#include <memory>
#include <variant>

namespace notes {

// A run of strokes, in paint order, that can share one layer. Never empty.
struct InkLayerBatch {
    QList<InkPtr> inks;

    // A hash over the strokes in order, of each one's identity and geometry revision.
    quint64 paintRevision() const;
};

// One element of a cut paint order: a batch of strokes, or one item standing alone.
using InkLayerElement = std::variant<InkLayerBatch, std::shared_ptr<NoteLayer>>;

// Cuts the paint order into runs of at most 32 strokes (a run that reaches 32 on an
// "outline:" stroke goes on until the outline group ends). Page objects, cover strokes
// and the live stroke (unless it is an "outline:" stroke) stand alone; a run also ends
// where blending with the paper changes, where "outline:" strokes begin or end, and
// between "outline:" strokes of different pattern or colour.
QList<InkLayerElement> batchInkLayers(const QList<std::shared_ptr<NoteLayer>>& items,
                                      const InkPtr& live = nullptr);

}  // namespace notes
