#pragma once

// The scheduler of automatic handwriting conversion: finished strokes of one page and one
// drawing layer are collected, and one second after the last one they are recognised as
// one batch; a text that comes back while the strokes are unchanged replaces them. A
// generation counter makes stale answers harmless: pause, cancel and flush raise it, and a
// batch applies its answer only while the counter still holds the value it took.

#include "model/Ink.h"
#include "model/NotePage.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace notes {

// The one-second wait; tests hand in a clock they advance by hand.
class HandwritingClock {
public:
    virtual ~HandwritingClock() = default;
    // Calls `due` once after `ms`, replacing what was pending.
    virtual void start(int ms, std::function<void()> due) = 0;
    virtual void stop() = 0;
};
std::unique_ptr<HandwritingClock> makeTimerClock();

class AutoHandwritingQueue : public QObject {
public:
    struct Callbacks {
        std::function<QFuture<void>(const NotePagePtr&, const QList<InkPtr>&, const QString& text, const QString& font)>
            replace;
        std::function<void()> failed;
        std::function<QFuture<QString>(const QList<InkPtr>&)> recognise;
        std::function<bool(const NotePagePtr&)> pageCheck;
    };
    static constexpr int kDelayMs = 1000;

    explicit AutoHandwritingQueue(Callbacks callbacks, std::unique_ptr<HandwritingClock> clock = makeTimerClock());
    ~AutoHandwritingQueue() override;

    void add(const NotePagePtr& page, const InkPtr& stroke);
    void flush();
    void cancel();
    void pause();
    void resume();
    void setEnabled(bool on);
    void dispose();

    bool enabled() const { return enabled_; }
    bool disposed() const { return disposed_; }
    bool paused() const { return paused_; }
    bool running() const { return running_; }
    bool waiting() const { return waiting_; }
    qint64 generation() const { return generation_; }
    const QString& font() const { return font_; }
    void setFont(const QString& font) { font_ = font; }
    const NotePagePtr& page() const { return page_; }
    const QList<InkPtr>& queued() const { return queued_; }

private:
    bool unchanged(const NotePagePtr& page, const QList<InkPtr>& batch, const QString& fingerprint) const;
    void finishBatch(qint64 generation, const QList<InkPtr>& batch);
    bool current(qint64 generation) const { return !disposed_ && enabled_ && generation_ == generation; }

    Callbacks callbacks_;
    std::unique_ptr<HandwritingClock> clock_;
    bool enabled_ = false;
    bool disposed_ = false;
    QString font_ = QStringLiteral("KleeOne");
    NotePagePtr page_;
    QList<InkPtr> queued_;
    bool waiting_ = false;  // the timer is pending
    qint64 generation_ = 0;
    bool paused_ = false;
    bool running_ = false;
};

// The fingerprint of a batch: the JSON text of the strokes' stored forms.
QString handwritingFingerprint(const QList<InkPtr>& strokes);

}  // namespace notes
