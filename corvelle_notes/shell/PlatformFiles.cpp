/*
 * Carries file dialogs, saving and printing to the platform over method channels and turns the
 * answers into futures. Each call packs its arguments as CBOR, and its callback finishes the
 * promise once on every path. Backing out of a save or print dialog is an ordinary result, false
 * or Cancelled, while a platform failure becomes an exception. shareFiles is built from
 * saveFileAs, one file after another, and the two functions at the end help callers sort the
 * failures of an export.
 */
#include "shell/PlatformFiles.h"

#include "documents/PdfExport.h"
#include "model/AtomicFile.h"
#include "model/FormatError.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>

#include <memory>
#include <stdexcept>

namespace notes {

namespace {

// A failure of the platform side, in plain words for the caller's generic sentence.
StateError platformFailure(const engine::MethodResult& result, const char* what) {
    // Being unavailable gets its own wording; other failures carry the platform's code and
    // message.
    if (result.isNotAvailable())
        return StateError(QString::fromLatin1(what) + QStringLiteral(" is not available"));
    return StateError(QString::fromLatin1(what) + QStringLiteral(" failed: ") + result.errorCode() +
                      QLatin1Char(' ') + result.errorMessage());
}

// Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz", and "notes" and
// "notes." both give an empty text.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QString();
}

// Saves a list of files one by one. It must be owned by a shared_ptr, because next() calls
// shared_from_this(), and between dialogs it is the pending callback that keeps it alive.
struct ShareJob : std::enable_shared_from_this<ShareJob> {
    QList<PlatformFile> files;
    std::shared_ptr<QPromise<bool>> promise = engine::startedPromise<bool>();

    void next() {
        // Reached when every file was saved, and also at once for an empty list, which therefore
        // counts as success.
        if (files.isEmpty())
            return engine::finishWith(promise, true);
        PlatformFile file = files.takeFirst();
        auto self = shared_from_this();
        engine::whenDone(saveFileAs(std::move(file.bytes), file.name, file.mimeType), [self](QFuture<bool> saved) {
            // Tested before result(), which would rethrow the failure inside this callback. Files
            // saved earlier stay on disk, and the remaining ones are not offered.
            if (const std::exception_ptr failure = engine::failureOf(saved)) {
                self->promise->setException(failure);
                self->promise->finish();
                return;
            }
            // Backing out of one dialog ends the whole share with false.
            if (!saved.result())
                return engine::finishWith(self->promise, false);
            // The next dialog opens only after the previous file has been written, so two are
            // never open together.
            self->next();
        });
    }
};

}  // namespace

// A known type decides the filter whatever the name says. For other types the name's extension is
// used: "list.txt" gives the label "TXT" with the extension "txt".
SaveFilter saveFilterFor(const QString& mimeType, const QString& suggestedName) {
    if (mimeType == QLatin1String("application/pdf"))
        return {QStringLiteral("PDF"), {QStringLiteral("pdf")}};
    if (mimeType == QLatin1String("image/png"))
        return {QStringLiteral("PNG画像"), {QStringLiteral("png")}};
    if (mimeType == QLatin1String("application/vnd.corvelle.cvleaf"))
        return {QStringLiteral("Quillvaneファイル"), {QStringLiteral("cvleaf")}};
    if (mimeType == QLatin1String("application/zip"))
        return {QStringLiteral("ZIP"), {QStringLiteral("zip")}};
    const QString extension = extensionOf(suggestedName);
    // An empty filter makes saveFileAs leave out acceptedTypes.
    if (extension.isEmpty())
        return {};
    return {extension.toUpper(), {extension}};
}

QFuture<QStringList> openFilesWithDialog(QString filterLabel, QStringList extensions, bool several) {
    QCborMap group;
    group.insert(QStringLiteral("label"), filterLabel);
    QCborArray shown;
    for (const QString& extension : std::as_const(extensions))
        shown.append(extension);
    group.insert(QStringLiteral("extensions"), shown);
    QCborMap arguments;
    arguments.insert(QStringLiteral("acceptedTypes"), QCborArray{group});
    auto promise = engine::startedPromise<QStringList>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kFileSelector))
                         .invoke(several ? QStringLiteral("openFiles") : QStringLiteral("openFile"), arguments),
                     [promise](QFuture<engine::MethodResult> answered) {
                         // A future that ended without a result is treated like a missing plug-in,
                         // so the failure branch below handles both and result() is not called on
                         // an empty future.
                         const engine::MethodResult result =
                             answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
                         if (!result.isSuccess()) {
                             promise->setException(std::make_exception_ptr(std::runtime_error(
                                 ("file dialog: " + result.errorCode() + " " + result.errorMessage()).toStdString())));
                             promise->finish();
                             return;
                         }
                         QStringList paths;
                         // Accepts one path as a text or several as an array. Any other successful
                         // answer, such as null, adds nothing, so the caller gets an empty list
                         // and not a failure.
                         if (result.value().isString())
                             paths.append(result.value().toString());
                         for (const QCborValue& path : result.value().toArray())
                             if (path.isString())
                                 paths.append(path.toString());
                         engine::finishWith(promise, paths);
                     });
    return promise->future();
}

QFuture<bool> saveFileAs(QByteArray bytes, QString suggestedName, QString mimeType) {
    const SaveFilter filter = saveFilterFor(mimeType, suggestedName);
    QCborMap arguments{{QStringLiteral("suggestedName"), suggestedName}};
    if (!filter.extensions.isEmpty()) {
        QCborArray extensions;
        for (const QString& extension : filter.extensions)
            extensions.append(extension);
        arguments.insert(QStringLiteral("acceptedTypes"),
                         QCborArray{QCborMap{{QStringLiteral("label"), filter.label},
                                             {QStringLiteral("extensions"), extensions}}});
    }
    const engine::MethodChannel channel{QString::fromLatin1(engine::channels::kFileSelector)};
    auto promise = engine::startedPromise<bool>();
    QFuture<bool> future = promise->future();
    // The bytes move into the callback and wait there while the dialog is open, so nothing is
    // written before a path is known.
    engine::whenDone(channel.invoke(QStringLiteral("getSavePath"), arguments),
                     [promise, bytes = std::move(bytes), suggestedName](QFuture<engine::MethodResult> answered) {
                         // Must come before result(), which needs an answer to return.
                         if (answered.isCanceled() || answered.resultCount() == 0) {
                             promise->setException(std::make_exception_ptr(
                                 StateError(QStringLiteral("The save dialog gave no answer"))));
                             promise->finish();
                             return;
                         }
                         const engine::MethodResult result = answered.result();
                         if (!result.isSuccess()) {
                             promise->setException(std::make_exception_ptr(platformFailure(result, "The save dialog")));
                             promise->finish();
                             return;
                         }
                         // No path means that the dialog was left without a choice: the future
                         // gives false and nothing is written.
                         if (!result.value().isString() || result.value().toString().isEmpty())
                             return engine::finishWith(promise, false);
                         QString path = result.value().toString();
                         const QString extension = extensionOf(suggestedName);
                         // Adds the suggested extension only to a path without a suffix: with
                         // "plan.pdf" suggested, "/home/plan" becomes "/home/plan.pdf", while
                         // "/home/plan.txt" is kept as chosen.
                         if (!extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
                             path += QLatin1Char('.') + extension;
                         // The bytes may be large: the write runs in a worker.
                         engine::whenDone(engine::runInWorker<bool>([path, bytes] {
                                              QString error;
                                              // Throwing is how the write's error text leaves the
                                              // worker; forwardOutcome then passes it, or true, to
                                              // the caller's promise.
                                              if (!writeFileAtomically(path, bytes, &error))
                                                  throw StateError(error);
                                              return true;
                                          }),
                                          [promise](QFuture<bool> written) {
                                              engine::forwardOutcome(written, *promise);
                                          });
                     });
    return future;
}

QFuture<bool> shareFiles(QList<PlatformFile> files) {
    auto job = std::make_shared<ShareJob>();
    job->files = std::move(files);
    QFuture<bool> future = job->promise->future();
    // May finish the promise before returning if the list is empty. Otherwise the first save's
    // callback takes over the job when this function's own pointer goes.
    job->next();
    return future;
}

// Sends the whole PDF inside the channel arguments, with no file in between.
QFuture<PrintOutcome> printPdf(QString documentName, QByteArray pdf) {
    const engine::MethodChannel channel{QString::fromLatin1(engine::channels::kPrinting)};
    const QCborMap arguments{{QStringLiteral("name"), documentName}, {QStringLiteral("bytes"), pdf}};
    auto promise = engine::startedPromise<PrintOutcome>();
    QFuture<PrintOutcome> future = promise->future();
    engine::whenDone(channel.invoke(QStringLiteral("printPdf"), arguments),
                     [promise](QFuture<engine::MethodResult> answered) {
                         if (answered.isCanceled() || answered.resultCount() == 0) {
                             promise->setException(std::make_exception_ptr(
                                 StateError(QStringLiteral("The print dialog gave no answer"))));
                             promise->finish();
                             return;
                         }
                         const engine::MethodResult result = answered.result();
                         if (!result.isSuccess()) {
                             promise->setException(std::make_exception_ptr(platformFailure(result, "Printing")));
                             promise->finish();
                             return;
                         }
                         // Just the exact text "cancelled" counts as cancelled. Any other
                         // successful answer, even one that is not a text, is reported as Printed.
                         const bool cancelled = result.value().toString() == QLatin1String("cancelled");
                         engine::finishWith(promise, cancelled ? PrintOutcome::Cancelled : PrintOutcome::Printed);
                     });
    return future;
}

// Picks the sentence to show for a failed export. The type behind an exception_ptr can only be
// found by rethrowing it, so a FormatError with a message supplies its own words, and everything
// else falls back to the generic sentence.
QString exportFailureSentence(const std::exception_ptr& failure, const QString& generic) {
    if (!failure)
        return generic;
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError& error) {
        return error.message().isEmpty() ? generic : error.message();
    } catch (...) {
    }
    return generic;
}

// Lets a caller tell an export stopped through its cancel flag from one that failed. A null
// failure gives false, and no exception leaves this function.
bool isCancelledPdfExport(const std::exception_ptr& failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PdfExportCancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace notes
