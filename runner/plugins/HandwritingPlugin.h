#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

namespace engine {
class PluginRegistrar;
}

namespace quillvane {

// The native side of "corvelle.notes/handwriting" over zinnia with the Japanese model of
// the tegaki-zinnia-japanese package.
//
// "available" and "ready" answer whether the model opens (it is opened once, on demand);
// "download" fetches nothing (the model comes with the system package) and answers the
// same. "recognize" takes {"strokes": [[[x, y], ...], ...]} and answers one text: the
// lines top to bottom joined by "\n", "" when nothing could be read. Everything but the
// argument check runs on one worker thread.
namespace handwriting {

inline constexpr const char* kChannel = "corvelle.notes/handwriting";
inline constexpr const char* kModelPath = "/usr/share/tegaki/models/zinnia/handwriting-ja.model";

// What a map may hold; more is refused before any work.
inline constexpr int kMaxStrokes = 3000;
inline constexpr int kMaxPoints = 100000;
// A character whose best candidate scores under this is no writing: the answer is "".
inline constexpr double kMinimumScore = -0.35;
// A stroke turning more than this (radians, summed) is a drawing, not a character.
inline constexpr double kMaximumTurning = 4.0 * 3.14159265358979;

using Stroke = QList<QPointF>;

// Strokes that overlap one another in x within one line.
struct Group {
    QList<int> strokes;  // indices into the map's strokes, ascending
    QRectF box;
};

// Strokes that overlap one another vertically; groups left to right.
struct Line {
    QList<Group> groups;
    QRectF box;
};

// The bounding box of a stroke (a stroke of one point is a box of no size).
QRectF strokeBox(const Stroke& stroke);
// Strokes with points, grouped into lines by vertical overlap (top to bottom), and each
// line into groups by horizontal overlap (left to right). Strokes without points are left out.
QList<Line> groupStrokes(const QList<Stroke>& strokes);
// The sum of the turns of a stroke's path, in radians.
double strokeTurning(const Stroke& stroke);

// The recogniser; not thread-safe: the plug-in uses it on its one worker.
class Recognizer {
public:
    explicit Recognizer(QString modelPath);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Opens the model the first time; later calls answer the first outcome.
    bool open();
    // The text of the strokes (already checked against the limits), "" for nothing read.
    QString recognize(const QList<Stroke>& strokes);

private:
    struct Model;
    QString modelPath_;
    bool tried_ = false;
    std::unique_ptr<Model> model_;
};

// Reads a "recognize" argument; false with a reason when it is malformed, holds a
// non-finite number or exceeds the limits.
bool readStrokes(const class QCborValue& arguments, QList<Stroke>* strokes, QString* reason);

// Registers the channel with the model at `modelPath`.
void registerChannel(engine::PluginRegistrar* registrar, const QString& modelPath);

}  // namespace handwriting

}  // namespace quillvane
