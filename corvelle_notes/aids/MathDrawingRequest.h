#pragma once

// The figure dialog's work without the dialog: the consent for one image before a new
// figure, the request (picture, instruction and request text sent through the coach
// client), reading and checking the reply, the preview page, and adding that page to
// the notebook. The coach client, the consent check and the account token come in as
// steps, so that this layer needs neither the coach nor the account.

#include "aids/MathDrawing.h"
#include "model/NotePage.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace notes {

struct MathDrawingSteps {
    // The AI data-sharing check (image count, signed in, notebook material): true when
    // the request may be sent.
    std::function<QFuture<bool>(int imageCount, bool signedIn, bool notebook)> confirmSharing;
    // The PNG picture sent with the request.
    std::function<QFuture<QByteArray>()> capture;
    // Sends the prompt, picture and display message through the request's own coach
    // client; the text of the answer.
    std::function<QFuture<QString>(QString prompt, QByteArray png, QString display)> sendImage;
    // The signed-in account's access token, none while signed out.
    std::function<std::optional<QString>()> token;
    // The page a figure becomes (MathDrawing::page with the editor's pen and page size).
    std::function<NotePagePtr(const MathDrawing&)> buildPage;
    // Adds the page to the notebook; its future fails when the page was not added.
    std::function<QFuture<void>(NotePagePtr)> save;
    // Releases the request's own coach client; the figure dialog calls it as it closes.
    std::function<void()> dispose{};
};

class MathDrawingRequest : public QObject {
    Q_OBJECT
public:
    // What the dialog asks before it opens: false for an empty request and, for a new
    // figure, when the sharing consent is not given (nothing is sent then).
    static QFuture<bool> confirm(const QString& request, bool newFigure, const MathDrawingSteps& steps);

    // The prompt of a request: the instruction, "\n依頼:" and the trimmed request.
    static QString prompt(const QString& request);
    // What the chat history shows for it: "図を描く：" and the request.
    static QString displayMessage(const QString& request);

    // Remembers the account token at creation; a reply for another token is dropped.
    MathDrawingRequest(QString request, std::optional<MathDrawing> existing, MathDrawingSteps steps,
                       QObject* parent = nullptr);

    // Builds the preview: at once for an existing figure, else through the request.
    void start();

    bool busy() const { return busy_; }
    bool saving() const { return saving_; }
    const NotePagePtr& preview() const { return preview_; }
    const std::optional<QString>& error() const { return error_; }
    // The sentence shown without a page: the error, else "作図できませんでした。".
    QString failureText() const;
    // The add button: a page, not busy, not saving, and the account unchanged.
    bool canAdd() const;

    // Saves the preview page; true when it was added. A failed save leaves the sentence
    // "保存できませんでした。再試行できます。" and allows another try.
    QFuture<bool> add();
    // Releases the request's own client (once); a reply arriving later is not read.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QString request_;
    std::optional<MathDrawing> existing_;
    MathDrawingSteps steps_;
    std::optional<QString> token_;
    NotePagePtr preview_;
    std::optional<QString> error_;
    bool saving_ = false;
    bool busy_ = true;
    bool disposed_ = false;

    bool tokenUnchanged() const;
    void fail(const std::exception_ptr& failure);
    void finish();
    void send(const QByteArray& picture);
    void read(const QString& reply);
};

}  // namespace notes
