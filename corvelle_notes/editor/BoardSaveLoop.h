#pragma once

// The whiteboard's save loop: one write of the whole notebook at a time. A request while
// a write runs folds into one more pass of the same loop, however many come; every
// request answers with the loop's last result.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>

namespace notes {

class BoardSaveLoop : public QObject {
    Q_OBJECT
public:
    // One write of the notebook; true when it was stored.
    using Write = std::function<QFuture<bool>()>;
    // Called once per loop with its last result, before the requests are answered.
    using Finished = std::function<void(bool saved)>;

    BoardSaveLoop(Write write, Finished finished, QObject* parent = nullptr);
    ~BoardSaveLoop() override;

    // Asks for a save; the future answers when the loop that takes the request ends. A
    // write that fails (throws) ends the loop and passes the failure on.
    QFuture<bool> save();

    bool running() const { return running_; }
    // Whether another pass is asked for while one runs.
    bool saveAgain() const { return saveAgain_; }
    int passes() const { return passes_; }

private:
    void pass();
    void answer(const std::function<void(QPromise<bool>&)>& finish);

    Write write_;
    Finished finished_;
    bool running_ = false;
    bool saveAgain_ = false;
    int passes_ = 0;
    QList<std::shared_ptr<QPromise<bool>>> waiting_;
};

}  // namespace notes
