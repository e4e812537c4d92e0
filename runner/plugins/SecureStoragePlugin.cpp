/*
 * Answers storage calls with QtKeychain jobs. The key is checked first, then the method picks a
 * read, write or delete job, which is set up, connected and started. The handler returns before
 * the result is known; the job's finished signal sends the reply later. Failures are turned into
 * channel errors by StoreError.
 */
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <qt6keychain/keychain.h>

namespace quillvane {

namespace {

// Entries are filed under this service name; with another one, those already stored would no
// longer be found.
const QString kService = QStringLiteral("Quillvane");

// Every failure of the system's key store reaches the caller as an error; nothing is
// ever kept in a plain file instead.
engine::MethodResult StoreError(const QKeychain::Job* job) {
    // Reads from the job, so it has to be called while the finished signal is being handled: the
    // jobs delete themselves afterwards.
    return engine::MethodResult::error(QStringLiteral("secure-storage"), job->errorString());
}

}  // namespace

// Key-value storage in the system's key store:
// "read" {key} -> text or null, "write" {key, value}, "delete" {key}, "containsKey" {key} -> bool.
void RegisterSecureStoragePlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kSecureStorage),
        [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            const QString key = ArgumentText(call, "key");
            // Covers a missing key and one that is not text as well. It comes before the method is
            // looked at, so an unknown method without a key gets "bad-arguments" too.
            if (key.isEmpty()) {
                reply(engine::MethodResult::error(QStringLiteral("bad-arguments"), QStringLiteral("key missing")));
                return;
            }
            if (call.method == QLatin1String("read") || call.method == QLatin1String("containsKey")) {
                // Both methods run the same read job and differ only in the reply, so containsKey
                // also fetches the secret but does not send it.
                const bool contains = call.method == QLatin1String("containsKey");
                auto* job = new QKeychain::ReadPasswordJob(kService);
                // The job frees itself after it has finished; nothing here may delete it or keep
                // the pointer.
                job->setAutoDelete(true);
                // Makes the job fail when no key store is at hand, where QtKeychain could
                // otherwise fall back to unencrypted settings.
                job->setInsecureFallback(false);
                job->setKey(key);
                // Connected before start() so that the result cannot be missed. `reply` is
                // captured by copy because the handler has returned by then.
                QObject::connect(job, &QKeychain::Job::finished, [reply, contains](QKeychain::Job* finished) {
                    auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                    // A missing entry is an ordinary answer, not a failure: null for "read", false
                    // for "containsKey". It has to be tested before the general error branch,
                    // which would report it as an error.
                    if (read->error() == QKeychain::EntryNotFound)
                        reply(engine::MethodResult::success(contains ? QCborValue(false) : QCborValue(nullptr)));
                    else if (read->error() != QKeychain::NoError)
                        reply(StoreError(read));
                    else
                        reply(engine::MethodResult::success(contains ? QCborValue(true)
                                                                     : QCborValue(read->textData())));
                });
                job->start();
            } else if (call.method == QLatin1String("write")) {
                auto* job = new QKeychain::WritePasswordJob(kService);
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                job->setKey(key);
                // An absent value, or one that is not text, is handed on as empty text, not
                // refused.
                job->setTextData(ArgumentText(call, "value"));
                QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* finished) {
                    reply(finished->error() == QKeychain::NoError ? engine::MethodResult::success()
                                                                  : StoreError(finished));
                });
                job->start();
            } else if (call.method == QLatin1String("delete")) {
                auto* job = new QKeychain::DeletePasswordJob(kService);
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                job->setKey(key);
                QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* finished) {
                    // The aim is that the entry is gone, so deleting a key that does not exist
                    // succeeds, and a repeated delete does no harm.
                    const bool ok = finished->error() == QKeychain::NoError ||
                                    finished->error() == QKeychain::EntryNotFound;
                    reply(ok ? engine::MethodResult::success() : StoreError(finished));
                });
                job->start();
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
}

}  // namespace quillvane
