/*
 * Holds the user's own study sites and keeps them in step with the JSON text in the store. load()
 * fills the list from that text, add() and remove() build a changed copy of the list and hand it
 * to save(), and save() puts the copy in place once the store has written it. The saving flag lets
 * one write run at a time, and changed() tells listeners when to read the state again.
 * studySiteUri() is the shared gate for links, both typed and stored ones.
 */
#include "coach/WebShortcuts.h"

#include "account/ServiceJson.h"
#include "engine/Futures.h"
#include "model/JsonRead.h"
#include "model/LocalStore.h"

#include <QPointer>
#include <boost/json/parse.hpp>

namespace notes {

namespace {

const QString kLoadFailed = QStringLiteral("保存したサイトを読み込めませんでした。");
const QString kInvalid = QStringLiteral("名前と正しいhttp／httpsリンクを入力してください。");
const QString kDuplicate = QStringLiteral("このサイトは追加済みです。");
const QString kSaveFailed = QStringLiteral("保存できませんでした。もう一度お試しください。");

// The unread elements go after the sites, the place they had in the file: 100 sites and 3 unread
// elements give an array of 103.
QString encodeSites(const QList<WebSite>& sites, const boost::json::array& unread) {
    boost::json::array out;
    out.reserve(std::size_t(sites.size()) + unread.size());
    for (const WebSite& site : sites) {
        boost::json::object entry;
        entry["name"] = servicejson::string(site.name);
        entry["url"] = servicejson::string(site.url);
        out.emplace_back(std::move(entry));
    }
    for (const boost::json::value& value : unread)
        out.push_back(value);
    return servicejson::encodeText(out);
}

}  // namespace

std::optional<QUrl> studySiteUri(const QString& text) {
    QString link = text.trimmed();
    if (!link.contains(QStringLiteral("://")))
        link.prepend(QStringLiteral("https://"));
    // The length includes an added prefix of 8 characters, so text typed without a scheme may have
    // up to 2040.
    if (link.size() > WebShortcuts::kMaxLinkLength)
        return std::nullopt;
    QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    url.setScheme(scheme);
    url.setHost(url.host().toLower());
    // An explicit default port is dropped so that add() sees port 443 over https and no port as
    // the same site. Port 80 over https is not a default and stays.
    if ((scheme == QLatin1String("https") && url.port() == 443) || (scheme == QLatin1String("http") && url.port() == 80))
        url.setPort(-1);
    return url;
}

QUrl studySiteIconUri(const QUrl& site) {
    QUrl icon;
    icon.setScheme(QStringLiteral("https"));
    icon.setHost(site.host());
    // A port given for http does not apply to the https address: 8080 on an http site is left out,
    // while 8443 on an https site is kept.
    if (site.scheme() == QLatin1String("https") && site.port() != -1)
        icon.setPort(site.port());
    icon.setPath(QStringLiteral("/favicon.ico"));
    return icon;
}

const QList<WebSite>& WebShortcuts::builtInSites() {
    static const QList<WebSite> sites = {
        {QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com/")},
        {QStringLiteral("ChatGPT"), QStringLiteral("https://chatgpt.com/")},
        {QStringLiteral("Wikipedia"), QStringLiteral("https://ja.wikipedia.org/")},
        {QStringLiteral("Google"), QStringLiteral("https://www.google.com/")},
    };
    return sites;
}

// A null store pointer is replaced here, which is why load() and save() use store_ without a
// check.
WebShortcuts::WebShortcuts(std::shared_ptr<LocalStore> store, QObject* parent)
    : QObject(parent), store_(store ? std::move(store) : std::make_shared<LocalStore>()) {}

WebShortcuts::~WebShortcuts() = default;

void WebShortcuts::clearError() {
    error_.reset();
    Q_EMIT changed();
}

bool WebShortcuts::canAdd() const { return !loading_ && !saving_ && sites_.size() < kMaxSites; }

QFuture<void> WebShortcuts::load() {
    loading_ = true;
    Q_EMIT changed();
    auto promise = engine::startedPromise<void>();
    QPointer<WebShortcuts> guard(this);
    engine::whenDone(store_->readWebShortcuts(), [guard, promise](QFuture<std::optional<QString>> done) {
        // The read can finish after this object is gone. The promise is finished even then, so a
        // waiting caller is not left hanging.
        if (guard) {
            WebShortcuts* self = guard.data();
            try {
                const std::optional<QString> text = engine::takeResult(done);
                if (text) {
                    const QByteArray utf8 = text->toUtf8();
                    boost::json::value root =
                        boost::json::parse(boost::json::string_view(utf8.constData(), std::size_t(utf8.size())));
                    // Entries past the limit are written back as read: as JSON.
                    jsonfield::dropNonFinite(root);
                    if (!root.is_array())
                        throw std::runtime_error("not an array");
                    const boost::json::array& entries = root.as_array();
                    QList<WebSite> sites;
                    boost::json::array unread;
                    for (std::size_t i = 0; i < entries.size(); ++i) {
                        if (i >= std::size_t(kMaxSites)) {
                            unread.push_back(entries[i]);
                            continue;
                        }
                        if (!entries[i].is_object())
                            continue;
                        const boost::json::object& entry = entries[i].as_object();
                        const std::optional<QString> name = servicejson::textMember(entry, "name");
                        const std::optional<QString> url = servicejson::textMember(entry, "url");
                        if (name && url && studySiteUri(*url))
                            sites.append({*name, *url});
                    }
                    // Assigned after the whole array has been gone through, so an exception above
                    // leaves the previous sites and unread elements as they were. A store without
                    // text leaves them too, and sets no error.
                    self->sites_ = std::move(sites);
                    self->unread_ = std::move(unread);
                }
            } catch (...) {
                self->error_ = kLoadFailed;
            }
            self->loading_ = false;
            Q_EMIT self->changed();
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> WebShortcuts::add(const QString& name, const QString& link) {
    if (loading_ || saving_ || sites_.size() >= kMaxSites)
        return engine::readyFuture(false);
    const QString trimmed = name.trimmed();
    const std::optional<QUrl> url = studySiteUri(link);
    if (trimmed.isEmpty() || !url) {
        error_ = kInvalid;
        Q_EMIT changed();
        return engine::readyFuture(false);
    }
    // The normalised form is what gets stored and compared, so "Example.com" typed after
    // "example.com" is reported as a duplicate.
    const QString normalised = url->toString(QUrl::FullyEncoded);
    for (const WebSite& site : sites_) {
        if (site.url == normalised) {
            error_ = kDuplicate;
            Q_EMIT changed();
            return engine::readyFuture(false);
        }
    }
    // The change is made on a copy, and sites_ takes it over when the write has succeeded, so a
    // failed write needs no undoing.
    QList<WebSite> sites = sites_;
    sites.append({trimmed, normalised});
    return save(std::move(sites));
}

QFuture<bool> WebShortcuts::remove(int index) {
    if (index < 0 || index >= sites_.size())
        return engine::readyFuture(false);
    QList<WebSite> sites = sites_;
    sites.removeAt(index);
    return save(std::move(sites));
}

QFuture<bool> WebShortcuts::save(QList<WebSite> sites) {
    // remove() has no check of its own for a running save and relies on this one; a second write
    // would start from a list that is about to be replaced.
    if (saving_)
        return engine::readyFuture(false);
    saving_ = true;
    error_.reset();
    Q_EMIT changed();
    auto promise = engine::startedPromise<bool>();
    QPointer<WebShortcuts> guard(this);
    QFuture<void> writing;
    try {
        // The store keeps a file that could not be read aside before replacing it.
        writing = store_->writeWebShortcuts(encodeSites(sites, unread_));
    } catch (...) {
        // A throw while encoding or starting the write becomes a failed future, so the handler
        // below still clears saving_ and finishes the promise.
        writing = engine::failedFuture<void>(std::current_exception());
    }
    engine::whenDone(writing,
                     [guard, sites, promise](QFuture<void> done) {
                         const bool written = !engine::failureOf(done);
                         if (guard) {
                             if (written)
                                 guard->sites_ = sites;
                             else
                                 guard->error_ = kSaveFailed;
                             // Cleared before changed() goes out, so a listener that reads
                             // saving() in its handler sees the save as over.
                             guard->saving_ = false;
                             Q_EMIT guard->changed();
                         }
                         engine::finishWith(promise, written);
                     });
    return promise->future();
}

}  // namespace notes
