/*
 * Builds a whole notebook in memory from page, stroke and point counts and a seed, and can also
 * give it as JSON text for a library. generateNotebook uses one random stream and one id counter,
 * working through the pages in order, then the recordings, then the PDF bytes, so an added or
 * removed draw changes what is generated after it. generateStroke draws from that same stream.
 * generateLibraryNotebook takes the same path with the index as seed, then puts an id of its own
 * into the JSON.
 */
#pragma once

// Deterministic notebooks for benchmarks and tests: pages x strokes x points per stroke
// from a seed, with handwriting-like strokes carrying pressures, text boxes with
// character styles, sticky notes, photos, a comment, a background PDF and recordings.
// The same arguments always give the same notebook (and the same JSON text).

#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/Notebook.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>

namespace notes_bench {

struct NotebookShape {
    int pages = 10;
    int strokesPerPage = 40;
    int pointsPerStroke = 60;
    std::uint64_t seed = 1;
};

// SplitMix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state steps by an odd constant, so it takes all 2^64 values before it repeats. The
    // shifts and multiplications mix a copy and leave the state alone; unsigned overflow wraps and
    // is part of the method.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    // bound must be above 0: a remainder by 0 is undefined, and a negative bound turns into a huge
    // unsigned one.
    int below(int bound) { return int(next() % std::uint64_t(bound)); }
    // Rounded to 1/100 of a logical pixel, as a pen digitiser's samples usually are.
    double coordinate(double value) { return std::round(value * 100) / 100; }
    // One draw per byte, keeping the low 8 bits, so a 6,000-byte photo moves the stream on by
    // 6,000 steps.
    QByteArray bytes(int count) {
        QByteArray data;
        data.resize(count);
        for (int i = 0; i < count; ++i)
            data[i] = char(next() & 0xFF);
        return data;
    }

private:
    std::uint64_t state_;
};

// counter must stay below 1,000,000, or the ids run into the next base's range. Base 1 with
// counter 1 gives 1700000001000001.
inline QString generatedId(std::uint64_t base, std::uint64_t counter) {
    return QString::number(1700000000000000ull + base * 1000000ull + counter);
}

// One stroke: a slowly turning walk with a pen pressure that rises and falls.
inline notes::InkPtr generateStroke(Random& random, int points, qint64 z, double pageWidth, double pageHeight) {
    QList<QPointF> samples;
    QList<double> pressures;
    samples.reserve(points);
    pressures.reserve(points);
    // The start keeps a margin, but nothing clamps the walk: 60 points at a step of 2.6 cover up
    // to 156 pixels, more than the 120 left on the right.
    double x = random.between(40, pageWidth - 120);
    double y = random.between(60, pageHeight - 80);
    double heading = random.between(-3.14159, 3.14159);
    const double step = random.between(0.8, 2.6);
    const double phase = random.between(0, 6.28318);
    for (int i = 0; i < points; ++i) {
        heading += random.between(-0.35, 0.35);
        x += std::cos(heading) * step;
        y += std::sin(heading) * step;
        // Only the stored sample is rounded; x and y keep their precision, so rounding errors do
        // not add up along the walk.
        samples.append(QPointF(random.coordinate(x), random.coordinate(y)));
        // A single point takes t = 0, which avoids dividing by zero. Pressure is near 0.35 at the
        // ends and 0.95 in the middle, and wavers by 0.05, so it stays between 0.30 and 1.00.
        const double t = points > 1 ? double(i) / (points - 1) : 0;
        pressures.append(std::round((0.35 + 0.6 * std::sin(3.14159 * t) + 0.05 * std::sin(phase + i)) * 1000) / 1000);
    }
    static const char* const pens[] = {"pen", "ballpoint", "fountain", "pencil", "brush"};
    // About one stroke in 25 is a marker; its colour, width and pen are fixed and use no draws.
    const bool marker = random.below(25) == 0;
    static const quint32 colors[] = {0xFF000000, 0xFF243C37, 0xFF2362DD, 0xFFD73535};
    return std::make_shared<notes::Ink>(
        samples, marker ? 0x80FFE000 : colors[random.below(4)], marker ? 14.0 : random.coordinate(random.between(1.5, 4)),
        notes::InkOptions{.z = z,
                          .penStyle = marker ? QStringLiteral("marker") : QString::fromLatin1(pens[random.below(5)]),
                          .smooth = !marker,
                          .pressures = pressures,
                          .marker = marker});
}

inline notes::NotebookPtr generateNotebook(const NotebookShape& shape) {
    Random random(shape.seed);
    std::uint64_t counter = 0;
    auto nextId = [&] { return generatedId(shape.seed % 1000, ++counter); };
    // One flag decides both the page links and the PDF bytes, so a link never comes without a PDF.
    // With ten pages, pages 0, 4 and 8 link to PDF pages 1, 2 and 3.
    const bool withPdf = shape.pages >= 3;
    QList<notes::NotePagePtr> pages;
    for (int p = 0; p < shape.pages; ++p) {
        QList<notes::NoteTextPtr> texts;
        // z restarts on each page. Texts take the first numbers and strokes go on from there, so
        // strokes have the higher z.
        qint64 z = 0;
        if (p % 2 == 0) {
            notes::NoteTextOptions options{.id = nextId(), .z = ++z, .width = 420, .height = 120, .fontSize = 22};
            options.styles[0].set(u"bold", true);
            options.styles[1].set(u"color", qint64(0xFFD73535));
            options.styles[6].set(u"size", 30.0);
            texts.append(std::make_shared<notes::NoteText>(
                QStringLiteral("ページ%1の見出し text").arg(p + 1), 0xFF243C37, random.coordinate(random.between(40, 300)),
                random.coordinate(random.between(40, 900)), std::move(options)));
        }
        if (p % 5 == 1) {
            texts.append(std::make_shared<notes::NoteText>(
                QStringLiteral("付箋 %1").arg(p), 0xFF000000, 500, 200,
                notes::NoteTextOptions{.id = nextId(), .z = ++z, .width = 200, .height = 200, .sticky = true}));
        }
        if (p % 7 == 3) {
            texts.append(std::make_shared<notes::NoteText>(
                QString(), 0xFF000000, 120, 400,
                notes::NoteTextOptions{.id = nextId(), .z = ++z, .width = 320, .height = 240,
                                       .photo = random.bytes(6000)}));
        }
        QList<notes::InkPtr> strokes;
        strokes.reserve(shape.strokesPerPage);
        for (int s = 0; s < shape.strokesPerPage; ++s)
            strokes.append(generateStroke(random, shape.pointsPerStroke, ++z, 800, 1132));
        QList<notes::ObjectCommentPtr> comments;
        // Pages 4, 14, 24 and so on are even, so their first text is the heading. This must run
        // before texts is moved into the page.
        if (p % 10 == 4 && !texts.isEmpty()) {
            comments.append(std::make_shared<notes::ObjectComment>(
                std::nullopt, QStringList{QStringLiteral("text:") + texts.first()->id()}, QStringLiteral("ここを復習"),
                notes::ObjectCommentOptions{.id = nextId()}));
        }
        pages.append(std::make_shared<notes::NotePage>(notes::NotePageOptions{
            .id = nextId(),
            .paper = p % 3 == 0 ? QStringLiteral("ruled") : QStringLiteral("grid"),
            .pdfPage = withPdf && p % 4 == 0 ? std::optional<qint64>(p / 4 + 1) : std::nullopt,
            .ink = std::move(strokes),
            .texts = std::move(texts),
            .bookmark = p % 9 == 0,
            .memo = p % 6 == 0 ? QStringLiteral("メモ %1").arg(p) : QString(),
            .comments = std::move(comments)}));
    }

    QList<notes::JsonMap> recordings;
    for (int r = 0; r < 2; ++r) {
        // 24,000 bytes become 32,000 base64 characters. Neither these nor the digits of the id
        // need escaping, so the JSON can be joined as plain text.
        const QByteArray audio = random.bytes(24000).toBase64();
        const std::string text = std::string(R"({"id":")") + nextId().toStdString() +
                                 R"(","created":"2024-05-06T07:08:09.123","seconds":12.5,"audio":")" +
                                 audio.toStdString() +
                                 R"(","text":"","segments":[],"pages":[],"bookmarks":[],"noiseReduction":false})";
        recordings.append(notes::JsonMap(notes::jsonfield::parseObject(QByteArrayView(text.data(), qsizetype(text.size())))));
    }

    // Counter 0 is the notebook's own id, as nextId starts at 1. The update time is a constant
    // because the clock would make two runs differ.
    return std::make_shared<notes::Notebook>(
        QStringLiteral("生成ノート %1").arg(shape.seed),
        notes::NotebookOptions{.id = generatedId(shape.seed % 1000, 0),
                               .tags = {QStringLiteral("数学"), QStringLiteral("bench")},
                               .folder = QStringLiteral("folder-1"),
                               .pages = std::move(pages),
                               .pdf = withPdf ? std::optional<QByteArray>(QByteArray("%PDF-1.7\n") + random.bytes(40000))
                                              : std::nullopt,
                               .recordings = std::move(recordings),
                               .updated = notes::LocalDateTime::fromFields(2024, 5, 6, 7, 8, 9, 123456)});
}

// The index-th notebook of a generated library, as the file text under its id: the
// generator's ids repeat after 1,000 seeds, so each notebook gets an id of its own.
struct LibraryNotebook {
    QString id;
    QByteArray text;
};
inline LibraryNotebook generateLibraryNotebook(int index, NotebookShape shape) {
    // shape is a copy, and the seed the caller set in it has no effect.
    shape.seed = std::uint64_t(index);
    boost::json::object map = generateNotebook(shape)->toJson();
    const QString id = QString::number(1800000000000000LL + index);
    // Only the notebook's id is replaced; page and text ids still repeat, for example between
    // indexes 1 and 1001.
    map["id"] = id.toStdString();
    return {id, notes::jsonfield::writeText(map)};
}

}  // namespace notes_bench
