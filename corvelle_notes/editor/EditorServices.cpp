/*
 * Holds one replaceable factory for each of the recording and handwriting queue services and
 * creates the services through it. A factory has to be installed before create() is called,
 * because until then create() answers null.
 */
#include "editor/EditorHandwritingQueue.h"
#include "editor/EditorRecording.h"

#include "engine/Futures.h"

namespace notes {

namespace {
// Built on first use, which makes installation independent of the order of static initialisation.
EditorRecording::Factory& recordingFactory() {
    static EditorRecording::Factory factory;
    return factory;
}
EditorHandwritingQueue::Factory& handwritingFactory() {
    static EditorHandwritingQueue::Factory factory;
    return factory;
}
}  // namespace

void EditorRecording::setFactory(Factory factory) { recordingFactory() = std::move(factory); }

std::unique_ptr<EditorRecording> EditorRecording::create(const NotebookPtr& notebook, Library* library,
                                                         Callbacks callbacks) {
    if (!recordingFactory())
        return nullptr;
    return recordingFactory()(notebook, library, std::move(callbacks));
}

// Finishes at once and shows nothing.
QFuture<void> EditorRecording::showRecordings(QWidget*, QWidget*, bool) { return engine::readyFuture(); }

void EditorHandwritingQueue::setFactory(Factory factory) { handwritingFactory() = std::move(factory); }

std::unique_ptr<EditorHandwritingQueue> EditorHandwritingQueue::create() {
    if (!handwritingFactory())
        return nullptr;
    return handwritingFactory()();
}

}  // namespace notes
