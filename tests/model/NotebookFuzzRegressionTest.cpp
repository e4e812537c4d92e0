/*
 * Feeds damaged, extreme and previously failing notebook texts to Notebook::fromJsonText and
 * checks that they either read or end in a FormatError. Stored files go through
 * expectReadsOrFailsCleanly, while the malformed cases are made by editing or cutting the text
 * from fullNotebook.
 */
#include "model/Notebook.h"

#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>

using namespace notes;

namespace {

// What the fuzz target checks: the text reads or fails with a FormatError, and what
// reads is written, read and written again without change.
void expectReadsOrFailsCleanly(const QByteArray& text) {
    NotebookPtr notebook;
    try {
        notebook = Notebook::fromJsonText(text);
    } catch (const FormatError&) {
        // Only a FormatError counts as a clean failure; an exception of another type leaves the
        // function and fails the test.
        return;
    }
    for (const NotePagePtr& page : notebook->pages) {
        (void)page->layers();
        (void)page->copy();
    }
    // A summary has no full content and refuses to be serialised, so the write check has to stop
    // here.
    if (notebook->summaryOnly())
        return;
    // The comparison starts from the first written text, not the input, because reading may fill
    // in defaults that the input lacks.
    const QByteArray first = notebook->toJsonText();
    EXPECT_EQ(Notebook::fromJsonText(first)->toJsonText(), first);
}

QByteArray fullNotebook() {
    // The malformed cases replace pieces of this text such as 1.5, "c":1 and "T". If a piece
    // disappears from it, the replacement changes nothing and the case reads without an error.
    return R"({"schema":1,"id":"n","title":"T","color":1,"pages":[{"id":"p","ink":[{"p":[[1.5,2]],"c":1,"w":2,"pressures":[0.5]}],)"
           R"("texts":[{"text":"é","x":1,"y":2,"color":3,"styles":{"0":{"bold":true}}}],"comments":[{"text":"c"}]}],)"
           R"("pdf":"JVBERg==","recordings":[{"id":"r"}],"updated":"2024-05-06T07:08:09.123"})";
}

}  // namespace

TEST(NotebookFuzzRegression, InputsThatOnceFailed) {
    const QDir folder(QStringLiteral(QV_TEST_DATA_DIR "/notebook_fuzz"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // A missing or empty folder gives an empty list, and the loop would then pass without checking
    // anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectReadsOrFailsCleanly(file.readAll());
    }
}

TEST(NotebookFuzzRegression, MalformedTextGivesAFormatError) {
    const QByteArray valid = fullNotebook();
    QList<QByteArray> inputs{
        QByteArray(),
        QByteArray("null"),
        QByteArray("\"text\""),
        QByteArray(2000, '[') + QByteArray(2000, ']'),
        QByteArray("{\"schema\":1,\"pages\":") + QByteArray(500, '[') + QByteArray(500, ']') + "}",
        QByteArray(valid).replace("1.5", "1e400"),
        QByteArray(valid).replace("1.5", "-1e99999"),
        QByteArray(valid).replace("1.5", "NaN"),
        QByteArray(valid).replace("1.5", "Infinity"),
        QByteArray(valid).replace("\"c\":1", "\"c\":1e400"),
        QByteArray(valid).replace("\"c\":1", "\"c\":99999999999999999999999"),
        QByteArray(valid).replace("\"x\":1", "\"x\":1e309"),
        QByteArray(valid).replace("{\"id\":\"r\"}", "{\"seconds\":1e400}"),
        QByteArray(valid).replace("\"bold\":true", "\"size\":-1e400"),
        QByteArray(valid).replace("é", "\xC3"),
        QByteArray(valid).replace("é", "\xED\xA0\x80"),
        QByteArray(valid).replace("\"T\"", "\"\\ud800\""),
        QByteArray(valid).replace("\"T\"", "\"\x01\""),
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.left(120).toStdString());
        EXPECT_THROW(Notebook::fromJsonText(input), FormatError);
    }
    // Every truncation of a valid file.
    for (qsizetype length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(Notebook::fromJsonText(valid.left(length)), FormatError);
    }
    EXPECT_NO_THROW(Notebook::fromJsonText(valid));
}

TEST(NotebookFuzzRegression, ManyLayerIdsDoNotMakeReadingSlow) {
    // 50,000 strokes on 50,000 different layers: layers are added in one linear pass.
    QByteArray text = R"({"schema":1,"title":"T","color":1,"updated":"2024-05-06","pages":[{"ink":[)";
    for (int i = 0; i < 50000; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"p":[],"c":1,"w":1,"z":1,"layerId":"L)" + QByteArray::number(i) + "\"}";
    }
    text += "]}]}";
    const NotebookPtr notebook = Notebook::fromJsonText(text);
    // One more than the strokes name: the page also has a layer that none of them refers to.
    EXPECT_EQ(notebook->pages[0]->drawingLayers.size(), 50001);
    expectReadsOrFailsCleanly(text);
}
