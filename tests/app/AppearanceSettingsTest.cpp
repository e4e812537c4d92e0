// The settings sheet: its index and inline pickers, the light or dark look that follows
// the display mode at once, the save-mode rewrite over a library, the pen-only switch and
// the support form.

#include "account_ui/AccountSettingsContent.h"
#include "account_ui/AccountSettingsInfo.h"
#include "app/AppearanceSettings.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesCardTheme.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "library/GoogleDriveAuth.h"
#include "library/LibraryClock.h"
#include "library/LibraryCloud.h"
#include "library/NotesSyncCard.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/LocalStoreError.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "shell/PageWindow.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

namespace notes {
namespace {

using testing_support::ManualAnimationDriver;
using testing_support::waitUntil;

QString assetsFolder() { return QStringLiteral(QV_SOURCE_DIR "/assets"); }

// A file store in the test's folder whose notebook writes fail from the n-th one on,
// once armed.
class FailingStore : public LocalStore {
public:
    explicit FailingStore(const QString& folder) : LocalStore(options(folder)) {}
    bool isBaseKind() const override { return true; }
    QFuture<void> save(const QString& id, const QByteArray& text) override {
        // The count runs only while armed, because the first condition cuts the second off. With
        // failAt at 3 the first two saves go through, and the third and all later ones fail.
        if (failAt > 0 && ++saves >= failAt)
            return engine::failedFuture<void>(std::make_exception_ptr(LocalStoreError(QStringLiteral("full"))));
        return LocalStore::save(id, text);
    }
    int failAt = 0;
    int saves = 0;

private:
    // Static, because it runs while the base class is still being constructed and no member may be
    // used yet.
    static LocalStoreOptions options(const QString& folder) {
        LocalStoreOptions made;
        made.supportFolder = [folder] { return folder; };
        return made;
    }
};

// The sheet works on a NotesAppearance of the fixture's own and not on the shared instance, so no
// choice made here reaches another test. Animations move only when the manual driver is advanced,
// which settle does.
class AppearanceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(assetsFolder());
        store.setSupportFolder(folder.path());
        files = std::make_shared<FailingStore>(folder.path());
        library = std::make_shared<Library>(LibraryOptions{.store = files});
        page.show(QSize(1280, 800), driver);
    }
    // The page closes first, then the preference writes it started are awaited, as the temporary
    // folder goes away with the fixture.
    void TearDown() override {
        page.close();
        testing_support::waitFor(store.whenIdle());
        NotesIcon::setAssetsFolder(QString());
    }

    // Each notebook is saved through the failing store and awaited before the next, so the store
    // must not be armed yet.
    void addNotebooks(const QList<bool>& autoSaves) {
        for (qsizetype i = 0; i < autoSaves.size(); ++i) {
            auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート%1").arg(i + 1));
            notebook->autoSave = autoSaves[i];
            ASSERT_TRUE(testing_support::waitFor(library->createNotebook(notebook)));
        }
    }
    // Without a library the sheet gets null, which leaves only the preferences to change. The
    // sheet is looked up after settling, and a test that opens twice has to close the first one
    // before, or the lookup could find the old sheet.
    void open(bool withLibrary = true) {
        (void)showAppearanceSettings(page.pageContent, withLibrary ? library : nullptr, &store);
        settle();
        settings = page.window->findChild<AppearanceSettings*>();
        ASSERT_TRUE(settings);
    }
    void settle(int ms = 700) { testing_support::PageWindow::settle(driver, ms); }
    template <typename T = SettingsRow>
    T* find(const QString& key) const {
        // Finds hidden widgets as well, so a row in a closed picker is found like any other.
        return page.window->findChild<T*>(key);
    }
    void tap(const QString& key) {
        SettingsRow* row = find(key);
        ASSERT_TRUE(row) << key.toStdString();
        // Calls the row directly instead of sending a mouse event, so a row that is not shown
        // still answers.
        row->tap();
        settle();
    }
    // Empty when no message has been shown, which the tests use as the sign that nothing went
    // wrong.
    QString lastSnack() const {
        const QList<NotesSnackBar*> bars = page.window->findChildren<NotesSnackBar*>();
        return bars.isEmpty() ? QString() : bars.last()->message();
    }
    QList<bool> autoSaves() const {
        QList<bool> flags;
        for (const NotebookPtr& notebook : library->notebooks())
            flags.append(notebook->autoSave);
        return flags;
    }

    QTemporaryDir folder;
    NotesAppearance store;
    std::shared_ptr<FailingStore> files;
    std::shared_ptr<Library> library;
    ManualAnimationDriver driver;
    testing_support::PageWindow page;
    // Becomes null by itself when the sheet is destroyed.
    QPointer<AppearanceSettings> settings;
};

TEST_F(AppearanceSettingsTest, TheIndexHasThreeGroupsAndDarkTurnsTheSheetDarkAtOnce) {
    open();
    QScrollArea* index = find<QScrollArea>(QStringLiteral("settings-scroll-index"));
    ASSERT_TRUE(index);
    // Direct children only, so a group nested inside another would not be counted.
    EXPECT_EQ(index->widget()->findChildren<SettingsRowGroup*>(Qt::FindDirectChildrenOnly).size(), 3);
    EXPECT_EQ(settings->title(), QStringLiteral("アプリ設定"));
    EXPECT_EQ(find(QStringLiteral("settings-category-表示モード"))->options().subtitle, QStringLiteral("端末に合わせる"));
    EXPECT_EQ(find(QStringLiteral("settings-category-同期")), nullptr);
    // Found before the tap and read again after it: the same theme widget has to turn dark in
    // place, without the sheet being opened again.
    auto* card = page.window->findChild<NotesCardTheme*>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->dark());

    tap(QStringLiteral("settings-category-表示モード"));
    tap(QStringLiteral("display-mode-dark"));
    EXPECT_TRUE(card->dark());
    EXPECT_EQ(store.themeMode, ThemeMode::Dark);
    EXPECT_EQ(find(QStringLiteral("settings-category-表示モード"))->options().subtitle, QStringLiteral("ダーク"));
    EXPECT_EQ(find(QStringLiteral("display-mode-dark"))->options().trailing, SettingsTrailing::Check);
    // The picker stays open after a choice.
    EXPECT_EQ(settings->expanded(), QStringLiteral("表示モード"));
}

TEST_F(AppearanceSettingsTest, TheSyncRowFollowsWhetherDriveSyncIsSupported) {
    NotesDriveSync drive(LibraryClock::system());
    testing_support::waitFor(drive.load(*library));
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured);
        // An empty client stands for a build without Drive sync and a filled one for a build with
        // it. The value is shared by the whole process, so the last line of the test takes it away
        // again.
        DriveClient::setForTesting(configured ? std::optional(DriveClient{QStringLiteral("id"), QStringLiteral("secret")})
                                              : std::optional(DriveClient{}));
        open();
        EXPECT_EQ(find(QStringLiteral("settings-sync-google-drive")) != nullptr, configured);
        if (configured) {
            tap(QStringLiteral("settings-sync-google-drive"));
            EXPECT_TRUE(waitUntil([&] { return page.window->findChild<NotesDriveSyncPage*>() != nullptr; }));
        }
        NotesSettingsFlow* flow = NotesSettingsFlow::of(settings);
        ASSERT_TRUE(flow);
        // The whole flow is closed, so the next round opens a new sheet that reads the new
        // setting.
        flow->close();
        settle();
    }
    // Without a library there is no sync section.
    open(false);
    // The client is still the filled one from the last round, so the row is missing only because
    // there is no library.
    EXPECT_EQ(find(QStringLiteral("settings-sync-google-drive")), nullptr);
    DriveClient::setForTesting(std::nullopt);
}

TEST_F(AppearanceSettingsTest, OneInlinePickerIsOpenAtATime) {
    open();
    tap(QStringLiteral("settings-category-表示モード"));
    // Kept across the next tap: a closed picker stays in the tree with no height instead of being
    // deleted.
    QWidget* display = find<QWidget>(QStringLiteral("settings-expanded-表示モード"));
    ASSERT_TRUE(display);
    EXPECT_GT(display->height(), 100);
    tap(QStringLiteral("settings-category-保存"));
    EXPECT_EQ(settings->expanded(), QStringLiteral("保存"));
    EXPECT_EQ(display->height(), 0);
    EXPECT_GT(find<QWidget>(QStringLiteral("settings-expanded-保存"))->height(), 50);
    tap(QStringLiteral("pdf-quality-450"));  // hidden rows still answer; the value is stored
    EXPECT_EQ(store.pdfDpi, 450);
    // The subtitle follows the stored value although this picker was never opened.
    EXPECT_EQ(find(QStringLiteral("settings-category-PDFの表示品質"))->options().subtitle, QStringLiteral("450 dpi"));
}

TEST_F(AppearanceSettingsTest, MixedFlagsCheckNoRowAndAChoiceSetsEveryNotebookButPurgedOnes) {
    addNotebooks({true, false, true, false});
    // The remaining flags are true, false, true, so they are still mixed without the purged
    // notebook. The rewrite turns only the second one on, and the purged fourth keeps its false.
    library->notebooks()[3]->purged = true;
    open();
    tap(QStringLiteral("settings-category-保存"));
    EXPECT_EQ(find<SettingsText>(QStringLiteral("settings-save-mode-status"))->text(),
              QStringLiteral("ノートごとに設定が異なります。選ぶとすべてに適用します。"));
    EXPECT_EQ(find(QStringLiteral("settings-save-mode-true"))->options().trailing, SettingsTrailing::None);
    EXPECT_EQ(find(QStringLiteral("settings-save-mode-false"))->options().trailing, SettingsTrailing::None);

    // The future is not awaited at once, so the next two lines see the sheet while it is busy: the
    // status text and the disabled rows must already be set when the call returns.
    QFuture<void> rewrite = settings->changeSaveMode(true);
    EXPECT_EQ(find<SettingsText>(QStringLiteral("settings-save-mode-status"))->text(), QStringLiteral("保存方式を変更中…"));
    EXPECT_FALSE(find(QStringLiteral("settings-save-mode-true"))->isEnabled());
    testing_support::waitFor(rewrite);
    EXPECT_EQ(autoSaves(), (QList<bool>{true, true, true, false}));
    EXPECT_EQ(store.defaultAutoSave, true);
    EXPECT_EQ(find(QStringLiteral("settings-save-mode-true"))->options().trailing, SettingsTrailing::Check);
    EXPECT_EQ(find<SettingsText>(QStringLiteral("settings-save-mode-status"))->text(), QStringLiteral("書いた内容を自動で保存します。"));
}

TEST_F(AppearanceSettingsTest, AFailingSaveAtTheThirdOfFiveRestoresTheDefault) {
    addNotebooks({true, true, true, true, true});
    open();
    files->saves = 0;
    // Armed only after the five notebooks were created, so their own saves do not count. Of the
    // five rewrites the first two land and the third fails.
    files->failAt = 3;
    testing_support::waitFor(settings->changeSaveMode(false));
    settle();
    // The first two keep the new mode, the third gets its old flag back, and the last two are not
    // changed.
    EXPECT_EQ(autoSaves(), (QList<bool>{false, false, true, true, true}));
    // The default was unset before the change, so restoring it means unset again and not true.
    EXPECT_FALSE(store.defaultAutoSave.has_value());
    EXPECT_EQ(lastSnack(), QStringLiteral("保存方式を変更できませんでした。空き容量を確認してください。"));
    EXPECT_FALSE(settings->saveModeBusy());
    // Two notebooks off and three on, so the sheet has to show the mixed state afterwards.
    EXPECT_TRUE(SaveModeState::of(store, library.get()).mixed);
}

TEST_F(AppearanceSettingsTest, WithoutALibraryOnlyThePreferenceChanges) {
    open(false);
    testing_support::waitFor(settings->changeSaveMode(false));
    // An optional compared with false: an unset default would not pass.
    EXPECT_EQ(store.defaultAutoSave, false);
    tap(QStringLiteral("settings-category-保存"));
    EXPECT_EQ(find<SettingsText>(QStringLiteral("settings-save-mode-status"))->text(),
              QStringLiteral("右上の保存ボタンで内容を保存します。"));
}

TEST_F(AppearanceSettingsTest, PenOnlyOffTurnsStylusRejectionToStandard) {
    // Set before the sheet opens, so turning the switch off has something to change.
    store.palmRejection = QStringLiteral("stylus");
    open();
    tap(QStringLiteral("settings-category-筆記と操作"));
    EXPECT_EQ(settings->title(), QStringLiteral("筆記と操作"));
    auto* penOnly = find<SettingsSwitchRow>(QStringLiteral("settings-pen-only"));
    ASSERT_TRUE(penOnly);
    EXPECT_TRUE(penOnly->value());
    penOnly->toggle();
    EXPECT_FALSE(store.stylusOnly);
    EXPECT_EQ(store.palmRejection, QStringLiteral("standard"));
    // Turning it on again is checked for the pen-only flag alone; nothing is said here about the
    // rejection mode.
    penOnly->toggle();
    EXPECT_TRUE(store.stylusOnly);
}

TEST_F(AppearanceSettingsTest, AFailedSaveSaysSo) {
    // The support "folder" is a file: nothing can be written under it.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store.setSupportFolder(blocker.fileName());
    open();
    tap(QStringLiteral("settings-category-表示モード"));
    tap(QStringLiteral("display-mode-light"));
    // The driver is advanced inside the condition, because the message needs both: real time for
    // the write to fail and driver time for the bar to appear.
    ASSERT_TRUE(waitUntil([&] { settle(50); return !lastSnack().isEmpty(); }));
    EXPECT_EQ(lastSnack(), QStringLiteral("設定を保存できませんでした。空き容量を確認してください。"));
    EXPECT_EQ(store.themeMode, ThemeMode::Light);  // kept in memory
}

struct SupportCase {
    // Printed when the expectation fails, to tell the cases apart.
    const char* what;
    std::optional<bool> opened;  // none: the launcher fails
    // Whether the sheet is expected to tell the user that the form could not be opened. A refusal
    // and an error both lead to the same message.
    bool message;
};

// Takes over the whole fixture of the sheet and adds the case as a parameter.
class SupportForm : public AppearanceSettingsTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(SupportForm, OpensTheFormFromNotesOrSaysItCouldNot) {
    const SupportCase& c = GetParam();
    testing_support::FakePlatform platform;
    const QString channel = QString::fromLatin1(engine::channels::kUrlLauncher);
    platform.answer(channel, [&](const engine::MethodCall&) {
        // No value turns into an error from the platform, while false is a proper answer that says
        // the link was not opened.
        return c.opened ? engine::MethodResult::success(*c.opened)
                        : engine::MethodResult::error(QStringLiteral("failed"), QStringLiteral("no browser"));
    });
    open();
    testing_support::waitFor(settings->openSupport());
    settle();
    // Exactly one call, so a refused or failed launch must not be followed by a second try.
    ASSERT_EQ(platform.calls(channel).size(), 1);
    const QCborMap arguments = platform.calls(channel).first().arguments.toMap();
    // Only the end of the address is compared, so the host in front of it may change.
    EXPECT_TRUE(arguments.value(QStringLiteral("url")).toString().endsWith(QStringLiteral("/support/?from=notes")));
    EXPECT_EQ(arguments.value(QStringLiteral("mode")).toString(), QStringLiteral("externalApplication"));
    EXPECT_EQ(lastSnack(), c.message ? QStringLiteral("お問い合わせフォームを開けませんでした。") : QString()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Launches, SupportForm,
                         ::testing::Values(SupportCase{"opened", true, false}, SupportCase{"refused", false, true},
                                           SupportCase{"failed", std::nullopt, true}));

TEST_F(AppearanceSettingsTest, BackReturnsThroughTheSectionsAndDoneClosesTheSheet) {
    open();
    settings->openSection(QStringLiteral("筆記と操作"));
    // The title cross-fades from the index's to the section's.
    auto* title = find<SettingsText>(QStringLiteral("settings-title-筆記と操作"));
    ASSERT_TRUE(title);
    // Half of the fade's time. The wide bounds only ask that the title is somewhere between the
    // two texts, whatever the easing makes of that moment.
    driver.advanceBy(AppearanceSettings::kTitleFadeMs / 2);
    EXPECT_GT(title->crossFade(), 0.2);
    EXPECT_LT(title->crossFade(), 0.8);
    settle();
    EXPECT_EQ(title->crossFade(), 1.0);
    EXPECT_EQ(settings->section(), QStringLiteral("筆記と操作"));
    EXPECT_TRUE(find<QScrollArea>(QStringLiteral("settings-scroll-筆記と操作")));
    settings->backSection();
    settle();
    // No value means the index, and a backward move leaves the sheet's direction flag off.
    EXPECT_FALSE(settings->section().has_value());
    EXPECT_FALSE(settings->forward());
    // Back with an empty history stays on the index.
    settings->backSection();
    EXPECT_FALSE(settings->section().has_value());
    settings->done();
    settle();
    // Only the page under the sheet is left.
    EXPECT_EQ(page.navigator->routes().size(), 1);
}

TEST_F(AppearanceSettingsTest, TheAccountSectionsGoBackThroughTheirHistoryWithTheEditNotice) {
    open();
    settings->openSection(QStringLiteral("アカウントとプライバシー"));
    settings->openSection(QStringLiteral("アカウント情報"));
    // Three sections are opened one after the other, so the history is deep enough to show which
    // of them the edit drops.
    settings->openSection(QStringLiteral("表示名・ハンドルネーム"));
    settle();
    EXPECT_TRUE(settings->editingAccount());
    ASSERT_TRUE(find<AccountSettingsEditPage>(QStringLiteral("account-edit-page-profile")));
    // The argument picks the notice: "profile" gives the text for a saved account, "email" the one
    // about the confirmation mail.
    settings->finishAccountEdit(QStringLiteral("profile"));
    settle();
    EXPECT_EQ(settings->section(), QStringLiteral("アカウント情報"));
    EXPECT_EQ(settings->notice(), QStringLiteral("アカウント情報を保存しました。"));
    ASSERT_TRUE(find<AccountSettingsInfo>(QStringLiteral("account-settings-info")));
    EXPECT_EQ(find<AccountSettingsInfo>(QStringLiteral("account-settings-info"))->shownMessage(),
              QStringLiteral("アカウント情報を保存しました。"));
    // Back from here leads to the privacy section and then to the index, so the finished edit page
    // is not left in the history.
    settings->backSection();
    EXPECT_EQ(settings->section(), QStringLiteral("アカウントとプライバシー"));
    settings->backSection();
    EXPECT_FALSE(settings->section().has_value());

    // With an empty history an e-mail edit still returns to "アカウント情報"; opening a
    // section clears the notice.
    settings->openSection(QStringLiteral("メールアドレスを変更"));
    settle();
    // Back to the index first, so the edit below finishes with no section to return to.
    settings->backSection();
    settings->finishAccountEdit(QStringLiteral("email"));
    settle();
    EXPECT_EQ(settings->section(), QStringLiteral("アカウント情報"));
    EXPECT_EQ(settings->notice(), QStringLiteral("新しいメールアドレスへ確認メールを送信しました。確認後に変更されます。"));
    settings->openSection(QStringLiteral("素材クレジット"));
    EXPECT_FALSE(settings->notice().has_value());
    settle();
    EXPECT_TRUE(find<NotesCreditsContent>(QStringLiteral("asset-credits")));
}

}  // namespace
}  // namespace notes
