#pragma once

// What the recordings panel and the recording detail share.

#include <QFont>
#include <QRgb>
#include <QString>
#include <QWidget>

class QImage;
class QLabel;
class QVariantAnimation;

namespace notes {

// A word-wrapped label of the recording screens at a pixel size and weight.
QLabel* recordingLabel(const QString& text, int pixelSize, QWidget* parent, int weight = QFont::Normal);

// The marks drawn on the recording screens' buttons, in a colour at a pixel ratio, as
// the kit's action buttons take their leading icons: "record" (a dot), "stop" (a
// rounded square), "subtitles", "copy", "regenerate", "play", "pause", "more" (a
// downward chevron).
QImage recordingGlyph(const QString& name, double size, QRgb color, qreal devicePixelRatio);

// The busy indicator of the recording screens: a thin bar with a segment sliding along
// it (`Bar`), or a spinning arc (`Spinner`), in the theme's primary colour. It runs only
// while shown.
class RecordingProgress : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bar, Spinner };
    explicit RecordingProgress(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Kind kind_;
    QVariantAnimation* phase_ = nullptr;
};

}  // namespace notes
