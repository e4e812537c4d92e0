#include "coach/StudyWeb.h"
#include "coach/WebShortcuts.h"
#include "coach/WebShortcutsCard.h"

#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"
#include "support/FakeChannel.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborMap>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using notes::LocalStore;
using notes::StudyWeb;
using notes::WebShortcuts;
using notes::WebShortcutsCard;
using testing_support::HttpResponse;
using testing_support::waitUntil;

namespace {
// The waits of these tests are generous: under a loaded parallel run a file write with its
// sync can take seconds.
bool waitLong(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return waitUntil(condition, std::max(timeoutMs, 30000));
}
}  // namespace

namespace {

const QString kFileName = QStringLiteral("notes_web_shortcuts.json");

class FailingWrites : public LocalStore {
public:
    using LocalStore::LocalStore;
    QFuture<void> writeWebShortcuts(const QString&) override {
        return engine::failedFuture<void>(std::runtime_error("disk full"));
    }
};

class Card : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.start());
        notes::ServiceAddress::setBaseForTesting(server.baseUrl());
        // Every icon is asked of the local server, by the site's host.
        const QUrl base = server.baseUrl();
        WebShortcutsCard::setIconAddressForTesting([base](const QUrl& site) {
            QUrl icon = base;
            icon.setPath(QStringLiteral("/icons/") + site.host());
            return icon;
        });
    }
    void TearDown() override {
        card.reset();
        testing_support::drainPostedEvents();
        WebShortcutsCard::setIconAddressForTesting({});
        notes::ServiceAddress::setBaseForTesting(QUrl());
    }
    notes::LocalStoreOptions options() const {
        const QString path = folder.path();
        return {.supportFolder = [path] { return path; }};
    }
    void writeFile(const boost::json::array& sites) const {
        QFile file(folder.path() + QLatin1Char('/') + kFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(notes::servicejson::encode(sites));
    }
    WebShortcutsCard& open(std::shared_ptr<LocalStore> store = {}) {
        card = std::make_unique<WebShortcutsCard>(store ? store : std::make_shared<LocalStore>(options()));
        card->resize(380, 700);
        card->show();
        EXPECT_TRUE(waitLong([&] { return !card->sites().loading(); }));
        return *card;
    }
    QString errorText() const { return card->errorLabel()->isVisible() ? card->errorLabel()->text() : QString(); }
    void add(const QString& name, const QString& link) {
        if (!card->formOpen())
            card->openForm();
        card->nameField()->setText(name);
        card->linkField()->setText(link);
        card->submit();
        waitLong([&] { return !card->sites().saving(); });
    }

    QTemporaryDir folder;
    testing_support::LocalHttpServer server;
    std::unique_ptr<WebShortcutsCard> card;
};

}  // namespace

TEST_F(Card, ShowsTheBuiltInSitesAndAddsCheckedLinks) {
    WebShortcutsCard& shown = open();
    ASSERT_EQ(shown.rows().size(), 4);
    EXPECT_EQ(shown.rows()[0]->property("link").toString(), QStringLiteral("https://www.youtube.com/"));
    EXPECT_TRUE(shown.findChild<QLabel*>(QStringLiteral("web-shortcuts-note")));

    add(QStringLiteral(" 辞書 "), QStringLiteral("example.org"));
    ASSERT_EQ(shown.sites().sites().size(), 1);
    EXPECT_EQ(shown.sites().sites()[0].url, QStringLiteral("https://example.org"));
    EXPECT_EQ(shown.sites().sites()[0].name, QStringLiteral("辞書"));
    EXPECT_FALSE(shown.formOpen());
    EXPECT_TRUE(shown.nameField()->text().isEmpty());
    EXPECT_EQ(shown.rows().size(), 5);

    struct Case {
        const char* name;
        QString link;
        QString error;
    };
    const QString invalid = QStringLiteral("名前と正しいhttp／httpsリンクを入力してください。");
    const QString longest = QStringLiteral("https://a.jp/") + QString(2048 - 13, QLatin1Char('a'));
    const Case cases[] = {
        {"ftp", QStringLiteral("ftp://files.example.org/"), invalid},
        {"user information", QStringLiteral("https://me:pw@example.net/"), invalid},
        {"other case duplicate", QStringLiteral("HTTPS://EXAMPLE.ORG"), QStringLiteral("このサイトは追加済みです。")},
        {"2049 characters", longest + QLatin1Char('a'), invalid},
        {"2048 characters", longest, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add(QStringLiteral("サイト"), c.link);
        EXPECT_EQ(errorText(), c.error);
    }
    EXPECT_EQ(shown.sites().sites().size(), 2);
}

TEST_F(Card, CancelKeepsTheTextsAndAFailedWriteKeepsTheList) {
    WebShortcutsCard& shown = open(std::make_shared<FailingWrites>(options()));
    shown.openForm();
    EXPECT_FALSE(shown.addButton()->isEnabled());
    shown.nameField()->setText(QStringLiteral("辞書"));
    shown.linkField()->setText(QStringLiteral("dict.example.jp"));
    shown.cancelForm();
    EXPECT_FALSE(shown.formOpen());
    EXPECT_TRUE(shown.addButton()->isEnabled());
    shown.openForm();
    EXPECT_EQ(shown.nameField()->text(), QStringLiteral("辞書"));
    EXPECT_EQ(shown.linkField()->text(), QStringLiteral("dict.example.jp"));
    QTest::keyClick(shown.linkField(), Qt::Key_Return);  // the done action adds
    ASSERT_TRUE(waitLong([&] { return !shown.sites().saving(); }));
    EXPECT_EQ(errorText(), QStringLiteral("保存できませんでした。もう一度お試しください。"));
    EXPECT_TRUE(shown.sites().sites().isEmpty());
    EXPECT_EQ(shown.rows().size(), 4);
    EXPECT_TRUE(shown.formOpen());
}

TEST_F(Card, AHundredAndFiftyEntriesShowAHundredAndDisableAdding) {
    boost::json::array sites;
    for (int i = 0; i < 150; ++i)
        sites.emplace_back(boost::json::object{{"name", "サイト" + std::to_string(i)},
                                               {"url", "https://s" + std::to_string(i) + ".example.jp/"}});
    writeFile(sites);
    WebShortcutsCard& shown = open();
    EXPECT_EQ(shown.rows().size(), 4 + 100);
    EXPECT_FALSE(shown.addButton()->isEnabled());
}

TEST_F(Card, IconsAreBoundedAndFallBackToTheLetter) {
    QImage png(16, 16, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    server.route(QStringLiteral("/icons/good.example.jp"),
                 [pngBytes](const auto&) { return HttpResponse::text(200, pngBytes, "image/png"); });
    server.route(QStringLiteral("/icons/huge.example.jp"), [pngBytes](const auto&) {
        return HttpResponse::text(200, pngBytes + QByteArray(2 * 1024 * 1024, 'x'), "image/png");
    });
    server.route(QStringLiteral("/icons/text.example.jp"),
                 [](const auto&) { return HttpResponse::text(200, "<html>no icon</html>"); });
    boost::json::array sites;
    for (const char* host : {"good", "huge", "text", "gone"})
        sites.emplace_back(boost::json::object{{"name", std::string(host)},
                                               {"url", std::string("https://") + host + ".example.jp/"}});
    writeFile(sites);
    // The icons' own bound leaves the image readers' limit of the process alone.
    QImageReader::setAllocationLimit(512);
    WebShortcutsCard& shown = open();
    ASSERT_TRUE(waitLong([&] { return shown.iconsSettled(); }, 20000));
    EXPECT_EQ(QImageReader::allocationLimit(), 512);
    struct Case {
        const char* host;
        bool image;
    };
    for (const Case& c : {Case{"good", true}, Case{"huge", false}, Case{"text", false}, Case{"gone", false}}) {
        SCOPED_TRACE(c.host);
        notes::SiteIcon* icon = shown.iconFor(QStringLiteral("https://%1.example.jp/").arg(QLatin1String(c.host)));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->hasImage(), c.image);
    }
    EXPECT_EQ(notes::SiteIcon::letterOf(QStringLiteral("がくしゅう")), QStringLiteral("が"));
    EXPECT_EQ(notes::SiteIcon::letterOf(QString()), QStringLiteral("?"));
}

TEST_F(Card, ARowTapOpensTheBrowserOnceAndDismissingOpensNothing) {
    testing_support::FakePlatform platform;
    const QString channel = QString::fromLatin1(engine::channels::kUrlLauncher);
    platform.answer(channel, [](const engine::MethodCall&) { return engine::MethodResult::success(true); });
    // The picker is the card: a tap on the second built-in row closes it with its link.
    QPointer<WebShortcutsCard> shownCard;
    bool dismiss = false;
    StudyWeb::setSitePicker([&](QWidget*, QWidget*) {
        auto promise = engine::startedPromise<std::optional<QString>>();
        auto* made = new WebShortcutsCard(std::make_shared<LocalStore>(options()));
        shownCard = made;
        QObject::connect(made, &WebShortcutsCard::closed, made, [promise, made](std::optional<QString> link) {
            engine::finishWith(promise, link);
            made->deleteLater();
        });
        made->show();
        QTimer::singleShot(0, made, [made, &dismiss] {
            if (dismiss)
                Q_EMIT made->closed(std::nullopt);
            else
                QTest::mouseClick(made->rows()[1], Qt::LeftButton);
        });
        return promise->future();
    });
    QWidget opener;
    opener.show();
    testing_support::waitFor(StudyWeb::choose(&opener, &opener));
    ASSERT_EQ(platform.calls(channel).size(), 1);
    EXPECT_EQ(platform.calls(channel)[0].arguments.toMap().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://chatgpt.com/"));
    EXPECT_FALSE(StudyWeb::dock().side());
    dismiss = true;
    testing_support::waitFor(StudyWeb::choose(&opener, &opener));
    EXPECT_EQ(platform.calls(channel).size(), 1);
    StudyWeb::setSitePicker({});
}
