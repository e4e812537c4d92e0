#pragma once

// The terms of use and the privacy notice as plain, selectable text: the current page of
// the maker's web site reduced to readable text, or the text shipped with the program
// ("assets/legal/corvelle_legal.txt") when the site cannot be reached or yields nothing.

#include <QFuture>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

namespace notes {

enum class LegalDocument { Terms, Privacy };

// The document's title ("利用規約", "プライバシーポリシー") and its page on the site
// ("terms.html", "privacy.html").
QString legalDocumentTitle(LegalDocument document);
QString legalDocumentPage(LegalDocument document);

// The maker's web site: the build setting QV_SITE_BASE_URL, an https origin. The legal
// pages lie at its root and the support form under "/support/".
class NotesSite {
public:
    // The site's root address, ending in "/".
    static QUrl root();
    // root + page.
    static QUrl page(const QString& relative);
    // The support form: "/support/" with the query "from=notes".
    static QUrl supportPage();
    // For tests: another root (https, or http on a loopback host; anything else throws
    // std::invalid_argument). Empty restores the build setting.
    static void setRootForTesting(const QUrl& url);
};

// A character reference beyond the last code point; the page then shows the shipped text.
class LegalConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The conversion of a page to readable text: the first main element (else the whole
// page), without scripts and styles, headings, list items, table rows and cells and line
// breaks turned into breaks and spaces, every other tag removed, entities decoded, spaces
// around line breaks removed, at most one empty line in a row, trimmed. Time and memory
// grow linearly with the page. Throws LegalConversionError (see above).
QString htmlToReadableText(const QString& html);
// "&nbsp;", "&lt;", "&gt;", "&quot;", "&#39;", decimal and hexadecimal references, and
// "&amp;" last, so an escaped entity reads as the entity. A reference to a surrogate or to
// U+0000, or whose digits do not fit a number, gives U+FFFD; one beyond U+10FFFF throws.
QString decodeHtmlEntities(const QString& text);

// The shipped text's part for the document: the terms before the first separator line
// (60 "="), the privacy notice after it (later separators kept); without a separator the
// whole text for both. Trimmed.
QString legalFallbackPart(const QString& shipped, LegalDocument document);

// Loads the document's text. Never fails: the site's page, else the shipped text, else
// "インターネット接続を確認して、もう一度この画面を開いてください。".
class LegalDocumentLoader {
public:
    static constexpr int kTimeoutMs = 15000;
    inline static const QString kNoText = QStringLiteral("インターネット接続を確認して、もう一度この画面を開いてください。");
    inline static const QString kSeparator = QString(60, QLatin1Char('='));

    static QFuture<QString> load(LegalDocument document);
    // The shipped text's file under the assets folder in use.
    static QString fallbackPath();
    // The shipped part for the document, or kNoText when the file cannot be read.
    static QString fallbackText(LegalDocument document);
    // For tests: a shorter time-out (0 restores the default).
    static void setTimeoutForTesting(int ms);
    // Closes the kept-alive connections, so that nothing of a test's server is held when
    // the process ends.
    static void closeConnectionsForTesting();
};

// The page: the document's title, a back control "戻る", and the text (selectable, line
// height 1.85, at most 760 wide, centred) once loaded; a spinner while loading.
class LegalDocumentPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextMaxWidth = 760;
    static constexpr double kLineHeight = 1.85;
    inline static const QString kFailed = QStringLiteral("文書を読み込めませんでした");

    explicit LegalDocumentPage(LegalDocument document, QWidget* parent = nullptr);
    ~LegalDocumentPage() override;

    LegalDocument document() const { return document_; }
    bool loading() const { return loading_; }
    // The text shown (empty while loading).
    QString text() const { return text_; }

Q_SIGNALS:
    void loaded();

private:
    void show(const QString& text);

    LegalDocument document_;
    bool loading_ = true;
    QString text_;
    QWidget* body_ = nullptr;
};

}  // namespace notes
