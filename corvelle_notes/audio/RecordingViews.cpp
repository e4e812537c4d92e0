#include "audio/RecordingViews.h"

#include <QLabel>

namespace notes {

QLabel* recordingLabel(const QString& text, int pixelSize, QWidget* parent, int weight) {
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    made->setFont(font);
    made->setWordWrap(true);
    return made;
}

}  // namespace notes
