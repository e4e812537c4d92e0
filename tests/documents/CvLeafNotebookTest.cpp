// A notebook record travels through a cvleaf file and comes back equal.

#include "DocumentTestSupport.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafJobs.h"
#include "model/Ink.h"
#include "model/JsonMap.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/Notebook.h"
#include "support/TestSupport.h"

namespace {

// Three pages, each with strokes, a styled text box and a photo box, plus a PDF and a recording,
// so that one round trip covers binary data, nested lists and optional fields together.
notes::NotebookPtr sampleNotebook() {
    QList<notes::NotePagePtr> pages;
    for (int p = 0; p < 3; ++p) {
        QList<notes::InkPtr> ink;
        for (int s = 0; s < 4; ++s) {
            QList<QPointF> points;
            QList<double> pressures;
            for (int i = 0; i < 20; ++i) {
                points.append(QPointF(100.25 + i * 3 + s, 200.5 + p * 10 + s * 7));
                // Runs from 0.25 to 0.82 at i = 19. Steps of 0.03 have no exact binary form, so
                // equality later requires numbers to be written with full precision.
                pressures.append(0.25 + i * 0.03);
            }
            ink.append(std::make_shared<notes::Ink>(points, 0xFF243C37u, 2.5,
                                                    notes::InkOptions{.z = s + 1, .pressures = pressures}));
        }
        QList<notes::NoteTextPtr> texts;
        notes::NoteTextOptions options{.z = 10, .width = 300, .height = 90, .fontSize = 22};
        // Keys 0 and 2 are set and 1 is left out, so the gap between styles has to survive as
        // well.
        options.styles[0].set(u"bold", true);
        options.styles[2].set(u"size", 30.0);
        texts.append(std::make_shared<notes::NoteText>(QStringLiteral("見出し %1").arg(p), 0xFF000000u, 40, 60,
                                                       std::move(options)));
        texts.append(std::make_shared<notes::NoteText>(
            QString(), 0xFF000000u, 120, 400,
            notes::NoteTextOptions{.z = 11, .width = 320, .height = 240,
                                   .photo = doctest::encodeImage(32, 24, "JPEG")}));
        // The first page alone refers to the PDF; the others cover the case without a reference.
        pages.append(std::make_shared<notes::NotePage>(notes::NotePageOptions{
            .pdfPage = p == 0 ? std::optional<qint64>(1) : std::nullopt,
            .ink = std::move(ink),
            .texts = std::move(texts),
            .memo = QStringLiteral("メモ %1").arg(p)}));
    }
    QByteArray wave = "RIFF" + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(40, '\0');
    const std::string recording = R"({"id":"rec-1","created":"2024-05-06T07:08:09.123456","seconds":12,"audio":")" +
                                  wave.toBase64().toStdString() +
                                  R"(","text":"","segments":[],"pages":[{"ms":500,"pageId":"p"}],"bookmarks":[]})";
    // Records are compared here and the PDF is not opened, so a header and an end marker are
    // enough for its bytes.
    return std::make_shared<notes::Notebook>(
        QStringLiteral("数学ノート"),
        notes::NotebookOptions{.tags = {QStringLiteral("数学")},
                               .pages = std::move(pages),
                               .pdf = QByteArray("%PDF-1.7\n%%EOF\n"),
                               .recordings = {notes::JsonMap(boost::json::parse(recording).as_object())}});
}

}  // namespace

TEST(CvLeafNotebook, RecordRoundTripWithAndWithoutPassword) {
    const notes::NotebookPtr notebook = sampleNotebook();
    // Taken once and used for both passes: whatever ids and times the notebook received are fixed
    // in this map.
    const boost::json::object json = notebook->toJson();
    // One pass without a password and one with non-ASCII letters, which must give the same key
    // text when encoding and decoding.
    for (const std::optional<QString>& password : {std::optional<QString>(), std::optional<QString>(u"pässwörd"_qs)}) {
        const QByteArray file = testing_support::waitFor(notes::encodeCvLeafJob(
            {.note = json, .thumbnail = doctest::pngThumbnail(), .password = password, .mode = "firstPage"}));
        const boost::json::object decoded =
            testing_support::waitFor(notes::decodeCvLeafJob({.bytes = file, .password = password}));
        // Boost.JSON compares objects by key, so the order of members does not matter.
        EXPECT_EQ(decoded, json);
        // The second half of the trip: reading the map into the model and writing it again must
        // lose nothing either.
        const notes::NotebookPtr back = notes::Notebook::fromJson(decoded);
        EXPECT_EQ(back->toJson(), json);
        EXPECT_EQ(back->pages.size(), 3);
    }
}
