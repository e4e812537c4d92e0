// The create card: its modes, the working page and its rule controls, names, folders,
// imports from PDF files and photos, and the platform channels behind the pickers.

#include "documents/PdfCraft.h"

#include "design/NotebookPaperControls.h"
#include "design/NotesHapticSlider.h"
#include "library/CreateLibraryCard.h"
#include "model/FormatError.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;

// The buffer writes straight into bytes, so the encoded PNG is complete once save returns. The
// fill is needed because a new QImage starts with undefined pixels.
QByteArray pngOf(QSize size, QColor color = Qt::darkGreen) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// SetUp opens a library on a temporary folder, and a test then takes one of two ways to a card.
// makeCard gives a bare card for checks on its state; openCard shows it through a navigator, which
// is needed where the test reads the result the card closes with. The picker, camera and scanner
// are answered from the fields below, so a test sets those before it starts an import.
class CreateCard : public ::testing::Test {
protected:
    void SetUp() override { library = openLibrary(); }

    // Can be called again within a test: each call builds a new store on the same support folder,
    // so files written there in between are read by the new load.
    std::shared_ptr<Library> openLibrary() {
        LocalStoreOptions storeOptions;
        // The path is copied into the closure, so the store does not hold on to the fixture for
        // it.
        storeOptions.supportFolder = [path = support()] { return path; };
        LibraryOptions options;
        options.store = std::make_shared<LocalStore>(std::move(storeOptions));
        // The starter comes already deleted and purged, so a test does not begin with a live
        // welcome notebook.
        options.welcomeNotebook = [] {
            auto starter = std::make_shared<Notebook>(QStringLiteral("starter"));
            starter->deleted = true;
            starter->purged = true;
            return starter;
        };
        auto opened = std::make_shared<Library>(std::move(options));
        waitFor(opened->load());
        return opened;
    }
    QString support() const { return dir.filePath(QStringLiteral("support")); }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The file is flushed and closed when it goes out of scope, before the
        // caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Ports that answer from the test: the files to pick, the scanner's answers in turn.
    CreateLibraryCardPorts ports() {
        CreateLibraryCardPorts made;
        // Reads the picked list when the card asks for files, so a test may fill it after the card
        // is made.
        made.pickFiles = [this](QWidget*, const QString&) { return engine::readyFuture(picked); };
        made.takePhoto = [](QWidget*) { return engine::readyFuture(std::optional<QByteArray>()); };
        // Each call is counted before its answer is chosen, so a held scan shows up in the count
        // while it is still pending. While scanHold is set, its future is the answer and
        // scanAnswers is left untouched.
        made.scan = [this](QWidget*, const QByteArray& photo) {
            ++scans;
            if (scanHold)
                return scanHold->future();
            // An empty list means the photo is kept, and the short circuit stops takeFirst from
            // running on it. With {true, false, true} the first call returns the photo, the second
            // returns nothing and the last answer waits for a third call.
            const bool keep = scanAnswers.isEmpty() || scanAnswers.takeFirst();
            return engine::readyFuture(keep ? std::optional<QByteArray>(photo) : std::nullopt);
        };
        made.cover = [](const NotebookPtr&) { return new QWidget; };
        return made;
    }

    // The host owns the card and deletes it with the fixture. The host is not shown, so visibility
    // has to be checked relative to the card, with isHidden or isVisibleTo.
    CreateLibraryCard* makeCard(CreateLibraryCardInputs inputs = {}) {
        if (!inputs.library)
            inputs.library = library;
        auto* card = new CreateLibraryCard(std::move(inputs), ports());
        card->setParent(&host);
        return card;
    }

    // The card in a form sheet over a navigator, for the results it closes with.
    QFuture<std::optional<CreateLibraryCardResult>> openCard(CreateLibraryCardInputs inputs, CreateLibraryCard** card) {
        // The navigator and its context are built on the first call and kept for later ones. Both
        // are owned by the window, so the raw pointers last as long as the fixture.
        if (!navigator) {
            window.resize(1000, 800);
            navigator = new series::SeriesNavigator(&window);
            navigator->resize(window.size());
            context = new QWidget(navigator);
            window.show();
        }
        if (!inputs.library)
            inputs.library = library;
        auto future = showCreateLibraryCard(context, std::move(inputs), ports());
        // The card pointer is assigned inside the condition and stays null if the wait runs out.
        // Callers therefore assert that it is not null before they use it.
        waitUntil([&] { return (*card = navigator->findChild<CreateLibraryCard*>()) != nullptr; });
        return future;
    }

    // Declared first so that it is destroyed last: the widgets and the library are gone before the
    // folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<Library> library;
    QWidget host;
    QWidget window;
    series::SeriesNavigator* navigator = nullptr;
    QWidget* context = nullptr;
    QStringList picked;
    QList<bool> scanAnswers;
    int scans = 0;
    // Null unless a test wants the scanner to stay open; the scan then ends when the test finishes
    // this promise.
    std::shared_ptr<QPromise<std::optional<QByteArray>>> scanHold;
};

TEST_F(CreateCard, EachModeHasItsTitleAndConfirmLabel) {
    struct Case {
        CreateLibraryCardInputs inputs;
        CreateLibraryCard::Mode mode;
        const char* title;
        const char* confirm;
    };
    // The folder has to exist first, because the edit case opens with its key and reads the title
    // and colour from the library.
    const QString folder = *waitFor(library->createFolderWithId(QStringLiteral("授業"), 0xFF6C94B4, {}));
    const QList<Case> cases{
        {{.pagesOnly = true}, CreateLibraryCard::Mode::Pages, "新しいページを追加", "ページを追加"},
        {{.editFolder = folder}, CreateLibraryCard::Mode::EditFolder, "フォルダを編集", "変更を保存"},
        {{}, CreateLibraryCard::Mode::Notebook, "新規作成", "新規作成"},
        {{.startAsFolder = true}, CreateLibraryCard::Mode::Folder, "新規作成", "新規作成"},
    };
    for (const Case& c : cases) {
        CreateLibraryCard* card = makeCard(c.inputs);
        EXPECT_EQ(card->mode(), c.mode) << c.title;
        EXPECT_EQ(card->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(card->confirmLabel(), QString::fromUtf8(c.confirm));
        // The switch between notebook and folder belongs to the two creating modes. Adding pages
        // and editing a folder have a fixed type.
        EXPECT_EQ(card->typeSwitch() != nullptr,
                  c.mode == CreateLibraryCard::Mode::Notebook || c.mode == CreateLibraryCard::Mode::Folder);
        // Pages go into something that already has a name, so that mode has no name field and
        // nameField returns null.
        EXPECT_EQ(card->nameField() != nullptr, c.mode != CreateLibraryCard::Mode::Pages);
    }
    // Editing starts from the stored title and colour, not from the defaults of a new folder.
    CreateLibraryCard* editing = makeCard({.editFolder = folder});
    EXPECT_EQ(editing->nameField()->field()->text(), QStringLiteral("授業"));
    EXPECT_EQ(editing->folderColor(), 0xFF6C94B4u);
}

TEST_F(CreateCard, TheWorkingPageStartsFromTheDefaultsOrOnlyTheTemplatesPaper) {
    const NotePagePtr page = makeCard()->workingPage();
    EXPECT_EQ(page->paper, QStringLiteral("grid"));
    EXPECT_EQ(page->width, 800);
    EXPECT_EQ(page->height, 1132);
    EXPECT_EQ(page->ruleColor, 0xFFE2E8E3u);
    EXPECT_EQ(page->ruleWidth, 0.8);
    EXPECT_EQ(page->ruleSpacing, 18.897637795275593);
    EXPECT_FALSE(page->whiteboard);

    // The template gets a stroke and values that all differ from the defaults above, so a value
    // that was not copied, or ink that was, makes the test fail.
    auto stroke = std::make_shared<Ink>(QList<QPointF>{{1, 1}, {5, 5}}, 0xFF000000, 2);
    auto templatePage = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("dots"),
                                                                   .ruleSpacing = 40,
                                                                   .ruleWidth = 1.5,
                                                                   .ruleColor = 0x80112233,
                                                                   .whiteboard = true,
                                                                   .width = 692,
                                                                   .height = 980,
                                                                   .ink = {stroke}});
    const NotePagePtr seeded = makeCard({.pagesOnly = true, .templatePage = templatePage})->workingPage();
    // The working page is a new page with its own id. It takes over the paper, rules, whiteboard
    // flag and size, and leaves the handwriting behind.
    EXPECT_NE(seeded->id, templatePage->id);
    EXPECT_TRUE(seeded->ink.isEmpty());
    EXPECT_EQ(std::tuple(seeded->paper, seeded->ruleSpacing, seeded->ruleWidth, seeded->ruleColor, seeded->whiteboard,
                         seeded->width, seeded->height),
              std::tuple(QStringLiteral("dots"), 40.0, 1.5, 0x80112233u, true, 692.0, 980.0));
}

TEST_F(CreateCard, RuleColoursRunByLuminanceAndASwatchKeepsTheTransparency) {
    EXPECT_EQ(CreateLibraryCard::ruleColors(),
              (QList<quint32>{0xFF111111, 0xFF243C37, 0xFF8963A1, 0xFFA36E78, 0xFF6C94B4, 0xFFBC8D61, 0xFF85A99C,
                              0xFFE2E8E3}));
    CreateLibraryCard* card = makeCard();
    // The texts convert page units to millimetres at 96 units an inch: 18.8976 × 25.4 / 96 gives
    // 5.0, and the width of 0.8 gives 0.2117, shown as 0.21.
    EXPECT_EQ(card->spacingText()->text(), QStringLiteral("罫線の間隔 5.0 mm"));
    EXPECT_EQ(card->widthText()->text(), QStringLiteral("線の太さ 0.21 mm"));
    QList<quint32> shown;
    for (NotebookColorSwatch* swatch : card->ruleSwatches())
        shown.append(swatch->color());
    EXPECT_EQ(shown, CreateLibraryCard::ruleColors());

    // A transparency of 0.25 leaves 0.75 opacity, and 0.75 × 255 = 191.25 becomes an alpha of 191,
    // which is 0xBF.
    card->transparencySlider()->changeTo(0.25);
    EXPECT_EQ(qAlpha(card->workingPage()->ruleColor), 191);
    // The fifth swatch is 0xFF6C94B4. Its colour part replaces the old one while the alpha stays
    // at BF, giving 0xBF6C94B4.
    card->ruleSwatches()[4]->tap();
    EXPECT_EQ(card->workingPage()->ruleColor, 0xBF6C94B4u) << "the colour changes, the transparency stays";
    EXPECT_TRUE(card->ruleSwatches()[4]->selected()) << "a swatch is selected whatever the transparency";
    // The last swatch is 0xFFE2E8E3, the default the card began with, so it has to lose its
    // selection.
    EXPECT_FALSE(card->ruleSwatches()[7]->selected());
}

TEST_F(CreateCard, EachTypeKeepsItsOwnName) {
    CreateLibraryCard* card = makeCard();
    // Both types share this one line edit. The pointer is used across the switches, so changeType
    // must swap the text and keep the widget.
    QLineEdit* field = card->nameField()->field();
    EXPECT_EQ(field->text(), QStringLiteral("マイノート"));
    field->setText(QStringLiteral("数学ノート"));
    card->changeType(true);
    EXPECT_EQ(field->text(), QStringLiteral("マイフォルダ"));
    EXPECT_TRUE(card->folderType());
    // Switching back restores the edited text, not the notebook default, so the card has to store
    // the field's text before it replaces it.
    card->changeType(false);
    EXPECT_EQ(field->text(), QStringLiteral("数学ノート"));
}

TEST_F(CreateCard, RefusesABlankNameAndAReservedFolderTitle) {
    const qsizetype before = library->notebooks().size();
    CreateLibraryCard* card = makeCard();
    card->nameField()->field()->setText(QStringLiteral("   "));
    // A blank name is refused inside the call itself, so the checks follow without a wait and the
    // card is not left busy.
    card->create();
    EXPECT_EQ(card->error(), CreateLibraryCard::kEmptyName);
    EXPECT_EQ(card->nameField()->errorText(), CreateLibraryCard::kEmptyName);
    EXPECT_TRUE(card->errorLine()->isHidden()) << "the name field shows it";
    EXPECT_FALSE(card->busy());
    EXPECT_EQ(library->notebooks().size(), before);

    CreateLibraryCard* folder = makeCard({.startAsFolder = true});
    folder->nameField()->field()->setText(QStringLiteral("ゴミ箱"));
    folder->create();
    // The reserved title is refused after the card has gone busy, so the message is read once busy
    // clears. The card has to become usable again after the refusal.
    ASSERT_TRUE(waitUntil([&] { return !folder->busy(); }));
    EXPECT_EQ(folder->nameField()->errorText(), QStringLiteral("使用できるフォルダ名を入力してください（80文字以内）。"));
    EXPECT_TRUE(library->folders().isEmpty());
}

TEST_F(CreateCard, ASecondFolderOfTheSameTitleGetsItsOwnKey) {
    const QString first = *waitFor(library->createFolderWithId(QStringLiteral("授業"), 0xFF85A99C, {}));
    CreateLibraryCard* card = nullptr;
    auto closed = openCard({.startAsFolder = true}, &card);
    ASSERT_NE(card, nullptr);
    card->nameField()->field()->setText(QStringLiteral("授業"));
    // The third folder swatch is 0xFFBC8D61 and the first folder is 0xFF85A99C, so the colour
    // check below also proves that the result names the new folder.
    card->folderSwatches()[2]->tap();
    card->create();
    const std::optional<CreateLibraryCardResult> result = waitFor(closed);
    ASSERT_TRUE(result && result->folder);
    EXPECT_NE(*result->folder, first);
    // The key is generated and separate from the title, which is what lets two folders share one
    // title.
    EXPECT_TRUE(result->folder->startsWith(QStringLiteral("@folder-")));
    EXPECT_EQ(library->folderTitle(*result->folder), QStringLiteral("授業"));
    EXPECT_EQ(library->folderColor(*result->folder), 0xFFBC8D61u);
}

TEST_F(CreateCard, EditingAFolderSavesItPlainAndWithoutItsCover) {
    // QFile does not create missing folders, so the support folder is made before the record is
    // written.
    QDir().mkpath(support());
    QFile folders(support() + QStringLiteral("/notes_folders.json"));
    ASSERT_TRUE(folders.open(QIODevice::WriteOnly));
    folders.write(R"([{"name":"古い","color":4280172343,"design":"stripe","cover":"cover.png"}])");
    folders.close();
    // The library from SetUp was loaded before this file was written. A new one reads the record,
    // and openCard takes whichever library the field holds.
    library = openLibrary();
    ASSERT_EQ(library->folderCover(QStringLiteral("古い")), QStringLiteral("cover.png"));

    CreateLibraryCard* card = nullptr;
    auto closed = openCard({.editFolder = QStringLiteral("古い")}, &card);
    ASSERT_NE(card, nullptr);
    // The spaces around the new title are there to be trimmed: the saved title below has none.
    card->nameField()->field()->setText(QStringLiteral(" 新しい "));
    card->create();
    const std::optional<CreateLibraryCardResult> result = waitFor(closed);
    ASSERT_TRUE(result && result->folder);
    const boost::json::object& record = library->folderRecords().value(*result->folder);
    EXPECT_EQ(library->folderTitle(*result->folder), QStringLiteral("新しい"));
    // Fatal, because at() throws when the key is missing.
    ASSERT_TRUE(record.contains("design"));
    EXPECT_EQ(record.at("design").as_string(), "plain");
    EXPECT_FALSE(record.contains("cover"));
}

TEST_F(CreateCard, PagesModeWithoutImportsGivesOneCopyOfTheWorkingPage) {
    CreateLibraryCard* card = nullptr;
    auto closed = openCard({.pagesOnly = true}, &card);
    ASSERT_NE(card, nullptr);
    const NotePagePtr working = card->workingPage();
    // Changed directly on the page the card holds, after the card has opened. The result shows
    // this paper, so the copy is taken when create runs and not earlier.
    working->paper = QStringLiteral("ruled");
    card->create();
    const std::optional<CreateLibraryCardResult> result = waitFor(closed);
    ASSERT_TRUE(result && result->pages);
    ASSERT_EQ(result->pages->pages.size(), 1);
    EXPECT_NE(result->pages->pages[0], working) << "a copy, never the working page";
    EXPECT_EQ(result->pages->pages[0]->paper, QStringLiteral("ruled"));
    EXPECT_EQ(result->pages->pages[0]->height, 1132);
    EXPECT_FALSE(result->pages->pdf.has_value());
}

TEST_F(CreateCard, GoingBackFromTheScannerKeepsTheEarlierPhotosAndSkipsTheRest) {
    for (int i = 0; i < 3; ++i)
        picked.append(writeFile(QStringLiteral("photo%1.png").arg(i), pngOf(QSize(400, 300))));
    // The second answer stands for going back. It ends the run, so the third answer is left
    // unused.
    scanAnswers = {true, false, true};
    CreateLibraryCard* card = makeCard();
    waitFor(card->importMedia(QStringLiteral("photo")));
    EXPECT_EQ(scans, 2) << "the third photo is skipped";
    ASSERT_EQ(card->imported().pages.size(), 1);
    // A 400 × 300 photo at the default page width of 800 comes to 800 × 300 / 400 = 600.
    EXPECT_EQ(card->imported().pages[0]->height, 600);
    // Going back is a choice and not a failure, so no error is set.
    EXPECT_EQ(card->error(), std::nullopt);
    EXPECT_FALSE(card->importing());
    EXPECT_EQ(card->importedText()->text(), QStringLiteral("1ページを追加済み"));
    EXPECT_NE(card->importPreview(), nullptr);
}

TEST_F(CreateCard, APdfWithoutPagesFailsAndKeepsThePagesBeforeIt) {
    const QList<doctest::CraftedPdfPage> two(2, doctest::CraftedPdfPage{QSizeF(595.28, 841.89)});
    // The order matters: a good file, then one without pages, then another good one that shows
    // whether the import goes on after the failure.
    picked = {writeFile(QStringLiteral("two.pdf"), doctest::craftPdf(two)),
              writeFile(QStringLiteral("empty.pdf"), doctest::craftPdf({})),
              writeFile(QStringLiteral("late.pdf"), doctest::craftPdf(two))};
    CreateLibraryCard* card = makeCard();
    waitFor(card->importMedia(QStringLiteral("pdf")));
    EXPECT_EQ(card->error(),
              QStringLiteral("取り込めませんでした。追加済みの2ページは保持しています。形式・空き容量をご確認ください。"));
    // Both pages are from two.pdf. If late.pdf had been read as well, there would be four.
    EXPECT_EQ(card->imported().pages.size(), 2);
    EXPECT_TRUE(card->imported().pdf.has_value());
    EXPECT_EQ(card->importCount(), 2) << "the import stops at the failing file";
    // Unlike a blank name, this error does not concern the name field, so the card's own error
    // line shows it.
    EXPECT_FALSE(card->errorLine()->isHidden());

    // "取り消す" brings the paper back, and a notebook made then has one page of it.
    card->updateImported({});
    // The card itself is not shown, so isVisible would be false here; isVisibleTo asks whether the
    // picker would appear along with the card.
    EXPECT_TRUE(card->paperPicker()->isVisibleTo(card));
    EXPECT_EQ(card->importPreview(), nullptr);
}

TEST_F(CreateCard, AFileOverTheBoundIsRefusedAfterReadingOneByteMore) {
    // One file tests both sides of the bound: 1001 bytes pass with a bound of 1001 and are refused
    // with 1000. The extra byte read is what tells a file at the bound from one above it.
    const QString path = writeFile(QStringLiteral("big.pdf"), QByteArray(1001, 'x'));
    EXPECT_EQ(readBoundedFile(path, 1001).size(), 1001);
    EXPECT_THROW(readBoundedFile(path, 1000), FormatError);
    // A missing file raises the same FormatError as one that is too large, so callers have one
    // failure to handle.
    EXPECT_THROW(readBoundedFile(dir.filePath(QStringLiteral("missing.pdf")), 1000), FormatError);
}

TEST_F(CreateCard, WhileImportingTheCardNeitherClosesNorStartsAnything) {
    picked = {writeFile(QStringLiteral("photo.png"), pngOf(QSize(300, 300)))};
    // Has to be set before the import starts, or the scan would be answered at once and the card
    // would leave the importing state.
    scanHold = engine::startedPromise<std::optional<QByteArray>>();
    CreateLibraryCard* card = nullptr;
    auto closed = openCard({}, &card);
    ASSERT_NE(card, nullptr);
    QFuture<void> importing = card->importMedia(QStringLiteral("photo"));
    // Waits until the scanner has been asked, so that the attempts below fall in the middle of the
    // import.
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    EXPECT_TRUE(card->importing());
    EXPECT_FALSE(card->canClose());
    card->cancel();
    EXPECT_FALSE(navigator->maybePop()) << "back does nothing while importing";
    card->create();
    card->changeType(true);
    // Runs whatever the four attempts may have queued, so that a delayed close or type change
    // would show in the two checks below.
    drainPostedEvents();
    EXPECT_FALSE(closed.isFinished());
    EXPECT_FALSE(card->folderType());

    scanHold->addResult(std::nullopt);
    scanHold->finish();
    // The import has to unwind completely before the card may close, so its future is awaited
    // ahead of canClose.
    waitFor(importing);
    EXPECT_TRUE(card->canClose());
    card->cancel();
    // Cancelling completes the future with no result, which callers can tell apart from a result
    // that holds a notebook, folder or pages.
    EXPECT_EQ(waitFor(closed), std::nullopt);
}

TEST_F(CreateCard, CreatesANotebookOnTheChosenPaper) {
    CreateLibraryCard* card = nullptr;
    auto closed = openCard({.initialFolder = {}}, &card);
    ASSERT_NE(card, nullptr);
    card->nameField()->field()->setText(QStringLiteral("数学ノート"));
    card->paperPicker()->field()->choose(QStringLiteral("ruled"));
    card->dimensions()->sizePicker()->field()->choose(QStringLiteral("B5"));
    // True selects landscape: the page ends up 980 wide and 692 high, the longer side across.
    card->dimensions()->orientationPicker()->field()->choose(true);
    card->create();
    const std::optional<CreateLibraryCardResult> result = waitFor(closed);
    ASSERT_TRUE(result && result->notebook);
    EXPECT_EQ(result->notebook->title, QStringLiteral("数学ノート"));
    ASSERT_EQ(result->notebook->pages.size(), 1);
    const NotePage& page = *result->notebook->pages[0];
    EXPECT_EQ(std::tuple(page.paper, page.width, page.height), std::tuple(QStringLiteral("ruled"), 980.0, 692.0));
    // Compares pointers, so the result has to be the very notebook the library holds and not a
    // copy of it.
    EXPECT_TRUE(library->notebooks().contains(result->notebook));
}

TEST(CreateCardPlatform, PicksFilesOnTheFileSelectorAndTakesNoPhotoWithoutACamera) {
    testing_support::FakePlatform platform;
    platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [](const engine::MethodCall& call) {
        EXPECT_EQ(call.method, QStringLiteral("openFiles"));
        return engine::MethodResult::success(QCborArray{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")});
    });
    // These ports go through the method channels, and the fake platform records each call and
    // plays the other end.
    const CreateLibraryCardPorts ports = CreateLibraryCardPorts::platform();
    QWidget context;
    EXPECT_EQ(waitFor(ports.pickFiles(&context, QStringLiteral("pdf"))),
              (QStringList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")}));
    // Takes the first recorded call apart: its arguments are a map whose acceptedTypes list holds
    // maps with their own extensions, and the requested kind has to arrive there.
    const QCborArray types =
        platform.calls(QString::fromLatin1(engine::channels::kFileSelector)).first().arguments.toMap().value(
            QStringLiteral("acceptedTypes")).toArray();
    EXPECT_EQ(types.first().toMap().value(QStringLiteral("extensions")).toArray().first().toString(),
              QStringLiteral("pdf"));
    EXPECT_EQ(waitFor(ports.takePhoto(&context)), std::nullopt) << "nobody on the camera channel";

    platform.answer(QStringLiteral("corvelle/camera"),
                    [](const engine::MethodCall&) { return engine::MethodResult::success(QByteArray("jpeg")); });
    // The same port now finds an answer, so the camera channel is tried on each call and an
    // earlier miss is not remembered.
    EXPECT_EQ(waitFor(ports.takePhoto(&context)), std::optional<QByteArray>(QByteArray("jpeg")));
}

}  // namespace
}  // namespace notes
