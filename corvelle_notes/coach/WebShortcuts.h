#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <boost/json/array.hpp>

#include <memory>
#include <optional>

namespace notes {

class LocalStore;

// A study web site: a name and an http or https link.
struct WebSite {
    QString name;
    QString url;

    bool operator==(const WebSite&) const = default;
};

// A user-entered link as a study site's address: the trimmed text, with "https://" put
// in front when it holds no "://", parsed as a URI; valid when its scheme is http or
// https, it names a host, carries no user information and is at most 2048 characters
// long. The result is in its normalised form (lower-case scheme and host, no default
// port). None for anything else.
std::optional<QUrl> studySiteUri(const QString& text);

// The address of a site's icon: "/favicon.ico" over https on the site's host, with the
// site's port only when the site's own link is https.
QUrl studySiteIconUri(const QUrl& site);

// The study web sites of the web-sites card: four built-in sites and up to 100 of the
// user's own, kept in "notes_web_shortcuts.json" (a JSON array of {"name", "url"}),
// written whole on every change.
class WebShortcuts : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSites = 100;
    static constexpr qsizetype kMaxLinkLength = 2048;

    // YouTube, ChatGPT, Wikipedia (Japanese), Google; never removable.
    static const QList<WebSite>& builtInSites();

    // Over the given store, or a store of its own.
    explicit WebShortcuts(std::shared_ptr<LocalStore> store = {}, QObject* parent = nullptr);
    ~WebShortcuts() override;

    // Reads the file: the first 100 elements are looked at, valid sites taken, the rest
    // skipped. A file that cannot be read sets the error "保存したサイトを読み込めませんでした。"
    // and keeps what was read. Never fails.
    QFuture<void> load();
    // Adds a site after the user's own; true when it was saved. Sets the error for an
    // invalid name or link and for a duplicate; does nothing while loading or saving or
    // with 100 sites.
    QFuture<bool> add(const QString& name, const QString& link);
    // Removes the user's site at `index`; true when it was saved.
    QFuture<bool> remove(int index);

    const QList<WebSite>& sites() const { return sites_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::optional<QString>& error() const { return error_; }
    void clearError();
    // Whether the add button is offered: not loading or saving, fewer than 100 sites.
    bool canAdd() const;

Q_SIGNALS:
    void changed();

private:
    QFuture<bool> save(QList<WebSite> sites);

    std::shared_ptr<LocalStore> store_;
    QList<WebSite> sites_;
    // File elements after the first 100, written back unchanged.
    boost::json::array unread_;
    bool loading_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
};

}  // namespace notes
