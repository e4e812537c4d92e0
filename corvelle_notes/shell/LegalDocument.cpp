/*
 * Fetches a legal page from the site, reduces its HTML to plain text and shows it in a dialog,
 * with a shipped text file standing in when the page can't be used. LegalDocumentPage starts the
 * load in its constructor and swaps its spinner for a label once the future answers. The loader
 * takes the address from NotesSite, checks the reply and runs htmlToReadableText, a chain of
 * passes whose order matters. A failed reply or conversion comes back as an empty optional, which
 * the loader replaces with the fallback. The test root and the time-out are process-wide and read
 * at each load.
 */
#include "shell/LegalDocument.h"
#include "shell/LoadingSpinner.h"

#include "design/GlassDialog.h"
#include "design/NotesBackButton.h"
#include "design/NotesIcon.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

#ifndef QV_SITE_BASE_URL
#error "QV_SITE_BASE_URL must be set by the build"
#endif

namespace notes {

// Titles and pages ------------------------------------------------------------------------

QString legalDocumentTitle(LegalDocument document) {
    return document == LegalDocument::Terms ? QStringLiteral("利用規約") : QStringLiteral("プライバシーポリシー");
}

QString legalDocumentPage(LegalDocument document) {
    return document == LegalDocument::Terms ? QStringLiteral("terms.html") : QStringLiteral("privacy.html");
}

// The site ----------------------------------------------------------------------------------

namespace {

// Empty means that the address set by the build applies. It also tells the loader whether plain
// http may be used.
std::optional<QUrl>& testRoot() {
    static std::optional<QUrl> root;
    return root;
}

// Resolving a relative address replaces whatever follows the last slash of the base. With the path
// "/site", "terms.html" would become "/terms.html"; with "/site/" it becomes "/site/terms.html".
QUrl withTrailingSlash(QUrl url) {
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal address parses here. Any other host name gives a null address and counts as
    // not loopback, without a name lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QUrl NotesSite::root() {
    if (testRoot())
        return *testRoot();
    static const QUrl built = withTrailingSlash(QUrl(QStringLiteral(QV_SITE_BASE_URL)));
    return built;
}

QUrl NotesSite::page(const QString& relative) { return root().resolved(QUrl(relative)); }

QUrl NotesSite::supportPage() {
    QUrl url = page(QStringLiteral("support/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), QStringLiteral("notes"));
    url.setQuery(query);
    return url;
}

void NotesSite::setRootForTesting(const QUrl& url) {
    // An empty address goes back to the one set by the build.
    if (url.isEmpty()) {
        testRoot().reset();
        return;
    }
    const bool https = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool loopback = url.scheme() == QLatin1String("http") && isLoopback(url.host());
    // User info, a query or a fragment is refused because the value serves purely as a base for
    // other pages. A refused address throws before the stored root is touched.
    if (!url.isValid() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() || !(https || loopback))
        throw std::invalid_argument("A site address must be https, or http on a loopback host");
    testRoot() = withTrailingSlash(url);
}

// Conversion -------------------------------------------------------------------------------
//
// Every step scans the text once from left to right. Where a pattern would look ahead for a
// ">" or a closing tag, the position of the next one is remembered, so a page full of "<"
// without ">" (or of opening tags without closing ones) still costs linear time.

namespace {

// Serves as a word boundary after "script" and "style", so that "<styles>" is not taken for a
// style element.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

// Whether text[at..] starts with `name` (ASCII, any case).
bool startsWithName(const QString& text, qsizetype at, QLatin1StringView name) {
    if (at + name.size() > text.size())
        return false;
    return QStringView(text).mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// The next ">" at or after `from`, remembered while the scan moves right: it is looked
// for again only once the scan has passed it.
class NextGreater {
public:
    explicit NextGreater(const QString& text) : text_(text) {}
    // Successive calls must not pass a smaller position: the remembered ">" could then hide an
    // earlier one. The first call always searches, since -2 lies below any position.
    qsizetype at(qsizetype from) {
        if (known_ == -1)
            return -1;  // none after an earlier point, so none after this one
        if (known_ < from)
            known_ = text_.indexOf(QLatin1Char('>'), from);
        return known_;
    }

private:
    // Held by reference, so the text must outlive this object and stay unchanged; each pass makes
    // its own for the text it scans.
    const QString& text_;
    qsizetype known_ = -2;  // not looked for yet
};

// The end (one past ">") of an opening tag `<name` with optional attributes starting at
// `lt`, or -1. Attributes begin with white space, so "<thead>" is not "<th>".
qsizetype openingTagEnd(const QString& text, qsizetype lt, QLatin1StringView name, NextGreater& next) {
    const qsizetype after = lt + 1 + name.size();
    if (!startsWithName(text, lt + 1, name) || after >= text.size())
        return -1;
    const QChar c = text.at(after);
    if (c == u'>')
        return after + 1;
    if (!isSpace(c))
        return -1;
    // Only a tag with attributes needs the search; a ">" directly after the name was answered
    // above.
    const qsizetype gt = next.at(after);
    return gt == -1 ? -1 : gt + 1;
}

// The end of a closing tag `</name` with optional white space before ">", or -1.
qsizetype closingTagEnd(const QString& text, qsizetype lt, QLatin1StringView name) {
    if (lt + 1 >= text.size() || text.at(lt + 1) != u'/' || !startsWithName(text, lt + 2, name))
        return -1;
    qsizetype i = lt + 2 + name.size();
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    return i < text.size() && text.at(i) == u'>' ? i + 1 : -1;
}

// The end of a line break tag: "<br>", "<br/>", "<br />" (any spaces before the slash).
qsizetype breakTagEnd(const QString& text, qsizetype lt) {
    if (!startsWithName(text, lt + 1, QLatin1StringView("br")))
        return -1;
    qsizetype i = lt + 3;
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    if (i < text.size() && text.at(i) == u'/')
        ++i;
    return i < text.size() && text.at(i) == u'>' ? i + 1 : -1;
}

// Finds `</name\s*>` at or after `from` (any case); sets `end` past it. -1 when none.
qsizetype findClosing(const QString& text, qsizetype from, QLatin1StringView name, qsizetype& end) {
    const QString needle = QStringLiteral("</") + QString(name);
    qsizetype at = from;
    while ((at = text.indexOf(needle, at, Qt::CaseInsensitive)) != -1) {
        const qsizetype e = closingTagEnd(text, at, name);
        if (e != -1) {
            end = e;
            return at;
        }
        // A longer name such as "</mainframe>" matches the needle but is no closing tag, so the
        // search goes on behind it.
        at += needle.size();
    }
    return -1;
}

// Step 1: the content of the first main element, or the whole text.
QString mainContent(const QString& html) {
    NextGreater next(html);
    qsizetype at = 0;
    // For "<p>x</p><main id=\"a\">y</main>" the result is "y". A match that is only the start of a
    // longer name is stepped over by its five characters.
    while ((at = html.indexOf(QLatin1String("<main"), at, Qt::CaseInsensitive)) != -1) {
        const qsizetype open = openingTagEnd(html, at, QLatin1StringView("main"), next);
        if (open != -1) {
            qsizetype end = 0;
            const qsizetype close = findClosing(html, open, QLatin1StringView("main"), end);
            if (close == -1)
                return html;  // no closing tag after the first opening one: no main element
            return html.mid(open, close - open);
        }
        at += 5;
    }
    return html;
}

// Step 2: script and style elements with their content.
QString withoutScripts(const QString& text) {
    QString out;
    out.reserve(text.size());
    NextGreater next(text);
    bool closable[2] = {true, true};
    const QLatin1StringView names[2] = {QLatin1StringView("script"), QLatin1StringView("style")};
    // Everything before this position has been copied to the output or dropped. Text is appended
    // in whole stretches when an element is removed, and the remainder after the loop.
    qsizetype copied = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1Char('<'), at)) != -1) {
        bool removed = false;
        for (int n = 0; n < 2 && !removed; ++n) {
            if (!closable[n] || !startsWithName(text, at + 1, names[n]))
                continue;
            const qsizetype after = at + 1 + names[n].size();
            if (after < text.size() && isNameChar(text.at(after)))
                continue;
            // The closing tag is searched for behind the opening one's ">", so an opening tag that
            // never ends is left in place for the later passes.
            const qsizetype gt = next.at(after);
            if (gt == -1)
                continue;
            qsizetype end = 0;
            if (findClosing(text, gt + 1, names[n], end) == -1) {
                closable[n] = false;  // no later element of this name can close either
                continue;
            }
            out.append(QStringView(text).mid(copied, at - copied));
            copied = end;
            at = end;
            removed = true;
        }
        if (!removed)
            ++at;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// Steps 3 and 4: the tags that become line breaks and spaces.
QString withBreaks(const QString& text) {
    static const QString ideographicSpace(QChar(0x3000));
    struct Opening {
        QLatin1StringView name;
        QString replacement;
    };
    // A list "<li>A</li><li>B</li>" becomes a break, "・A", two breaks, "・B" and a break;
    // tidyLines() later trims the outer breaks and keeps the two between. All names here have two
    // letters, so the lookups for one "<" share the same starting position, as NextGreater needs.
    static const Opening openings[] = {
        {QLatin1StringView("h1"), QStringLiteral("\n")},        {QLatin1StringView("h2"), QStringLiteral("\n\n")},
        {QLatin1StringView("h3"), QStringLiteral("\n")},        {QLatin1StringView("li"), QStringLiteral("\n・")},
        {QLatin1StringView("tr"), QStringLiteral("\n")},        {QLatin1StringView("td"), ideographicSpace},
        {QLatin1StringView("th"), ideographicSpace},
    };
    static const QLatin1StringView breakClosings[] = {
        QLatin1StringView("p"),  QLatin1StringView("div"), QLatin1StringView("section"), QLatin1StringView("ol"),
        QLatin1StringView("ul"), QLatin1StringView("h1"),  QLatin1StringView("h2"),      QLatin1StringView("h3"),
        QLatin1StringView("li"), QLatin1StringView("tr"),
    };
    QString out;
    out.reserve(text.size());
    NextGreater next(text);
    qsizetype copied = 0;
    qsizetype at = 0;
    // Copies the untouched text before the tag, adds the replacement and moves both positions past
    // the tag, so the replacement itself is never scanned.
    auto replace = [&](qsizetype end, const QString& with) {
        out.append(QStringView(text).mid(copied, at - copied));
        out.append(with);
        copied = end;
        at = end;
    };
    while ((at = text.indexOf(QLatin1Char('<'), at)) != -1) {
        qsizetype end = breakTagEnd(text, at);
        if (end != -1) {
            replace(end, QStringLiteral("\n"));
            continue;
        }
        bool done = false;
        for (const Opening& opening : openings) {
            if ((end = openingTagEnd(text, at, opening.name, next)) != -1) {
                replace(end, opening.replacement);
                done = true;
                break;
            }
        }
        if (done)
            continue;
        for (const QLatin1StringView& name : breakClosings) {
            if ((end = closingTagEnd(text, at, name)) != -1) {
                replace(end, QStringLiteral("\n"));
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // Opening and closing cell tags both give an ideographic space. tidyLines() collapses only
        // ordinary spaces and tabs around breaks, so the gap between two cells on a row stays.
        for (const char* cell : {"td", "th"}) {
            if ((end = closingTagEnd(text, at, QLatin1StringView(cell))) != -1) {
                replace(end, ideographicSpace);
                done = true;
                break;
            }
        }
        // Any other tag stays in the text for withoutTags(); the scan moves on by one character to
        // find the next "<".
        if (!done)
            ++at;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// Step 5: every remaining tag: "<", at least one character other than ">", and ">".
QString withoutTags(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1Char('<'), at)) != -1) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'), at + 1);
        if (gt == -1)
            break;  // no ">" further on: nothing more matches
        // "<>" has nothing between its signs, so it stays as text and the scan goes on behind the
        // "<".
        if (gt == at + 1) {
            ++at;
            continue;
        }
        out.append(QStringView(text).mid(copied, at - copied));
        copied = gt + 1;
        at = gt + 1;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// Step 7: no spaces or tabs around line breaks, at most two breaks in a row, trimmed.
QString tidyLines(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype pendingSpaces = 0;  // spaces and tabs seen since the last other character
    qsizetype spacesFrom = 0;
    int breaks = 0;
    bool afterBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t') {
            // Spaces between two breaks do not end the run, so lines holding only spaces count as
            // empty. For "a", two spaces, a break, a space, two breaks, a space and "b", the count
            // reaches 3 and the output is "a", two breaks and "b".
            if (afterBreak)
                continue;  // after a break: dropped
            if (pendingSpaces == 0)
                spacesFrom = i;
            ++pendingSpaces;
            continue;
        }
        if (c == u'\n') {
            pendingSpaces = 0;  // before a break: dropped
            afterBreak = true;
            ++breaks;
            continue;
        }
        // Breaks are written only when the next ordinary character arrives, because only then is
        // the length of the run known.
        if (breaks > 0)
            out.append(QString(std::min(breaks, 2), QLatin1Char('\n')));
        breaks = 0;
        afterBreak = false;
        // Spaces inside a line are copied as they were, not reduced to one; only those next to a
        // break are dropped.
        if (pendingSpaces > 0)
            out.append(QStringView(text).mid(spacesFrom, pendingSpaces));
        pendingSpaces = 0;
        out.append(c);
    }
    if (breaks > 0)
        out.append(QString(std::min(breaks, 2), QLatin1Char('\n')));
    if (pendingSpaces > 0)
        out.append(QStringView(text).mid(spacesFrom, pendingSpaces));
    return out.trimmed();
}

void appendCodePoint(QString& out, qint64 code) {
    // Zero and the surrogate range are no characters of their own, so they show as the replacement
    // character and the conversion goes on.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
        out.append(QChar(QChar::ReplacementCharacter));
        return;
    }
    // Thrown through htmlToReadableText() to readablePage(), which then gives up the whole page in
    // favour of the fallback.
    if (code > 0x10FFFF)
        throw LegalConversionError("A character reference lies beyond the last code point");
    const char32_t point = char32_t(code);
    // A code point above 0xFFFF takes two QChars, which fromUcs4 produces; a single QChar could
    // not hold it.
    out.append(QString::fromUcs4(&point, 1));
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "&#digits;" and "&#xhex;" at `at`: the end past ";" and the code (none when the digits do
// not fit a number), or -1 when the text there is no reference.
qsizetype numericReference(const QString& text, qsizetype at, std::optional<qint64>& code) {
    // The length check also covers the read of the character after "#" below.
    if (at + 2 >= text.size() || text.at(at + 1) != u'#')
        return -1;
    qsizetype i = at + 2;
    const bool hex = text.at(i) == u'x' || text.at(i) == u'X';
    if (hex)
        ++i;
    const qsizetype digitsFrom = i;
    // QChar::isDigit accepts digits of other scripts too, so decimal digits are limited to ASCII.
    // For "&#x3042;" the digits are "3042", read as hexadecimal, and the result is "あ".
    while (i < text.size() && (hex ? isHexDigit(text.at(i)) : text.at(i).isDigit() && text.at(i).unicode() < 128))
        ++i;
    // Without a digit or a closing ";" this is no reference, and the caller leaves the "&" as
    // text.
    if (i == digitsFrom || i >= text.size() || text.at(i) != u';')
        return -1;
    bool ok = false;
    const qint64 value = QStringView(text).mid(digitsFrom, i - digitsFrom).toLongLong(&ok, hex ? 16 : 10);
    code = ok ? std::optional<qint64>(value) : std::nullopt;
    return i + 1;
}

}  // namespace

QString decodeHtmlEntities(const QString& text) {
    // The named entities other than "&amp;" first, then the character references, and
    // "&amp;" last: decoding it first would decode an escaped entity a second time.
    struct Named {
        QLatin1StringView entity;
        QChar character;
    };
    static const Named named[] = {
        {QLatin1StringView("&nbsp;"), QLatin1Char(' ')}, {QLatin1StringView("&lt;"), QLatin1Char('<')},
        {QLatin1StringView("&gt;"), QLatin1Char('>')},   {QLatin1StringView("&quot;"), QLatin1Char('"')},
        {QLatin1StringView("&#39;"), QLatin1Char('\'')},
    };
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = 0;
    // Matched text is skipped, not scanned again, so a "<" or "&" produced here does not start
    // another match in this loop.
    while ((at = text.indexOf(QLatin1Char('&'), at)) != -1) {
        bool done = false;
        for (const Named& entity : named) {
            if (QStringView(text).mid(at, entity.entity.size()) == entity.entity) {
                out.append(QStringView(text).mid(copied, at - copied));
                out.append(entity.character);
                at += entity.entity.size();
                copied = at;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        std::optional<qint64> code;
        const qsizetype end = numericReference(text, at, code);
        if (end != -1) {
            out.append(QStringView(text).mid(copied, at - copied));
            if (code)
                appendCodePoint(out, *code);
            else
                out.append(QChar(QChar::ReplacementCharacter));
            at = end;
            copied = at;
            continue;
        }
        ++at;
    }
    out.append(QStringView(text).mid(copied));
    // "&amp;lt;" passes through the loop unchanged and becomes "&lt;" here, which is what the page
    // meant to show.
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// The order carries the result. Scripts go with their content before the tags around them vanish;
// breaks are set while the block tags still exist; entities are decoded after the tags are gone,
// so "&lt;b&gt;" survives as "<b>"; and tidying comes last because "&nbsp;" and character
// references can add spaces and breaks. Throws LegalConversionError for a reference beyond the
// last code point.
QString htmlToReadableText(const QString& html) {
    QString text = mainContent(html);
    text = withoutScripts(text);
    text = withBreaks(text);
    text = withoutTags(text);
    text = decodeHtmlEntities(text);
    return tidyLines(text);
}

// The shipped file holds the terms, the separator and then the privacy policy. Later separators
// belong to the policy and are put back by the join. Without a separator both documents get the
// whole text.
QString legalFallbackPart(const QString& shipped, LegalDocument document) {
    const QString& separator = LegalDocumentLoader::kSeparator;
    const QStringList parts = shipped.split(separator);
    if (document == LegalDocument::Terms)
        return parts.first().trimmed();
    if (parts.size() < 2)
        return shipped.trimmed();
    return parts.mid(1).join(separator).trimmed();
}

// Loading ----------------------------------------------------------------------------------

namespace {

// Read when a load starts, so a change affects later loads and not one already running.
int& timeoutMs() {
    static int ms = LegalDocumentLoader::kTimeoutMs;
    return ms;
}

QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(qApp);
        // Redirects are followed, but not from https to http.
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

// The page's readable text, or none for every kind of failure.
std::optional<QString> readablePage(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and is refused here as well.
    if (status < 200 || status > 299)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of a remainder kept for more
    // input. The error can be asked for only after the conversion to QString, which does the
    // decoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString html = utf8.decode(reply->readAll());
    if (utf8.hasError())
        return std::nullopt;
    try {
        QString text = htmlToReadableText(html);
        // A page that holds only markup or scripts leaves no text; the fallback is better than an
        // empty dialog.
        if (text.isEmpty())
            return std::nullopt;
        return text;
    } catch (const LegalConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

// Zero or a negative value restores the default.
void LegalDocumentLoader::setTimeoutForTesting(int ms) { timeoutMs() = ms > 0 ? ms : kTimeoutMs; }

void LegalDocumentLoader::closeConnectionsForTesting() { network().clearConnectionCache(); }

QString LegalDocumentLoader::fallbackPath() {
    return NotesIcon::assetsFolder() + QStringLiteral("/legal/corvelle_legal.txt");
}

QString LegalDocumentLoader::fallbackText(LegalDocument document) {
    QFile file(fallbackPath());
    // If the shipped file can't be opened either, a fixed text takes its place, so the caller
    // still has something to show.
    if (!file.open(QIODevice::ReadOnly))
        return kNoText;
    return legalFallbackPart(QString::fromUtf8(file.readAll()), document);
}

// Answers with text in every branch: problems with the address, the network, the status, the
// encoding or the conversion all lead to the fallback and not to a failed future.
QFuture<QString> LegalDocumentLoader::load(LegalDocument document) {
    auto promise = engine::startedPromise<QString>();
    const QUrl url = NotesSite::page(legalDocumentPage(document));
    // Plain http passes only while a test root is set, and setRootForTesting() limits that to
    // loopback hosts.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !testRoot())) {
        engine::finishWith(promise, fallbackText(document));
        return promise->future();
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs());
    QNetworkReply* reply = network().get(request);
    // The transfer time-out restarts with every byte; this one bounds the whole load.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(timeoutMs());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, document] {
        std::optional<QString> text = readablePage(reply);
        // Deleted later because this handler runs inside the reply's own signal.
        reply->deleteLater();
        engine::finishWith(promise, text ? *text : fallbackText(document));
    });
    return promise->future();
}

// The page -----------------------------------------------------------------------------------

namespace {

// The text is escaped because the label reads rich text: a decoded "<" would otherwise start a
// tag. pre-wrap keeps the line breaks set by the conversion. The text goes in as the last
// argument, so a "%1" inside it is not replaced.
QString richText(const QString& text) {
    return QStringLiteral("<div style=\"line-height:%1%; white-space:pre-wrap;\">%2</div>")
        .arg(int(LegalDocumentPage::kLineHeight * 100))
        .arg(text.toHtmlEscaped());
}

}  // namespace

LegalDocumentPage::LegalDocumentPage(LegalDocument document, QWidget* parent) : QWidget(parent), document_(document) {
    setObjectName(QStringLiteral("legal-document-page"));
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new LoadingSpinner(body_);
    spinner->setObjectName(QStringLiteral("legal-loading"));
    column->addStretch(1);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addStretch(1);

    GlassDialogOptions options;
    options.title = legalDocumentTitle(document);
    options.leading = new NotesBackButton;
    options.content = body_;
    options.fullScreenOnPhone = true;
    options.expand = true;
    options.maxWidth = 440;
    options.padding = QMarginsF(22, 22, 22, 22);
    auto* dialog = new GlassDialog(options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);

    const QPointer<LegalDocumentPage> self(this);
    engine::whenDone(LegalDocumentLoader::load(document), self, [self](QFuture<QString> done) {
        QString text;
        try {
            text = engine::takeResult(done);
        } catch (...) {
            // The loader answers its own failures with the fallback, so this text covers only a
            // future that itself failed.
            text = kFailed;
        }
        self->show(text);
    });
}

LegalDocumentPage::~LegalDocumentPage() = default;

void LegalDocumentPage::show(const QString& text) {
    loading_ = false;
    // Stored before the check for the body, so the text is kept even when there is no body left to
    // fill; loaded() is then not emitted.
    text_ = text;
    if (!body_)
        return;
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    // takeAt() hands each item over, so the item and its widget are both deleted here. The
    // stretches have no widget, and deleting null does nothing. Emptying the layout also removes
    // the stretches that centred the spinner, so the text can start at the top.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* label = new QLabel(richText(text), body_);
    label->setObjectName(QStringLiteral("legal-text"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setMaximumWidth(kTextMaxWidth);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    column->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Takes up the spare height below a short text.
    column->addStretch(1);
    Q_EMIT loaded();
}

}  // namespace notes
