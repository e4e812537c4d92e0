// The legal pages: the page's HTML reduced to readable text, the shipped text as the
// fallback of every failure, and the site's addresses.

#include "design/NotesIcon.h"
#include "shell/LegalDocument.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace notes;

namespace {

// A row of sixty equals signs divides the shipped text into terms and privacy notice. The tests
// build their own texts with it and look for it in the real file.
const QString kSeparator(60, QLatin1Char('='));
// U+3000 stands on both sides of a th cell's content, so c<th>d</th>e reads as c, this space, d,
// this space, e.
const QChar kIdeographicSpace(0x3000);
const QChar kReplacement(QChar::ReplacementCharacter);

// The label what is printed when a case fails; text is the whole expected result, compared
// exactly, line breaks included.
struct ConversionCase {
    const char* what;
    QString html;
    QString text;
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, ReducesThePageToReadableText) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(htmlToReadableText(c.html), c.text) << c.what;
}

// The expected texts fix the order of the steps. Scripts go with their content before tags are
// looked for, or the quoted '<p>' would count as a tag. Tags go before entities are decoded, or
// the <b> made from &lt;b&gt; would vanish. Decoding runs over the text once: &amp;lt; ends as
// &lt; and not as an angle bracket. Between two list items, </LI><li> gives two line breaks, hence
// the empty line, while four breaks in a row shrink to two. A malformed reference such as &#xZZ;
// stays as written.
INSTANTIATE_TEST_SUITE_P(
    Pages, Conversion,
    ::testing::Values(
        ConversionCase{"only the first main element",
                       QStringLiteral("<nav>メニュー</nav><main class=\"doc\"><h1>規約</h1><p>本文</p></main>"
                                      "<main>二つ目</main><footer>フッター</footer>"),
                       QStringLiteral("規約\n本文")},
        ConversionCase{"a page without main is taken whole", QStringLiteral("<body><p>一</p><p>二</p></body>"),
                       QStringLiteral("一\n二")},
        ConversionCase{"an opening main without a closing one is no main element",
                       QStringLiteral("前<main>後"), QStringLiteral("前後")},
        ConversionCase{"line breaks without attributes break, with attributes vanish",
                       QStringLiteral("a<br>b<BR/>c<br  />d<br class=\"x\">e"), QStringLiteral("a\nb\nc\nde")},
        ConversionCase{"thead is not th, link is not li",
                       QStringLiteral("a<thead>b</thead>c<th>d</th>e<link rel=\"x\">f"),
                       QStringLiteral("abc") + kIdeographicSpace + QStringLiteral("d") + kIdeographicSpace +
                           QStringLiteral("ef")},
        ConversionCase{"a list in either case", QStringLiteral("<MAIN><UL><LI>一つ目</LI><li>二つ目</li></ul></main>"),
                       QStringLiteral("・一つ目\n\n・二つ目")},
        ConversionCase{"scripts and styles go with their content",
                       QStringLiteral("a<script type=\"x\">if (a < b) { p = '<p>'; }</script>b<style>p{}</STYLE>c"),
                       QStringLiteral("abc")},
        ConversionCase{"hexadecimal and decimal references", QStringLiteral("&#x3042;&#X3042;&#12354;&#xZZ;"),
                       QStringLiteral("あああ&#xZZ;")},
        ConversionCase{"an escaped entity reads as the entity", QStringLiteral("&amp;lt; &amp;amp; &lt;b&gt; &quot;&#39;"),
                       QStringLiteral("&lt; &amp; <b> \"'")},
        ConversionCase{"references to U+0000 and to surrogates",
                       QStringLiteral("a&#0;b&#xD800;c&#99999999999999999999;"),
                       QStringLiteral("a") + kReplacement + QStringLiteral("b") + kReplacement + QStringLiteral("c") +
                           kReplacement},
        ConversionCase{"spaces around breaks and runs of empty lines",
                       QStringLiteral("  a \t\n\n\n\n \tb&nbsp;c\n  "), QStringLiteral("a\n\nb c")},
        ConversionCase{"an angle bracket without a closing one stays", QStringLiteral("3 > 2 and <> and 1 < 2"),
                       QStringLiteral("3 > 2 and <> and 1 < 2")}));

// 0x110000 is one past the last code point, 0x10FFFF, and throws, unlike U+0000, surrogates and
// the twenty-digit number among the conversion cases, which become the replacement character. A
// caller of htmlToReadableText must therefore be ready for LegalConversionError.
TEST(LegalConversion, AReferenceBeyondTheLastCodePointFails) {
    EXPECT_THROW(htmlToReadableText(QStringLiteral("<p>&#x110000;</p>")), LegalConversionError);
    EXPECT_EQ(decodeHtmlEntities(QStringLiteral("&#x10FFFF;")).size(), 2);  // a surrogate pair
}

// Each part is trimmed, and a second separator stays inside the privacy part.
TEST(LegalConversion, TheShippedTextSplitsAtTheFirstSeparator) {
    const QString two = QStringLiteral(" 規約 \n") + kSeparator + QStringLiteral("\n方針\n") + kSeparator + QStringLiteral("\n続き\n");
    EXPECT_EQ(legalFallbackPart(two, LegalDocument::Terms), QStringLiteral("規約"));
    EXPECT_EQ(legalFallbackPart(two, LegalDocument::Privacy), QStringLiteral("方針\n") + kSeparator + QStringLiteral("\n続き"));
    // Without a separator both documents get the whole text, so neither one comes out empty.
    const QString none = QStringLiteral("\nひとつだけ\n");
    EXPECT_EQ(legalFallbackPart(none, LegalDocument::Terms), QStringLiteral("ひとつだけ"));
    EXPECT_EQ(legalFallbackPart(none, LegalDocument::Privacy), QStringLiteral("ひとつだけ"));
}

// This test has no fixture and needs the default root, which LegalLoading puts back by passing an
// empty QUrl in its TearDown. A plain http root on a public host is refused with an exception.
TEST(LegalSite, TheSupportFormComesFromNotes) {
    EXPECT_TRUE(NotesSite::supportPage().toString().endsWith(QStringLiteral("/support/?from=notes")));
    EXPECT_EQ(NotesSite::page(QStringLiteral("terms.html")).scheme(), QStringLiteral("https"));
    EXPECT_THROW(NotesSite::setRootForTesting(QUrl(QStringLiteral("http://example.com/"))), std::invalid_argument);
}

TEST(LegalSite, TheShippedFileHasBothDocuments) {
    QFile file(QStringLiteral(QV_ASSETS_DIR) + QStringLiteral("/legal/corvelle_legal.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // QString::count also counts overlapping matches, so a row of 61 equals signs would give 2 and
    // fail here. A further separator would end up in the privacy text, since only the first one
    // splits.
    EXPECT_EQ(text.count(kSeparator), 1);
    EXPECT_TRUE(legalFallbackPart(text, LegalDocument::Terms).startsWith(QStringLiteral("Quillvane 利用規約")));
    EXPECT_TRUE(legalFallbackPart(text, LegalDocument::Privacy).startsWith(QStringLiteral("Quillvane プライバシーポリシー")));
}

// The site played by a local server; the shipped text read from a folder of the test.
class LegalLoading : public ::testing::Test {
protected:
    // The shipped text is written and closed before the assets folder is pointed at it, so a
    // fallback finds the complete file. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        NotesSite::setRootForTesting(server.baseUrl());
        QDir(assets.path()).mkpath(QStringLiteral("legal"));
        QFile file(assets.path() + QStringLiteral("/legal/corvelle_legal.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("同梱の規約\n") + kSeparator + QStringLiteral("\n同梱の方針\n")).toUtf8());
        file.close();
        NotesIcon::setAssetsFolder(assets.path());
    }
    // The site root, the assets folder and the timeout are static settings that outlive the
    // fixture. Left alone, they would point the next test at a server and a temporary folder that
    // are gone.
    void TearDown() override {
        // A held reply that the loader gave up on is let go, and its closing is delivered,
        // before the process ends: the network thread then holds no connection at exit.
        server.releaseHeld();
        testing_support::drainPostedEvents();
        LegalDocumentLoader::closeConnectionsForTesting();
        testing_support::drainPostedEvents();
        NotesSite::setRootForTesting(QUrl());
        NotesIcon::setAssetsFolder(QString());
        LegalDocumentLoader::setTimeoutForTesting(0);
    }
    // The 30000 limits only the test's own wait; the loader's timeout is set separately, as
    // LegalReplies does with 400.
    QString load(LegalDocument document) {
        return testing_support::waitFor(LegalDocumentLoader::load(document), 30000);
    }

    testing_support::LocalHttpServer server;
    // The folder is deleted when the fixture is destroyed, which comes after TearDown has reset
    // the assets path.
    QTemporaryDir assets;
};

// The field terms is the text that load must return, whether it comes from the reply or from the
// shipped file.
struct ReplyCase {
    const char* what;
    testing_support::HttpResponse reply;
    QString terms;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from LegalLoading.
class LegalReplies : public LegalLoading, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LegalReplies, ShowTheSiteOrTheShippedText) {
    const ReplyCase& c = GetParam();
    LegalDocumentLoader::setTimeoutForTesting(400);
    server.route(QStringLiteral("/terms.html"), c.reply);
    EXPECT_EQ(load(LegalDocument::Terms), c.terms) << c.what;
    // One request exactly: a failed reply leads straight to the shipped text, without another try.
    EXPECT_EQ(server.requestCount(QStringLiteral("/terms.html")), 1);
}

// The body is sent as raw bytes under a header that promises UTF-8, so a case can break that
// promise.
testing_support::HttpResponse page(int status, const QByteArray& body) {
    return testing_support::HttpResponse::text(status, body, "text/html; charset=utf-8");
}

// The server keeps this reply back until releaseHeld, which TearDown calls, so the loader has to
// run into its timeout.
testing_support::HttpResponse held() {
    testing_support::HttpResponse reply = page(200, "<main>遅い</main>");
    reply.hold = true;
    return reply;
}

// Only the first case shows the site's text. The 404 has a readable main element, so the status
// must be checked and not just the body. The page with nothing but a script reduces to empty text,
// which counts as a failure. 1114112 is 0x110000, so the conversion throws and the loader must
// turn that into the fallback. The bytes FF and FE never occur in valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Replies, LegalReplies,
    ::testing::Values(ReplyCase{"a page", page(200, "<main><h2>第1条</h2><p>本文&amp;注記</p></main>"),
                                QStringLiteral("第1条\n本文&注記")},
                      ReplyCase{"not modified", page(304, ""), QStringLiteral("同梱の規約")},
                      ReplyCase{"not found", page(404, "<main>ない</main>"), QStringLiteral("同梱の規約")},
                      ReplyCase{"no answer in time", held(), QStringLiteral("同梱の規約")},
                      ReplyCase{"an empty page", page(200, "<main> <script>x</script> </main>"), QStringLiteral("同梱の規約")},
                      ReplyCase{"a reference beyond the last code point", page(200, "<p>&#1114112;</p>"),
                                QStringLiteral("同梱の規約")},
                      ReplyCase{"bytes that are not UTF-8", page(200, "<p>\xff\xfe</p>"), QStringLiteral("同梱の規約")}));

TEST_F(LegalLoading, ThePrivacyNoticeComesFromItsOwnPage) {
    server.route(QStringLiteral("/privacy.html"), page(200, "<main>方針</main>"));
    EXPECT_EQ(load(LegalDocument::Privacy), QStringLiteral("方針"));
    // Routing the same path again replaces the reply. The second load must ask the site anew and
    // fall back, not return the text of the first.
    server.route(QStringLiteral("/privacy.html"), page(500, ""));
    EXPECT_EQ(load(LegalDocument::Privacy), QStringLiteral("同梱の方針"));
}

// With both sources gone the future still delivers a text, the fixed message, so the page has
// something to show.
TEST_F(LegalLoading, WithoutTheShippedFileTheMessageAsksToTryAgain) {
    NotesIcon::setAssetsFolder(assets.path() + QStringLiteral("/missing"));
    server.route(QStringLiteral("/terms.html"), page(404, ""));
    EXPECT_EQ(load(LegalDocument::Terms), LegalDocumentLoader::kNoText);
}

// The route is set first because constructing the page already starts the load. From then on the
// local variable page also hides the helper function of the same name.
TEST_F(LegalLoading, ThePageShowsTheLoadedText) {
    server.route(QStringLiteral("/terms.html"), page(200, "<main>読める規約</main>"));
    LegalDocumentPage page(LegalDocument::Terms);
    EXPECT_TRUE(page.loading());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page.loading(); }, 30000));
    EXPECT_EQ(page.text(), QStringLiteral("読める規約"));
}

}  // namespace
