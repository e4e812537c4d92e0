/*
 * Reads pen recordings from text files and replays each through the stroke filter and the pen-up
 * steps, keeping what each stage produced so tests can check them separately. A recording goes
 * from loadRecording to replay, where the filtered points, their times, pressures and source
 * indices are collected in parallel lists. A working stroke is then trimmed and perhaps closed,
 * while those lists stay as the filter left them. Problems are reported as non-fatal test
 * failures, so reading and replaying carry on after one.
 */
#include "StrokeReplay.h"

#include "ink/LiveStrokeFilter.h"
#include "ink/StrokeEnd.h"
#include "model/Ink.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

namespace ink_testing {

using notes::PenTime;

Replayed replay(const Recording& recording) {
    Replayed out;
    if (recording.samples.empty())
        return out;
    notes::LiveStrokeFilter filter(recording.lag, recording.releaseDelay);
    const double scale = recording.screenScale;

    // Looks a sample up by exact time stamp. Samples sharing a stamp all map to the first of them,
    // and a stamp found nowhere gives -1.
    auto sourceOf = [&](PenTime time) {
        for (size_t i = 0; i < recording.samples.size(); ++i)
            if (recording.samples[i].time == time)
                return int(i);
        return -1;
    };
    // The filter's side lists are read with the same index as the points just returned, so this
    // must run before the next call on the filter.
    auto take = [&](std::span<const QPointF> points) {
        for (size_t i = 0; i < points.size(); ++i) {
            out.filtered.append(points[i]);
            out.times.append(filter.times()[i]);
            out.widths.append(filter.widthPressures()[i]);
            out.contacts.append(filter.contactPressures()[i]);
            out.sources.append(sourceOf(filter.times()[i]));
        }
    };

    // Pen-down: the stroke starts with the down sample, which the filter returns as is.
    const RecordedSample& down = recording.samples.front();
    filter.reset();
    take(filter.add(down.position, down.time, down.contact, down.width));

    for (size_t i = 1; i < recording.samples.size(); ++i) {
        const RecordedSample& s = recording.samples[i];
        const QPointF fromLast = s.position - out.filtered.last();
        // The distance is measured from the last filtered point, not the last raw sample, so slow
        // movement adds up until it counts. At scale 2 a move of 0.02 gives 0.04 and is skipped,
        // while 0.03 gives 0.06 and passes. A NaN position compares false and so reaches the
        // filter.
        if (std::hypot(fromLast.x(), fromLast.y()) * scale < 0.05)
            continue;  // the editor ignores moves too small to see
        take(filter.add(s.position, s.time, s.contact, s.width, scale));
    }
    if (recording.finish)
        take(filter.finish());

    // Pen-up on the stroke record: the clean-up, the pressures cut to the points, and
    // the loop closing.
    notes::Ink stroke(out.filtered, 0xff000000u, 2.0,
                      {.penStyle = QStringLiteral("pen"), .smooth = true, .pressures = out.widths});
    notes::stabilizeStrokeEnd(stroke.points, out.times, recording.penUp, out.contacts, scale);
    // The clean-up is not handed the pressures, so they are cut here to stay one per point.
    stroke.pressures.setLength(stroke.points.size());
    // Taken before loop closing, which can change the number of points.
    out.stableLength = stroke.points.size();
    // The length computed from the untouched lists must agree with what the clean-up really left.
    EXPECT_EQ(out.stableLength,
              notes::stableStrokeLength(out.filtered, out.times, recording.penUp, out.contacts, scale));
    if (recording.closeLoop) {
        // The closure has to be looked up first: its indices refer to the points as they are
        // before closing rewrites them.
        out.closure = notes::findLoopClosure(stroke.points.items(), scale);
        const bool closed = notes::closeHandwrittenLoop(stroke, scale);
        EXPECT_EQ(closed, out.closure.has_value());
    }
    out.points = stroke.points.items();
    out.pressures = stroke.pressures.items();
    return out;
}

namespace {

double number(const QString& text, bool* ok) {
    const QString t = text.trimmed().toLower();
    if (t == u"nan") {
        *ok = true;
        return std::nan("");
    }
    if (t == u"inf" || t == u"-inf") {
        *ok = true;
        return t.startsWith(u'-') ? -INFINITY : INFINITY;
    }
    return t.toDouble(ok);
}

}  // namespace

QList<int> indexRanges(const QString& text) {
    QList<int> indices;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        const int first = ends[0].toInt();
        const int last = ends.size() > 1 ? ends[1].toInt() : first;
        // A single number has last equal to first and adds itself; a range whose end is below its
        // start adds nothing.
        for (int i = first; i <= last; ++i)
            indices.append(i);
    }
    return indices;
}

Recording loadRecording(const QString& path) {
    Recording recording;
    recording.name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return recording;
    }
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        // Keeps only the text before the first #, so a comment may also follow data on the same
        // line.
        const QString line = in.readLine().section(u'#', 0, 0).trimmed();
        // Counted before blank lines are skipped, so reported numbers match the file.
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        bool ok = true;
        const QString key = f[0];
        auto yes = [&](const QString& v) { return v == u"yes"; };
        if (key == u"lag" && f.size() == 2) {
            recording.lag = number(f[1], &ok);
        } else if (key == u"release" && f.size() == 2) {
            recording.releaseDelay = std::chrono::milliseconds(f[1].toInt(&ok));
        } else if (key == u"scale" && f.size() == 2) {
            recording.screenScale = number(f[1], &ok);
        } else if (key == u"finish" && f.size() == 2) {
            recording.finish = yes(f[1]);
        } else if (key == u"loop" && f.size() == 2) {
            recording.closeLoop = yes(f[1]);
        } else if (key == u"s" && f.size() == 6) {
            RecordedSample s;
            // Each conversion overwrites its flag, so every field needs its own; a shared one
            // would reflect a single field.
            bool okX = false, okY = false, okT = false, okC = false, okW = false;
            s.position = QPointF(number(f[1], &okX), number(f[2], &okY));
            s.time = PenTime(f[3].toLongLong(&okT));
            s.contact = number(f[4], &okC);
            s.width = number(f[5], &okW);
            ok = okX && okY && okT && okC && okW;
            recording.samples.push_back(s);
        } else if (key == u"up" && f.size() == 2) {
            recording.penUp = PenTime(f[1].toLongLong(&ok));
        } else if (key == u"expect" && f.size() >= 3 && f[1] == u"filtered") {
            // The ranges were split at spaces with the rest of the line, so they are joined again:
            // "expect filtered 0-3 5" passes on "0-3 5".
            recording.expectFiltered = indexRanges(f.mid(2).join(u' '));
        } else if (key == u"expect" && f.size() >= 3 && f[1] == u"kept") {
            recording.expectKept = indexRanges(f.mid(2).join(u' '));
        } else if (key == u"expect" && f.size() == 3 && f[1] == u"loop") {
            recording.expectClosed = f[2] == u"closed";
            ok = f[2] == u"closed" || f[2] == u"open";
        } else {
            // Reached by unknown keys and also by known keys with the wrong number of fields.
            ok = false;
        }
        if (!ok)
            ADD_FAILURE() << recording.name.toStdString() << ":" << lineNumber << ": cannot read \""
                          << line.toStdString() << "\"";
    }
    return recording;
}

QStringList recordingFiles() {
    const QDir dir(QStringLiteral(QV_TEST_DATA_DIR));
    QStringList files;
    // Sorted by name for a stable test order, and joined to the folder so that loadRecording can
    // open the results directly.
    for (const QString& name : dir.entryList({QStringLiteral("*.rec")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

}  // namespace ink_testing
