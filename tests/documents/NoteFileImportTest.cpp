// Files picked for import: their kind, the bounded read, legacy notebook files and PDFs
// made into notebooks.

#include "ImportTestSupport.h"
#include "PdfCraft.h"

#include "documents/CvLeafCodec.h"
#include "documents/NoteFileImport.h"
#include "documents/PdfEngine.h"
#include "model/Notebook.h"

#include <QFile>
#include <QTemporaryDir>

namespace json = boost::json;
using doctest::failureText;

namespace {

// Writes the bytes and then, if a size is given, stretches the file to it. The first bytes stay in
// place while the length can sit exactly at a limit; a size smaller than the bytes would cut them
// off.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes, qint64 size = -1) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (size >= 0)
        QFile::resize(path, size);  // sparse: no disk is used for the hole
    return path;
}

// A legacy notebook file: the notebook's JSON form.
QByteArray legacyFile(const std::function<void(json::object&)>& edit = {}) {
    // Hidden and deleted are both set so that the import can be seen to reset them. The empty page
    // list still yields one page in the JSON, which the tests below rely on when they use page 0.
    const notes::Notebook notebook(QStringLiteral("古いノート"),
                                   notes::NotebookOptions{.id = QStringLiteral("legacy"), .pages = {}, .hidden = true,
                                                          .deleted = true});
    json::object note = notebook.toJson();
    // The edit works on the JSON object before it is serialized, so a test can spoil a single
    // field and leave the rest valid.
    if (edit)
        edit(note);
    return QByteArray::fromStdString(json::serialize(note));
}

}  // namespace

TEST(NoteFileImport, KindsComeFromTheNameThenTheFirstBytes) {
    const QByteArray zip("PK\x03\x04 rest");
    struct Case {
        const char* name;
        QByteArray head;
        notes::NoteFileKind kind;
    };
    // The endings .cvleaf, .zip and .pdf decide alone, in either case, even against the bytes. For
    // .cvl the ZIP signature separates the two notebook kinds. Any other name is a CvLeaf file if
    // it starts with the full four-byte signature and otherwise a PDF, so three bytes of it are
    // not enough.
    const Case cases[] = {
        {"a.cvleaf", "plain", notes::NoteFileKind::CvLeaf},
        {"A.ZIP", "", notes::NoteFileKind::CvLeaf},
        {"notes.bin", zip, notes::NoteFileKind::CvLeaf},
        {"notes.pdf", zip, notes::NoteFileKind::Pdf},
        {"old.cvl", zip, notes::NoteFileKind::CvLeaf},
        {"old.CVL", "{\"schema\":1}", notes::NoteFileKind::Legacy},
        {"short.bin", "PK\x03", notes::NoteFileKind::Pdf},
        {"Lecture.PDF", "%PDF-1.4", notes::NoteFileKind::Pdf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes::noteFileKind(QString::fromUtf8(c.name), c.head), c.kind) << c.name;
    EXPECT_EQ(notes::pdfNoteTitle(QStringLiteral("Lecture.PDF")), QStringLiteral("Lecture"));
    // Only the last ending is removed.
    EXPECT_EQ(notes::pdfNoteTitle(QStringLiteral("scan.pdf.pdf")), QStringLiteral("scan.pdf"));
}

TEST(NoteFileImport, NoteFilesAreReadUpToTheirCap) {
    QTemporaryDir dir;
    // The cap itself is still accepted; one byte more is refused.
    const QString atCap = writeFile(dir, QStringLiteral("at.cvleaf"), "PK", notes::kMaxNoteFileBytes);
    EXPECT_EQ(testing_support::waitFor(notes::readNoteFile(atCap)).size(), notes::kMaxNoteFileBytes);
    const QString over = writeFile(dir, QStringLiteral("over.cvleaf"), "PK", notes::kMaxNoteFileBytes + 1);
    EXPECT_EQ(failureText(notes::readNoteFile(over)), "ノートファイルが大きすぎます");
    // A PDF of the same length is read.
    const QString pdf = writeFile(dir, QStringLiteral("big.pdf"), "%PDF-", notes::kMaxNoteFileBytes + 1);
    EXPECT_EQ(testing_support::waitFor(notes::readNoteFile(pdf)).size(), notes::kMaxNoteFileBytes + 1);
    EXPECT_FALSE(failureText(notes::readNoteFile(dir.filePath(QStringLiteral("missing.cvl")))).isEmpty());
}

TEST(NoteFileImport, LegacyFilesAreBoundedCheckedAndRenewed) {
    // Nesting is refused before parsing.
    QByteArray nested = legacyFile();
    // Takes off the closing brace so that another member can be appended. The result is
    // well-formed JSON with 24 arrays inside the object, 25 levels in all, so only its depth can
    // be the reason for refusal.
    nested.chop(1);
    nested += ",\"deep\":" + QByteArray(24, '[') + QByteArray(24, ']') + "}";
    EXPECT_EQ(failureText(notes::importLegacyNote(nested, false)), "JSONの階層が深すぎます。");
    // The content rules apply.
    EXPECT_EQ(failureText(notes::importLegacyNote(legacyFile([](json::object& note) { note["schema"] = 2; }), false)),
              "ノート形式が不正です。");
    EXPECT_EQ(failureText(notes::importLegacyNote("[1, 2]", false)), "ノート形式が不正です。");

    // Twice the same file: two notebooks of their own, out of the trash, hidden as the
    // destination says.
    const notes::NotebookPtr first = testing_support::waitFor(notes::importLegacyNote(legacyFile(), false));
    const notes::NotebookPtr second = testing_support::waitFor(notes::importLegacyNote(legacyFile(), true));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id(), second->id());
    EXPECT_NE(first->pages[0]->id, second->pages[0]->id);
    // Page ids are derived from the new notebook id, which keeps them distinct between two imports
    // of one file.
    EXPECT_EQ(first->pages[0]->id, first->id() + "-page-0");
    EXPECT_EQ(first->title, QStringLiteral("古いノート"));
    EXPECT_FALSE(first->deleted);
    // The file says hidden, but the argument decides: false here and true for the second import.
    EXPECT_FALSE(first->hidden);
    EXPECT_TRUE(second->hidden);
}

TEST(NoteFileImport, LegacyPdfReferencesAreChecked) {
    // The PDF has a single page, so reference 1 is the last valid one and 2 the first beyond the
    // end.
    const QByteArray pdf = doctest::craftPdf({doctest::CraftedPdfPage{QSizeF(200, 300)}});
    for (const int pdfPage : {1, 2}) {
        const QByteArray file = legacyFile([&](json::object& note) {
            note["pdf"] = pdf.toBase64().toStdString();
            note["pages"].as_array()[0].as_object()["pdfPage"] = pdfPage;
        });
        if (pdfPage == 1)
            EXPECT_TRUE(testing_support::waitFor(notes::importLegacyNote(file, false)));
        else
            EXPECT_EQ(failureText(notes::importLegacyNote(file, false)), "PDFのページ参照が不正です。");
    }
}

TEST(NoteFileImport, APdfBecomesOnePlainPagePerPdfPage) {
    const QByteArray pdf = doctest::craftPdf({doctest::CraftedPdfPage{QSizeF(200, 300)},
                                              doctest::CraftedPdfPage{QSizeF(600, 100)},
                                              doctest::CraftedPdfPage{QSizeF(100, 600)}});
    // Lets clean-up still queued in the event loop run first, so that the count taken next is a
    // steady baseline.
    testing_support::drainPostedEvents();
    const qint64 openBefore = notes::PdfDocument::liveDocuments();
    const notes::NotebookPtr notebook =
        testing_support::waitFor(notes::importPdfNote(pdf, QStringLiteral("Lecture"), true));
    ASSERT_TRUE(notebook);
    EXPECT_EQ(notebook->title, QStringLiteral("Lecture"));
    EXPECT_TRUE(notebook->hidden);
    EXPECT_EQ(notebook->pdf, pdf);
    ASSERT_EQ(notebook->pages.size(), 3);
    // Pages are scaled to a width of 800 and their height is kept between 300 and 2400. 200 x 300
    // gives 300 * 800 / 200 = 1200; 600 x 100 would give about 133 and is raised to 300; 100 x 600
    // would give 4800 and is lowered to 2400.
    const double heights[] = {1200, 300, 2400};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notebook->pages[i]->paper, QStringLiteral("plain"));
        // PDF page references count from one, unlike the index.
        EXPECT_EQ(notebook->pages[i]->pdfPage, i + 1);
        EXPECT_EQ(notebook->pages[i]->width, 800);
        EXPECT_EQ(notebook->pages[i]->height, heights[i]);
    }
    EXPECT_NE(notebook->pages[0]->id, notebook->pages[1]->id);
    // The import may release its document through the event loop, so pending events are run before
    // checking that none stays open.
    testing_support::drainPostedEvents();
    EXPECT_EQ(notes::PdfDocument::liveDocuments(), openBefore);
    EXPECT_FALSE(failureText(notes::importPdfNote("not a pdf", QStringLiteral("x"), false)).isEmpty());
}
