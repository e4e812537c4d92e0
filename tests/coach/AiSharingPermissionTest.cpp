/*
 * Tests the consent that must exist before content goes to the AI: how it is looked up, asked for,
 * saved and withdrawn. A routed settings endpoint plays the account side, with one preference per
 * access token, while the local store holds a copy per owner. Most cases run the check-and-ask
 * step with a scripted dialog, then compare the result, the number of dialogs, the requests and
 * both stores. The last ones drive the settings page through its buttons and check the dialog's
 * wording.
 */
#include "CoachFixture.h"

#include "coach/AiSharingPermission.h"
#include "coach/AiSharingPermissionSettings.h"
#include "coach/ConfirmAiSharing.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/TopSnackBar.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QLabel>

#include <QPromise>

using namespace coach_testing;
using notes::AiSharingDialogContent;
using notes::AiSharingPermission;
using notes::AiSharingSteps;
using notes::NotesAccount;

namespace {

const QString kSettings = QStringLiteral("/api/settings.php");
const char* const kPolicy = AiSharingPermission::kPolicy;

// Leaves out the acceptance time, so a test can tell a planted record from one written by the code
// under test.
QString record(bool accepted, const char* policy) {
    boost::json::object value;
    value["accepted"] = accepted;
    value["policy"] = policy;
    return QString::fromUtf8(json(value));
}

}  // namespace

// The settings service keeps one consent preference per access token.
class Consent : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        server.route(kSettings, [this](const HttpRequestRecord& request) {
            // The whole header value is the key, "Bearer access-1" for instance, which is why
            // preferenceOf adds the prefix.
            const QByteArray token = request.header("authorization");
            const boost::json::object body = bodyOf(request);
            // Comes before the action is looked at, so the flag makes reading and saving fail
            // alike.
            if (failSettings)
                return HttpResponse::json(500, "{\"message\":\"保存できません\"}");
            if (body.at("action") == "save_preference") {
                // The value is itself JSON text held in a string, so reading it back takes a
                // second parse.
                preferences[token] = QString::fromStdString(std::string(body.at("value").as_string()));
                return HttpResponse::json(200, "{\"ok\":true}");
            }
            boost::json::object prefs;
            // An unknown token yields an empty string, while omitPreference drops the key
            // altogether. The two differ: an empty preference lets the owner's local copy count, a
            // missing one makes the check fail.
            if (!omitPreference)
                prefs[AiSharingPermission::kPreferenceKey] = preferences.value(token).toStdString();
            boost::json::object reply;
            reply["preferences"] = prefs;
            return HttpResponse::json(200, json(reply));
        });
    }

    // The check-and-ask step with a dialog that answers `agree` and counts its openings.
    AiSharingSteps steps(bool agree) {
        // The dialog's answer is fixed when the steps are built. The duringDialog hook runs after
        // the opening is counted and before the answer is given, which lets a test change the
        // account or the server while the dialog is up.
        return AiSharingSteps{
            .shown = [] { return true; },
            .ask =
                [this, agree](const AiSharingDialogContent& content) {
                    ++asked;
                    lastContent = content;
                    if (duringDialog)
                        duringDialog();
                    return notes::readyFuture(agree);
                },
            .snackBar = [this](const QString& text, int ms) { snacks << QStringLiteral("%1 (%2)").arg(text).arg(ms); },
            .permission = &permission,
        };
    }
    // Calling this with agree false and getting true shows that a stored consent was enough,
    // because the dialog would have refused.
    bool confirm(bool agree, int images = 1, bool account = true, bool notebook = true) {
        return resultOf(notes::confirmAiSharing(steps(agree), images, account, notebook));
    }
    // An owner without an entry gives an empty string, so a test that must tell absent from empty
    // asks the store directly.
    QString localOf(const char* owner) const { return store.values.value(AiSharingPermission::key(QString::fromUtf8(owner))); }
    QString preferenceOf(const char* token) const { return preferences.value(QByteArray("Bearer ") + token); }

    AiSharingPermission permission;
    QHash<QByteArray, QString> preferences;
    bool failSettings = false;
    bool omitPreference = false;
    int asked = 0;
    AiSharingDialogContent lastContent;
    std::function<void()> duringDialog;
    QStringList snacks;
};

// The key is a fixed prefix followed by the digest in lower-case hex. Changing either part would
// leave consents already stored under the old keys unfound.
TEST_F(Consent, KeysAreTheOwnersDigest) {
    // SHA-256 of "abc".
    EXPECT_EQ(AiSharingPermission::key(QStringLiteral("abc")),
              QStringLiteral("notes_ai_permission_ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_FALSE(AiSharingPermission::accountScoped(QStringLiteral("__guest__")));
    EXPECT_TRUE(AiSharingPermission::accountScoped(QStringLiteral("u1")));
}

TEST_F(Consent, AGuestIsAskedOnceAndTheConsentStaysOnTheDevice) {
    EXPECT_TRUE(confirm(true, 3, false, false));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requestCount(), 0);
    // Compared as text after a parse, so the order of the fields counts too: accepted, policy,
    // accepted_at.
    const boost::json::object stored = parse(localOf("__guest__"));
    EXPECT_EQ(json(stored), QByteArray("{\"accepted\":true,\"policy\":\"") + kPolicy +
                                "\",\"accepted_at\":\"2025-01-04T15:30:00.000Z\"}");
    // The stored consent answers this call without a dialog, so the content checked below still
    // comes from the first call with its three photos.
    EXPECT_TRUE(confirm(true));
    EXPECT_EQ(asked, 1);
    // The dialog of a guest with three photos.
    EXPECT_EQ(lastContent.lines().value(5), QStringLiteral("添付した写真3枚。写真に写った文字や個人情報も送信されます。"));
    EXPECT_EQ(lastContent.lines().last(), QStringLiteral("送信したくない内容は、戻って削除・変更してください。"));
    EXPECT_EQ(lastContent.lines().value(2), QStringLiteral("質問文と回答に必要な会話履歴。"));
}

TEST_F(Consent, AnAccountNeverTakesOverTheGuestsCopy) {
    ASSERT_TRUE(confirm(true, 1, false));
    signIn("access-1", "refresh-1", "u1", "一郎");
    // The refusal is what proves the point: had the guest's consent been reused, this would be
    // true and the dialog count would have stayed at 1.
    EXPECT_FALSE(confirm(false));
    EXPECT_EQ(asked, 2);
    // A refusal is not recorded on the account or on the device.
    EXPECT_EQ(preferenceOf("access-1"), QString());
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("__guest__"))));
}

TEST_F(Consent, AnAccountWithAnEmptyPreferenceCarriesItsOwnLocalCopy) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    store.values[AiSharingPermission::key(QStringLiteral("u1"))] = record(true, kPolicy);
    // The dialog would refuse here, so true can come from nowhere but the local copy.
    EXPECT_TRUE(confirm(false));
    EXPECT_EQ(asked, 0);
    const boost::json::object sent = parse(preferenceOf("access-1"));
    EXPECT_TRUE(sent.at("accepted").as_bool());
    // The planted copy had no time, so the record sent to the account is given one on the way
    // rather than being passed on word for word.
    EXPECT_EQ(sent.at("accepted_at"), "2025-01-04T15:30:00.000Z");
    const auto requests = server.requests(kSettings);
    // One request reads the preferences and one saves the carried copy, in that order.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(json(bodyOf(requests[0])), QByteArray("{\"action\":\"bootstrap\"}"));
    const boost::json::object save = bodyOf(requests[1]);
    EXPECT_EQ(save.at("action"), "save_preference");
    EXPECT_EQ(save.at("key"), "ai_sharing_consent_notes_v1");
}

TEST_F(Consent, StoredRecordsAreJudgedByAcceptanceAndPolicy) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    // Three of the cases below place this valid copy beside an account preference that is
    // outdated, withdrawn or unreadable. They must still be refused, because the local copy counts
    // only when the preference is empty.
    const QString ownCopy = record(true, kPolicy);
    const struct {
        const char* name;
        QString preference;
        bool local;
        bool allowed;
    } cases[] = {
        {"current consent", record(true, kPolicy), false, true},
        {"older policy", record(true, "corvelle-openai-old-v0"), true, false},
        {"withdrawn despite a local copy", record(false, kPolicy), true, false},
        {"not JSON", QStringLiteral("{broken"), true, false},
        {"empty without a copy", QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences[QByteArray("Bearer access-1")] = c.preference;
        // Clears what an earlier case left behind; without it the last case would find a copy and
        // be allowed.
        store.values.remove(AiSharingPermission::key(QStringLiteral("u1")));
        if (c.local)
            store.values[AiSharingPermission::key(QStringLiteral("u1"))] = ownCopy;
        EXPECT_EQ(resultOf(permission.allowed(QStringLiteral("u1"))), c.allowed);
    }
    // Asked again, the new consent replaces the old record.
    preferences[QByteArray("Bearer access-1")] = record(true, "corvelle-openai-old-v0");
    EXPECT_TRUE(confirm(true));
    // The loop asked for the stored state directly and opened no dialog, so this single opening
    // belongs to the confirm above.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(parse(preferenceOf("access-1")).at("policy"), kPolicy);
}

TEST_F(Consent, LocalCopiesThatCannotBeReadAreNoConsent) {
    const QString key = AiSharingPermission::key(QStringLiteral("__guest__"));
    // The optional value separates an entry that does not exist from one with unusable text. The
    // last case holds a valid record, so its refusal can come only from the failing read.
    const struct {
        const char* name;
        std::optional<QString> value;
        bool failRead;
        bool allowed;
    } cases[] = {
        {"current", record(true, kPolicy), false, true},
        {"absent", std::nullopt, false, false},
        {"not JSON", QStringLiteral("nope"), false, false},
        {"older policy", record(true, "old"), false, false},
        {"read fails", record(true, kPolicy), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.values.remove(key);
        if (c.value)
            store.values[key] = *c.value;
        // Failing keys outlast a single read, so they are reset for each case.
        store.failingKeys.clear();
        if (c.failRead)
            store.failingKeys.insert(key);
        EXPECT_EQ(resultOf(permission.localAllowed(QStringLiteral("__guest__"))), c.allowed);
    }
}

TEST_F(Consent, AMissingPreferenceOrAFailedCheckAnswersFalseWithTheSnackBar) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    omitPreference = true;
    // The direct check reports the failure as an error with its own message. The confirm below
    // turns the same failure into false and a snack bar for 4000 ms, without opening the dialog.
    EXPECT_EQ(formatMessageOf(permission.allowed(QStringLiteral("u1"))),
              QStringLiteral("AI同意の共有設定を取得できませんでした。"));
    EXPECT_FALSE(confirm(true));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("アカウントのAI同意を確認できませんでした。通信状態とログインを確認して再試行してください。 (4000)")});
    // Another owner than the signed-in account is refused before anything is sent.
    server.clearRequests();
    EXPECT_EQ(formatMessageOf(permission.allowed(QStringLiteral("u2"))),
              QStringLiteral("同意状況を確認するには再ログインしてください。"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Consent, AFailedSaveAnswersFalseWithItsSnackBar) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    // The server has to break after the first check: failing from the start would end the flow
    // before the dialog, as in the test above.
    duringDialog = [this] { failSettings = true; };
    EXPECT_FALSE(confirm(true));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("AI送信の同意を保存できませんでした。もう一度お試しください。 (4000)")});
    // A save the account did not accept must leave no local copy either, or the device would claim
    // a consent the account lacks.
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
}

TEST_F(Consent, AnOwnerChangeDuringTheDialogStoresNothing) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    // The agreement was given while u1 was signed in. By the time it would be saved the account is
    // u2, so it may be stored for neither of them.
    duringDialog = [this] { signIn("access-2", "refresh-2", "u2", "二郎"); };
    EXPECT_FALSE(confirm(true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(preferenceOf("access-1"), QString());
    EXPECT_EQ(preferenceOf("access-2"), QString());
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u2"))));
}

TEST_F(Consent, AHiddenViewIsNotAsked) {
    // The dialog would agree, so the false result comes from the hidden view alone.
    AiSharingSteps hidden = steps(true);
    hidden.shown = [] { return false; };
    EXPECT_FALSE(resultOf(notes::confirmAiSharing(hidden, 1, false)));
    EXPECT_EQ(asked, 0);
}

TEST_F(Consent, WithdrawalDeletesOnlyThatOwnersEntry) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    // Three owners hold the same valid record, so a deletion that reaches too far shows up in the
    // checks below.
    store.values[AiSharingPermission::key(QStringLiteral("u1"))] = record(true, kPolicy);
    store.values[AiSharingPermission::key(QStringLiteral("u2"))] = record(true, kPolicy);
    store.values[AiSharingPermission::key(QStringLiteral("__guest__"))] = record(true, kPolicy);
    resultOf(permission.withdraw(QStringLiteral("u1")));
    // Withdrawal writes a refusing record rather than clearing the preference, since an empty
    // preference would let a local copy count again. Comparing parsed values ignores field order
    // but would reveal an extra field such as a time.
    EXPECT_EQ(parse(preferenceOf("access-1")), parse(record(false, kPolicy)));
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("u2"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("__guest__"))));
    EXPECT_FALSE(resultOf(permission.allowed(QStringLiteral("u1"))));
}

namespace {

// The widgets of the page's current content (replaced contents are hidden until deleted).
template <typename T>
T* shownChild(const notes::AiSharingPermissionSettings& page, const char* name) {
    // Visibility is asked relative to the page because the host window is not shown in these
    // tests; plain isVisible would be false for each child.
    for (T* child : page.findChildren<T*>(QString::fromLatin1(name)))
        if (child->isVisibleTo(&page))
            return child;
    return nullptr;
}

// A page without a state line gives an empty string, so a comparison with the expected text fails
// instead of crashing.
QString shownState(const notes::AiSharingPermissionSettings& page) {
    auto* state = shownChild<notes::SettingsText>(page, "settings-ai-consent-state");
    return state ? state->text() : QString();
}

QAbstractButton* shownButton(const notes::AiSharingPermissionSettings& page, const char* name) {
    return shownChild<QAbstractButton>(page, name);
}

// Covers both kinds of waiting: the check that runs when the page opens and the save started by a
// button.
bool settled(const notes::AiSharingPermissionSettings& page) { return !page.pending() && !page.busy(); }

// Overlay entries that are not snack bars, or whose content is not a label, are passed over.
QStringList snackTexts(QWidget* host) {
    QStringList texts;
    for (series::SeriesOverlayEntry* entry : series::SeriesOverlay::root(host)->entries())
        if (auto* view = qobject_cast<notes::TopSnackBarView*>(entry->widget()))
            if (auto* label = qobject_cast<QLabel*>(view->content()))
                texts << label->text();
    return texts;
}

}  // namespace

// The settings page: unknown, then agreed through its button (busy on the way), then
// withdrawn; the page's owner is the one of the moment it opened.
TEST_F(Consent, TheSettingsPageAgreesAndWithdraws) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    QWidget host;
    series::SeriesOverlay::attach(&host);
    auto* page = new notes::AiSharingPermissionSettings(&host, &permission);
    // Checked straight after construction, before the wait below gives the consent check a chance
    // to finish.
    EXPECT_TRUE(page->pending());
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page); }, 20000));
    EXPECT_EQ(page->owner(), QStringLiteral("u1"));
    EXPECT_EQ(shownState(*page), QStringLiteral("未同意"));
    QAbstractButton* accept = shownButton(*page, "settings-ai-consent-accept");
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->text(), QStringLiteral("内容を確認して同意する"));
    EXPECT_FALSE(shownButton(*page, "settings-ai-consent-withdraw"));
    accept->click();
    ASSERT_TRUE(page->busy());
    // Looked up again because the click replaces the page's content; the earlier pointer belongs
    // to the old button.
    QAbstractButton* saving = shownButton(*page, "settings-ai-consent-accept");
    ASSERT_TRUE(saving);
    EXPECT_EQ(saving->text(), QStringLiteral("保存中…"));
    EXPECT_FALSE(saving->isEnabled());
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page); }, 20000));
    EXPECT_TRUE(page->consented());
    EXPECT_EQ(shownState(*page), QStringLiteral("同意済み"));
    EXPECT_TRUE(parse(preferenceOf("access-1")).at("accepted").as_bool());
    EXPECT_FALSE(localOf("u1").isEmpty());

    // Planted so that the withdrawal below can be seen to leave the guest's entry in place.
    store.values[AiSharingPermission::key(QStringLiteral("__guest__"))] = record(true, kPolicy);
    QAbstractButton* withdraw = shownButton(*page, "settings-ai-consent-withdraw");
    ASSERT_TRUE(withdraw);
    withdraw->click();
    // Read right after the click, while the update is still running; after the wait the button is
    // gone from the shown content.
    EXPECT_EQ(shownButton(*page, "settings-ai-consent-withdraw")->text(), QStringLiteral("更新中…"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page); }, 20000));
    EXPECT_EQ(shownState(*page), QStringLiteral("未同意"));
    EXPECT_TRUE(localOf("u1").isEmpty());
    EXPECT_FALSE(localOf("__guest__").isEmpty());

    // A failed save keeps the page as it was and says so.
    failSettings = true;
    // The withdrawal has brought the accept button back, so the same page can try again, this time
    // against a failing server.
    shownButton(*page, "settings-ai-consent-accept")->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page); }, 20000));
    EXPECT_EQ(shownState(*page), QStringLiteral("未同意"));
    EXPECT_TRUE(snackTexts(&host).contains(notes::AiSharingPermissionSettings::kAllowFailed));
}

TEST_F(Consent, TheSettingsPageOffersARetryWhenTheCheckFails) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    omitPreference = true;
    QWidget host;
    auto* page = new notes::AiSharingPermissionSettings(&host, &permission);
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page); }, 20000));
    EXPECT_TRUE(page->failed());
    QAbstractButton* retry = shownButton(*page, "settings-ai-consent-retry");
    ASSERT_TRUE(retry);
    // Both changes must be in place before the click: the reply has its key again, and the value
    // under it is a current consent.
    omitPreference = false;
    preferences[QByteArray("Bearer access-1")] = record(true, kPolicy);
    retry->click();
    // Waiting for settled alone could end on the old failure, so the failed state has to clear as
    // well.
    ASSERT_TRUE(testing_support::waitUntil([&] { return settled(*page) && !page->failed(); }, 20000));
    EXPECT_EQ(shownState(*page), QStringLiteral("同意済み"));
}

TEST(AiSharingDialog, NotebookAndAccountLines) {
    // The values are image count, account and notebook. The account adds study records and an
    // identifier to the third line, and the notebook changes the sixth to preview images.
    const QStringList lines = AiSharingDialogContent{2, true, true}.lines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], QStringLiteral("質問文と回答に必要な会話履歴（過去の添付画像を含む場合があります）、学習記録・教材情報、アカウントを区別する識別子。"));
    EXPECT_EQ(lines[5], QStringLiteral("表示中のプレビュー画像（ノートの選択範囲またはページ）2枚と、ページ名・質問の設定。画像内の手書き・写真・文字も送信されます。"));
    // With a notebook but no image, the sixth line speaks of the note's text. With neither, that
    // line is dropped, leaving six instead of seven.
    EXPECT_EQ(AiSharingDialogContent({0, false, true}).lines()[5], QStringLiteral("確認したノートの本文・ページ名と、質問の設定。"));
    EXPECT_EQ(AiSharingDialogContent({0, false, false}).lines().size(), 6);
}
