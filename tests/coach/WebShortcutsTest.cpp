#include "coach/StudyWeb.h"
#include "coach/WebShortcuts.h"

#include "account/ServiceJson.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/LocalStore.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using notes::LocalStore;
using notes::StudyWeb;
using notes::WebShortcuts;
using notes::WebSite;

namespace {

const QString kFileName = QStringLiteral("notes_web_shortcuts.json");

// A store whose writes of the sites file fail.
class FailingStore : public LocalStore {
public:
    using LocalStore::LocalStore;
    QFuture<void> writeWebShortcuts(const QString&) override {
        return engine::failedFuture<void>(std::runtime_error("disk full"));
    }
};

class Sites : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    notes::LocalStoreOptions options() const {
        const QString path = folder.path();
        return {.supportFolder = [path] { return path; }};
    }
    QString filePath() const { return folder.path() + QLatin1Char('/') + kFileName; }
    void writeFile(const QByteArray& bytes) const {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    boost::json::array fileArray() const {
        QFile file(filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size()))).as_array();
    }
    static boost::json::array validSites(int count) {
        boost::json::array sites;
        for (int i = 0; i < count; ++i)
            sites.emplace_back(boost::json::object{{"name", "サイト" + std::to_string(i)},
                                                   {"url", "https://s" + std::to_string(i) + ".example.jp/"}});
        return sites;
    }
    std::unique_ptr<WebShortcuts> loaded() {
        auto shortcuts = std::make_unique<WebShortcuts>(std::make_shared<LocalStore>(options()));
        testing_support::waitFor(shortcuts->load());
        return shortcuts;
    }

    QTemporaryDir folder;
};

}  // namespace

TEST(StudySiteUri, ChecksAndNormalisesLinks) {
    struct Case {
        QString input;
        std::optional<QString> link;
    };
    const QString host = QStringLiteral("a.jp/");
    const QString longPath = QString(2048 - QStringLiteral("https://").size() - host.size(), QLatin1Char('x'));
    const Case cases[] = {
        {QStringLiteral("  example.com/study "), QStringLiteral("https://example.com/study")},
        {QStringLiteral("http://example.com"), QStringLiteral("http://example.com")},
        {QStringLiteral("HTTPS://Example.COM:443/Path"), QStringLiteral("https://example.com/Path")},
        {QStringLiteral("https://example.com:8443/"), QStringLiteral("https://example.com:8443/")},
        {QStringLiteral("ftp://example.com/"), std::nullopt},
        {QStringLiteral("https://user:secret@example.com/"), std::nullopt},
        {QStringLiteral("user@example.com"), std::nullopt},
        {QStringLiteral("javascript://alert(1)"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("https://exa mple.com/"), std::nullopt},
        {host + longPath, QStringLiteral("https://") + host + longPath},  // 2048 characters
        {host + longPath + QLatin1Char('x'), std::nullopt},                // 2049
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = notes::studySiteUri(c.input);
        EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.link)
            << c.input.left(60).toStdString();
    }
    EXPECT_EQ(notes::studySiteIconUri(QUrl(QStringLiteral("https://a.jp:8443/x"))).toString(),
              QStringLiteral("https://a.jp:8443/favicon.ico"));
    EXPECT_EQ(notes::studySiteIconUri(QUrl(QStringLiteral("http://a.jp:8080/x"))).toString(),
              QStringLiteral("https://a.jp/favicon.ico"));
}

TEST_F(Sites, AFileOfMoreThanAHundredShowsAHundredAndKeepsTheRest) {
    boost::json::array entries = validSites(150);
    entries[1] = boost::json::object{{"name", 12}, {"url", "https://number.example.jp/"}};  // skipped
    entries[2] = boost::json::object{{"name", "不正"}, {"url", "ftp://x.example.jp/"}};       // skipped
    entries[3] = "not a site";                                                                // skipped
    writeFile(notes::servicejson::encode(entries));
    std::unique_ptr<WebShortcuts> shortcuts = loaded();
    EXPECT_EQ(shortcuts->sites().size(), 97);
    EXPECT_EQ(shortcuts->sites().front(), (WebSite{QStringLiteral("サイト0"), QStringLiteral("https://s0.example.jp/")}));
    EXPECT_FALSE(shortcuts->error());
    EXPECT_TRUE(shortcuts->canAdd());

    ASSERT_TRUE(testing_support::waitFor(shortcuts->add(QStringLiteral("  辞書 "), QStringLiteral("dict.example.jp"))));
    EXPECT_EQ(shortcuts->sites().back(), (WebSite{QStringLiteral("辞書"), QStringLiteral("https://dict.example.jp")}));
    // The 50 entries beyond the first hundred are written back unchanged after the list.
    const boost::json::array written = fileArray();
    ASSERT_EQ(written.size(), 98u + 50u);
    EXPECT_EQ(written[98], entries[100]);
    EXPECT_EQ(written.back(), entries.back());

    // With a hundred sites nothing more is added.
    writeFile(notes::servicejson::encode(validSites(150)));
    shortcuts = loaded();
    EXPECT_EQ(shortcuts->sites().size(), 100);
    EXPECT_FALSE(shortcuts->canAdd());
    EXPECT_FALSE(testing_support::waitFor(shortcuts->add(QStringLiteral("追加"), QStringLiteral("https://new.jp/"))));
    EXPECT_EQ(fileArray().size(), 150u);
}

TEST_F(Sites, KeptEntriesWithOverflowingNumbersWriteBackAsJson) {
    // The entries past the hundredth are kept as read; a number too large for a double
    // among them is written back as null, not as "Infinity".
    QByteArray text = notes::servicejson::encode(validSites(100));
    text.chop(1);
    text += ",{\"name\":\"大\",\"url\":\"https://big.example.jp/\",\"rank\":1e400}]";
    writeFile(text);
    std::unique_ptr<WebShortcuts> shortcuts = loaded();
    ASSERT_EQ(shortcuts->sites().size(), 100);
    ASSERT_TRUE(testing_support::waitFor(shortcuts->remove(0)));
    const boost::json::array written = fileArray();
    ASSERT_EQ(written.size(), 100u);
    EXPECT_TRUE(written.back().at("rank").is_null());
    EXPECT_EQ(loaded()->sites().size(), 100);  // the kept entry is now the hundredth
}

TEST_F(Sites, AddingRefusesBadInputAndDuplicates) {
    std::unique_ptr<WebShortcuts> shortcuts = loaded();
    EXPECT_TRUE(shortcuts->sites().isEmpty());
    EXPECT_FALSE(QFile::exists(filePath()));
    const QString invalid = QStringLiteral("名前と正しいhttp／httpsリンクを入力してください。");
    EXPECT_FALSE(testing_support::waitFor(shortcuts->add(QStringLiteral("  "), QStringLiteral("https://a.jp/"))));
    EXPECT_EQ(shortcuts->error(), invalid);
    EXPECT_FALSE(testing_support::waitFor(shortcuts->add(QStringLiteral("A"), QStringLiteral("ftp://a.jp/"))));
    EXPECT_EQ(shortcuts->error(), invalid);

    ASSERT_TRUE(testing_support::waitFor(shortcuts->add(QStringLiteral("A"), QStringLiteral("https://a.jp/x"))));
    EXPECT_FALSE(shortcuts->error());
    EXPECT_FALSE(testing_support::waitFor(shortcuts->add(QStringLiteral("別名"), QStringLiteral("HTTPS://A.JP:443/x"))));
    EXPECT_EQ(shortcuts->error(), QStringLiteral("このサイトは追加済みです。"));
    EXPECT_EQ(shortcuts->sites().size(), 1);

    ASSERT_TRUE(testing_support::waitFor(shortcuts->remove(0)));
    EXPECT_TRUE(shortcuts->sites().isEmpty());
    EXPECT_EQ(fileArray().size(), 0u);
}

TEST_F(Sites, AnUnreadableFileIsKeptAsideAtTheNextSave) {
    writeFile("[{\"name\":\"A\",\"url\":\"https://a.jp/\"}, broken");
    std::unique_ptr<WebShortcuts> shortcuts = loaded();
    EXPECT_EQ(shortcuts->error(), QStringLiteral("保存したサイトを読み込めませんでした。"));
    ASSERT_TRUE(testing_support::waitFor(shortcuts->add(QStringLiteral("B"), QStringLiteral("https://b.jp/"))));
    EXPECT_EQ(fileArray().size(), 1u);
    QFile aside(folder.path() + QStringLiteral("/notes_web_shortcuts.unreadable.json"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("[{\"name\":\"A\",\"url\":\"https://a.jp/\"}, broken"));
}

TEST_F(Sites, AFailedWriteKeepsTheList) {
    writeFile(notes::servicejson::encode(validSites(2)));
    WebShortcuts shortcuts(std::make_shared<FailingStore>(options()));
    testing_support::waitFor(shortcuts.load());
    EXPECT_FALSE(testing_support::waitFor(shortcuts.add(QStringLiteral("C"), QStringLiteral("https://c.jp/"))));
    EXPECT_EQ(shortcuts.error(), QStringLiteral("保存できませんでした。もう一度お試しください。"));
    EXPECT_EQ(shortcuts.sites().size(), 2);
    EXPECT_FALSE(testing_support::waitFor(shortcuts.remove(0)));
    EXPECT_EQ(shortcuts.sites().size(), 2);
    EXPECT_FALSE(shortcuts.saving());
}

TEST(StudyWebChoose, HandsTheChosenLinkToTheLauncherOnly) {
    testing_support::FakePlatform platform;
    const QString channel = QString::fromLatin1(engine::channels::kUrlLauncher);
    platform.answer(channel, [](const engine::MethodCall&) { return engine::MethodResult::success(true); });
    std::optional<QString> next;
    int asked = 0;
    StudyWeb::setSitePicker([&](QWidget*, QWidget*) {
        ++asked;
        return engine::readyFuture(next);
    });
    auto opener = std::make_unique<QWidget>();
    QWidget anchor;

    next = QStringLiteral("https://ja.wikipedia.org/");
    testing_support::waitFor(StudyWeb::choose(opener.get(), &anchor));
    ASSERT_EQ(platform.calls(channel).size(), 1);
    EXPECT_EQ(platform.calls(channel)[0].method, QStringLiteral("launch"));
    EXPECT_EQ(platform.calls(channel)[0].arguments.toMap().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://ja.wikipedia.org/"));
    EXPECT_FALSE(StudyWeb::dock().side());  // no window of its own

    // Dismissed, or a link that is not http(s): the launcher is not asked.
    next.reset();
    testing_support::waitFor(StudyWeb::choose(opener.get(), &anchor));
    next = QStringLiteral("file:///etc/passwd");
    testing_support::waitFor(StudyWeb::choose(opener.get(), &anchor));
    EXPECT_EQ(platform.calls(channel).size(), 1);
    EXPECT_FALSE(testing_support::waitFor(StudyWeb::openExternally(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(testing_support::waitFor(StudyWeb::openExternally(QStringLiteral("https://me:pw@a.jp/"))));
    EXPECT_EQ(platform.calls(channel).size(), 1);
    // A stored link without a scheme opens over https.
    EXPECT_TRUE(testing_support::waitFor(StudyWeb::openExternally(QStringLiteral(" dict.example.jp "))));
    EXPECT_EQ(platform.calls(channel).back().arguments.toMap().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://dict.example.jp"));
    EXPECT_EQ(asked, 3);

    StudyWeb::setSitePicker({});
}
