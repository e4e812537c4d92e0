#include "CoachFixture.h"

#include "coach/AiSharingPermission.h"
#include "coach/ConfirmAiSharing.h"

#include <QPromise>

using namespace coach_testing;
using notes::AiSharingDialogContent;
using notes::AiSharingPermission;
using notes::AiSharingSteps;
using notes::NotesAccount;

namespace {

const QString kSettings = QStringLiteral("/api/settings.php");
const char* const kPolicy = AiSharingPermission::kPolicy;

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
            const QByteArray token = request.header("authorization");
            const boost::json::object body = bodyOf(request);
            if (failSettings)
                return HttpResponse::json(500, "{\"message\":\"保存できません\"}");
            if (body.at("action") == "save_preference") {
                preferences[token] = QString::fromStdString(std::string(body.at("value").as_string()));
                return HttpResponse::json(200, "{\"ok\":true}");
            }
            boost::json::object prefs;
            if (!omitPreference)
                prefs[AiSharingPermission::kPreferenceKey] = preferences.value(token).toStdString();
            boost::json::object reply;
            reply["preferences"] = prefs;
            return HttpResponse::json(200, json(reply));
        });
    }

    // The check-and-ask step with a dialog that answers `agree` and counts its openings.
    AiSharingSteps steps(bool agree) {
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
    bool confirm(bool agree, int images = 1, bool account = true, bool notebook = true) {
        return resultOf(notes::confirmAiSharing(steps(agree), images, account, notebook));
    }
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
    const boost::json::object stored = parse(localOf("__guest__"));
    EXPECT_EQ(json(stored), QByteArray("{\"accepted\":true,\"policy\":\"") + kPolicy +
                                "\",\"accepted_at\":\"2025-01-04T15:30:00.000Z\"}");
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
    EXPECT_FALSE(confirm(false));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(preferenceOf("access-1"), QString());
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("__guest__"))));
}

TEST_F(Consent, AnAccountWithAnEmptyPreferenceCarriesItsOwnLocalCopy) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    store.values[AiSharingPermission::key(QStringLiteral("u1"))] = record(true, kPolicy);
    EXPECT_TRUE(confirm(false));
    EXPECT_EQ(asked, 0);
    const boost::json::object sent = parse(preferenceOf("access-1"));
    EXPECT_TRUE(sent.at("accepted").as_bool());
    EXPECT_EQ(sent.at("accepted_at"), "2025-01-04T15:30:00.000Z");
    const auto requests = server.requests(kSettings);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(json(bodyOf(requests[0])), QByteArray("{\"action\":\"bootstrap\"}"));
    const boost::json::object save = bodyOf(requests[1]);
    EXPECT_EQ(save.at("action"), "save_preference");
    EXPECT_EQ(save.at("key"), "ai_sharing_consent_notes_v1");
}

TEST_F(Consent, StoredRecordsAreJudgedByAcceptanceAndPolicy) {
    signIn("access-1", "refresh-1", "u1", "一郎");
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
        store.values.remove(AiSharingPermission::key(QStringLiteral("u1")));
        if (c.local)
            store.values[AiSharingPermission::key(QStringLiteral("u1"))] = ownCopy;
        EXPECT_EQ(resultOf(permission.allowed(QStringLiteral("u1"))), c.allowed);
    }
    // Asked again, the new consent replaces the old record.
    preferences[QByteArray("Bearer access-1")] = record(true, "corvelle-openai-old-v0");
    EXPECT_TRUE(confirm(true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(parse(preferenceOf("access-1")).at("policy"), kPolicy);
}

TEST_F(Consent, LocalCopiesThatCannotBeReadAreNoConsent) {
    const QString key = AiSharingPermission::key(QStringLiteral("__guest__"));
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
        store.failingKeys.clear();
        if (c.failRead)
            store.failingKeys.insert(key);
        EXPECT_EQ(resultOf(permission.localAllowed(QStringLiteral("__guest__"))), c.allowed);
    }
}

TEST_F(Consent, AMissingPreferenceOrAFailedCheckAnswersFalseWithTheSnackBar) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    omitPreference = true;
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
    duringDialog = [this] { failSettings = true; };
    EXPECT_FALSE(confirm(true));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("AI送信の同意を保存できませんでした。もう一度お試しください。 (4000)")});
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
}

TEST_F(Consent, AnOwnerChangeDuringTheDialogStoresNothing) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    duringDialog = [this] { signIn("access-2", "refresh-2", "u2", "二郎"); };
    EXPECT_FALSE(confirm(true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(preferenceOf("access-1"), QString());
    EXPECT_EQ(preferenceOf("access-2"), QString());
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u2"))));
}

TEST_F(Consent, AHiddenViewIsNotAsked) {
    AiSharingSteps hidden = steps(true);
    hidden.shown = [] { return false; };
    EXPECT_FALSE(resultOf(notes::confirmAiSharing(hidden, 1, false)));
    EXPECT_EQ(asked, 0);
}

TEST_F(Consent, WithdrawalDeletesOnlyThatOwnersEntry) {
    signIn("access-1", "refresh-1", "u1", "一郎");
    store.values[AiSharingPermission::key(QStringLiteral("u1"))] = record(true, kPolicy);
    store.values[AiSharingPermission::key(QStringLiteral("u2"))] = record(true, kPolicy);
    store.values[AiSharingPermission::key(QStringLiteral("__guest__"))] = record(true, kPolicy);
    resultOf(permission.withdraw(QStringLiteral("u1")));
    EXPECT_EQ(parse(preferenceOf("access-1")), parse(record(false, kPolicy)));
    EXPECT_FALSE(store.values.contains(AiSharingPermission::key(QStringLiteral("u1"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("u2"))));
    EXPECT_TRUE(store.values.contains(AiSharingPermission::key(QStringLiteral("__guest__"))));
    EXPECT_FALSE(resultOf(permission.allowed(QStringLiteral("u1"))));
}

TEST(AiSharingDialog, NotebookAndAccountLines) {
    const QStringList lines = AiSharingDialogContent{2, true, true}.lines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], QStringLiteral("質問文と回答に必要な会話履歴（過去の添付画像を含む場合があります）、学習記録・教材情報、アカウントを区別する識別子。"));
    EXPECT_EQ(lines[5], QStringLiteral("表示中のプレビュー画像（ノートの選択範囲またはページ）2枚と、ページ名・質問の設定。画像内の手書き・写真・文字も送信されます。"));
    EXPECT_EQ(AiSharingDialogContent({0, false, true}).lines()[5], QStringLiteral("確認したノートの本文・ページ名と、質問の設定。"));
    EXPECT_EQ(AiSharingDialogContent({0, false, false}).lines().size(), 6);
}
