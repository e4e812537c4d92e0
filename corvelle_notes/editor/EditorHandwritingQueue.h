#pragma once

// What the editor uses of automatic handwriting conversion. The writing-aids layer
// provides the queue; the application installs its factory here, since the editor does
// not reach that layer itself. Without a factory an editor converts nothing.

#include "model/Ink.h"
#include "model/NotePage.h"

#include <functional>
#include <memory>

namespace notes {

class EditorHandwritingQueue {
public:
    using Factory = std::function<std::unique_ptr<EditorHandwritingQueue>()>;

    virtual ~EditorHandwritingQueue() = default;

    static void setFactory(Factory factory);
    static std::unique_ptr<EditorHandwritingQueue> create();

    virtual bool enabled() const = 0;
    // Queues a new stroke of the page.
    virtual void add(const NotePagePtr& page, const InkPtr& ink) = 0;
    // Stops the timer and invalidates a running recognition.
    virtual void pause() = 0;
    // Schedules a flush one second later when strokes are queued.
    virtual void resume() = 0;
    // Stops the timer, ignores a running recognition and clears the queue.
    virtual void cancel() = 0;
    // Marks the queue disposed and cancels what is queued.
    virtual void dispose() = 0;
};

}  // namespace notes
