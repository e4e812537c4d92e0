/*
 * Takes one figure request from the typed text to a saved page. start() either lays out an
 * existing figure at once or captures a picture, sends it with the prompt and turns the reply into
 * preview_; add() then saves that preview. The work itself is done by the callbacks in steps_, and
 * changed() reports each new state. The token read at construction is compared again before each
 * later step, so a reply or preview is not used under a different one.
 */
#include "aids/MathDrawingRequest.h"

#include "aids/MathDrawingInstruction.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>
#include <QPromise>

#include <memory>
#include <utility>

namespace notes {

// Blank text gives false. An existing figure needs no question, as start() sends nothing for it,
// so only a new one asks about sharing.
QFuture<bool> MathDrawingRequest::confirm(const QString& request, bool newFigure, const MathDrawingSteps& steps) {
    if (request.trimmed().isEmpty())
        return engine::readyFuture(false);
    if (!newFigure)
        return engine::readyFuture(true);
    const bool signedIn = steps.token && steps.token().has_value();
    auto promise = engine::startedPromise<bool>();
    engine::whenDone(steps.confirmSharing(1, signedIn, true),
                     [promise](QFuture<bool> done) { engine::finishWith(promise, engine::answeredYes(done)); });
    return promise->future();
}

QString MathDrawingRequest::prompt(const QString& request) {
    return mathDrawingInstruction() + QStringLiteral("\n依頼:") + request.trimmed();
}

QString MathDrawingRequest::displayMessage(const QString& request) { return QStringLiteral("図を描く：") + request; }

MathDrawingRequest::MathDrawingRequest(QString request, std::optional<MathDrawing> existing, MathDrawingSteps steps,
                                       QObject* parent)
    : QObject(parent),
      request_(request.trimmed()),
      existing_(std::move(existing)),
      steps_(std::move(steps)),
      token_(steps_.token ? steps_.token() : std::nullopt) {}

// Without a token step both sides are empty and count as unchanged.
bool MathDrawingRequest::tokenUnchanged() const { return (steps_.token ? steps_.token() : std::nullopt) == token_; }

QString MathDrawingRequest::failureText() const { return error_.value_or(mathdrawing::kNotDrawn); }

bool MathDrawingRequest::canAdd() const { return preview_ && !busy_ && !saving_ && tokenUnchanged(); }

void MathDrawingRequest::fail(const std::exception_ptr& failure) { error_ = mathDrawingFailureMessage(failure); }

void MathDrawingRequest::finish() {
    busy_ = false;
    Q_EMIT changed();
}

void MathDrawingRequest::start() {
    // An existing figure needs neither capture nor sending, so preview or error is ready before
    // start() returns.
    if (existing_) {
        try {
            preview_ = steps_.buildPage(*existing_);
        } catch (...) {
            fail(std::current_exception());
        }
        finish();
        return;
    }
    QFuture<QByteArray> capture;
    try {
        capture = steps_.capture();
    } catch (...) {
        fail(std::current_exception());
        finish();
        return;
    }
    engine::whenDone(capture, QPointer<MathDrawingRequest>(this), [this](QFuture<QByteArray> done) {
        try {
            // Rethrows a failed capture, and send() may throw as well; both end in the same error.
            send(engine::takeResult(done));
        } catch (...) {
            fail(std::current_exception());
            finish();
        }
    });
}

void MathDrawingRequest::send(const QByteArray& picture) {
    // With a changed token the picture is not sent. No error is set, so failureText() gives its
    // general sentence.
    if (!tokenUnchanged()) {
        finish();
        return;
    }
    const QFuture<QString> reply = steps_.sendImage(prompt(request_), picture, displayMessage(request_));
    engine::whenDone(reply, QPointer<MathDrawingRequest>(this), [this](QFuture<QString> done) {
        try {
            read(engine::takeResult(done));
        } catch (...) {
            fail(std::current_exception());
        }
        finish();
    });
}

void MathDrawingRequest::read(const QString& reply) {
    // A late reply under another token is dropped; the caller still runs finish(), so busy_ is
    // cleared.
    if (!tokenUnchanged())
        return;
    const MathDrawing figure = MathDrawing::parse(reply).verifiedFunction(request_);
    preview_ = steps_.buildPage(figure);
}

QFuture<bool> MathDrawingRequest::add() {
    if (!canAdd())
        return engine::readyFuture(false);
    // Set before saving begins, so canAdd() refuses a second add() meanwhile.
    saving_ = true;
    Q_EMIT changed();
    auto promise = engine::startedPromise<bool>();
    QFuture<void> saved;
    try {
        saved = steps_.save(preview_);
    } catch (...) {
        // A throw from save() itself becomes a failed future, so one handler deals with both kinds
        // of failure.
        saved = engine::failedFuture<void>(std::current_exception());
    }
    engine::whenDone(saved, QPointer<MathDrawingRequest>(this), [this, promise](QFuture<void> done) {
        bool added = false;
        try {
            engine::takeResult(done);
            added = true;
        } catch (...) {
            error_ = mathdrawing::kSaveFailed;
        }
        // Cleared before changed(), so listeners see the final state; the promise is finished
        // last.
        saving_ = false;
        Q_EMIT changed();
        engine::finishWith(promise, added);
    });
    return promise->future();
}

void MathDrawingRequest::dispose() {
    // The exchange lets the dispose step run once, however often this is called.
    if (std::exchange(disposed_, true))
        return;
    if (steps_.dispose)
        steps_.dispose();
}

}  // namespace notes
