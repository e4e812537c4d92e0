#pragma once

// The five reactions a chat message can carry, in menu order, and their pictures, drawn
// here: a heart, a thumb up, a laughing face, a surprised face and a flame.

#include <QRectF>
#include <QStringList>

class QPainter;

namespace notes {

const QStringList& coachReactionNames();
bool isCoachReaction(const QString& name);
// Draws the reaction's picture into the square centred in `box`; nothing for an unknown name.
void paintCoachReaction(QPainter& painter, const QRectF& box, const QString& name);

}  // namespace notes
