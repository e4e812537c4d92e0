#pragma once

#include "ink/HandwrittenLoop.h"
#include "ink/PenTime.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ink_testing {

// One recorded pen sample: page position, time stamp, contact and width pressure.
struct RecordedSample {
    QPointF position;
    notes::PenTime time{};
    double contact = 1.0;
    double width = 1.0;
};

// A recorded stroke with the settings it is replayed under, as the editor or the
// whiteboard would run it.
struct Recording {
    QString name;
    double lag = 0.15;
    notes::PenTime releaseDelay = std::chrono::milliseconds(60);
    double screenScale = 1.0;
    bool finish = true;     // the editor flushes the filter at pen-up; the whiteboard does not
    bool closeLoop = true;  // the pen tool closes loops
    std::vector<RecordedSample> samples;
    notes::PenTime penUp{};

    // Expectations written in the recording, for the file-driven tests.
    std::optional<QList<int>> expectFiltered;  // samples the filter lets through
    std::optional<QList<int>> expectKept;      // samples left after the lift-off clean-up
    std::optional<bool> expectClosed;
};

// A stroke after the pen-up steps, with where each stage left it.
struct Replayed {
    // After the filter (and finish): the points with their parallel lists.
    QList<QPointF> filtered;
    QList<notes::PenTime> times;
    QList<double> contacts;
    QList<double> widths;
    // The recorded sample each filtered point came from (by its time stamp).
    QList<int> sources;
    // After the lift-off clean-up: how many points stayed.
    qsizetype stableLength = 0;
    // After loop closing: the stored points and pressures.
    std::optional<notes::LoopClosure> closure;
    QList<QPointF> points;
    QList<double> pressures;

    QList<int> keptSources() const { return sources.first(stableLength); }
};

// Runs the samples through a fresh filter as the editor does: reset, the down sample,
// every move (with the screen scale), finish, the lift-off clean-up, the pressure cut
// and, when asked, loop closing.
Replayed replay(const Recording& recording);

// Reads a recording:
//   # comment
//   lag 0.15 | release 60 (ms) | scale 1 | finish yes|no | loop yes|no
//   s <x> <y> <time us> <contact> <width>      (one per sample; "nan" and "inf" allowed)
//   up <time us>
//   expect filtered <index or a-b range>...  (the samples the filter lets through)
//   expect kept <index or a-b range>...      (those left after the lift-off clean-up)
//   expect loop closed|open
// Fails the current test on a malformed line.
Recording loadRecording(const QString& path);

// The names of the recordings in the test data folder.
QStringList recordingFiles();

// Index ranges written compactly: "0-3 5" is 0, 1, 2, 3, 5.
QList<int> indexRanges(const QString& text);

}  // namespace ink_testing
