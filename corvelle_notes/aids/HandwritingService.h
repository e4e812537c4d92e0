#pragma once

// Handwriting recognition through the platform's recogniser on the channel
// "corvelle.notes/handwriting", and the sizing of a recognised text as a text box that
// covers the strokes it replaces.

#include "model/Ink.h"
#include "model/NoteText.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace notes {

inline constexpr const char* kHandwritingChannel = "corvelle.notes/handwriting";

// A recognition is refused above these.
inline constexpr int kHandwritingMaxStrokes = 3000;
inline constexpr int kHandwritingMaxPoints = 100000;
inline constexpr int kRecognizeTimeoutMs = 45'000;
inline constexpr int kDownloadTimeoutMs = 180'000;

// The conversion fonts, in the order every list shows them: key (a font family name)
// and the label shown in that font.
struct HandwritingFont {
    QString key;
    QString label;
};
const QList<HandwritingFont>& handwritingFonts();
inline const QString kDefaultHandwritingFont = QStringLiteral("KleeOne");
// The family a font key is drawn with (the key names the bundled font).
QString handwritingFontFamily(const QString& key);

// What the review card returns: the text as typed and the chosen font key.
struct HandwritingResult {
    QString text;
    QString font;
};

// The client of the recogniser. Keeps nothing; make one where needed.
class HandwritingService {
public:
    // Whether the device has a recogniser; a missing plug-in or any failure is false.
    QFuture<bool> available() const;
    // Whether the recogniser's Japanese model is there; fails when the channel fails.
    QFuture<bool> ready() const;
    // Asks the recogniser to fetch its model; fails when the channel fails or after 180 s.
    QFuture<void> download() const;
    // The text of the strokes ("" for nothing read). Refuses with a StateError
    // "範囲を小さくして再試行してください" (no stroke, too many strokes or points) or
    // "筆跡がありません" (no point); fails when the channel fails or after 45 s.
    QFuture<QString> recognize(const QList<InkPtr>& strokes) const;
};

// The recogniser's picture of the strokes and its stroke list, as "recognize" sends them.
struct RecognizerInput {
    QImage image;        // white, black strokes, at most 2 pixels a unit and 2200 on a side
    QRectF bounds;       // the strokes' bounds with the margin, page units
    double scale = 1;    // pixels per page unit
    QList<QList<QPointF>> strokes;  // relative to bounds' top-left, unscaled
};
RecognizerInput recognizerInput(const QList<InkPtr>& strokes);
// The width a stroke is drawn with in that picture, in page units.
double recognizerStrokeWidth(double width);

// The bounds of every point of the strokes, never thinner than one unit; (0, 0, 1, 1)
// without points.
QRectF inkBounds(const QList<InkPtr>& strokes);

// A text box whose visible glyphs cover `rect`; falls back to fittedHandwriting for a
// text without visible glyphs or too tall to measure.
QFuture<NoteTextPtr> measuredHandwriting(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                                         const QString& layerId, qint64 z);
NoteTextPtr measuredHandwritingNow(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                                   const QString& layerId, qint64 z);
// A text box sized by its layout alone.
NoteTextPtr fittedHandwriting(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                              const QString& layerId, qint64 z);

}  // namespace notes
