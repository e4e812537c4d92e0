/*
 * Takes the user from a button to a study site in the system browser. choose() asks the installed
 * picker for a link and passes a chosen one to openExternally(), which checks it and sends a
 * launch call over the URL launcher's method channel. The picker has to be installed first, or
 * choose() finishes at once without showing a list. The picker and the dock notifier are
 * process-wide, so callers share them.
 */
#include "coach/StudyWeb.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborMap>
#include <QUrl>
#include <QWidget>

namespace notes {

namespace {

StudyWeb::SitePicker& picker() {
    static StudyWeb::SitePicker installed;
    return installed;
}

}  // namespace

void StudyWebDock::setSide(std::optional<bool> side) {
    if (side_ == side)
        return;
    side_ = side;
    Q_EMIT changed();
}

StudyWebDock& StudyWeb::dock() {
    // Allocated once and not deleted, so the reference stays valid even while static objects are
    // destroyed at exit.
    static StudyWebDock* notifier = new StudyWebDock();
    return *notifier;
}

void StudyWeb::setSitePicker(SitePicker sitePicker) { picker() = std::move(sitePicker); }

QFuture<bool> StudyWeb::openExternally(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return engine::readyFuture(false);
    QCborMap arguments;
    arguments.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
    arguments.insert(QStringLiteral("mode"), QStringLiteral("externalApplication"));
    auto promise = engine::startedPromise<bool>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kUrlLauncher))
                         .invoke(QStringLiteral("launch"), arguments),
                     [promise](QFuture<engine::MethodResult> done) {
                         // Stays false when the call fails or throws, so the caller gets a plain
                         // no instead of an exception.
                         bool opened = false;
                         try {
                             const engine::MethodResult result = engine::takeResult(done);
                             opened = result.isSuccess() && result.value().toBool();
                         } catch (...) {
                         }
                         engine::finishWith(promise, opened);
                     });
    return promise->future();
}

QFuture<void> StudyWeb::choose(QWidget* opener, QWidget* anchor) {
    if (!picker() || !opener)
        return engine::readyFuture();
    // The picker answers later, and the opener may be deleted meanwhile; the QPointer then reads
    // null and the link is dropped.
    const QPointer<QWidget> shown(opener);
    auto promise = engine::startedPromise<void>();
    engine::whenDone(picker()(opener, anchor), [shown, promise](QFuture<std::optional<QString>> done) {
        std::optional<QString> link;
        try {
            link = engine::takeResult(done);
        } catch (...) {
        }
        if (!link || !shown) {
            promise->finish();
            return;
        }
        engine::whenDone(openExternally(*link), [promise](QFuture<bool>) { promise->finish(); });
    });
    return promise->future();
}

void StudyWeb::close() { dock().setSide(std::nullopt); }

}  // namespace notes
