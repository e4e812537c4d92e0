#pragma once

// What the recordings panel and the recording detail share.

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace notes {

// A word-wrapped label of the recording screens at a pixel size and weight.
QLabel* recordingLabel(const QString& text, int pixelSize, QWidget* parent, int weight = QFont::Normal);

}  // namespace notes
