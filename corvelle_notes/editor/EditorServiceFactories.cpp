// The installed factories of the editor's recording and handwriting ports, and the answers
// of those ports while no service is installed.

#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"

#include "engine/Futures.h"

namespace notes {

namespace {
// A local static is built on first use, so a factory can be installed even during another file's
// static initialisation. The reference lets setFactory() and create() work on the same object.
EditorRecording::Factory& recordingFactory() {
    static EditorRecording::Factory factory;
    return factory;
}
EditorHandwriting::Factory& handwritingFactory() {
    static EditorHandwriting::Factory factory;
    return factory;
}
}  // namespace

// Replaces the earlier factory; an empty one uninstalls the service, and create() answers null
// again.
void EditorRecording::setFactory(Factory factory) { recordingFactory() = std::move(factory); }

std::unique_ptr<EditorRecording> EditorRecording::create(const NotebookPtr& notebook, Library* library,
                                                         Callbacks callbacks) {
    // Calling an empty std::function would throw, so the caller gets null and has to test for it.
    if (!recordingFactory())
        return nullptr;
    return recordingFactory()(notebook, library, std::move(callbacks));
}

// Already finished, so code waiting for the recordings view continues at once.
QFuture<void> EditorRecording::showRecordings(QWidget*, QWidget*, bool) { return engine::readyFuture(); }

void EditorHandwriting::setFactory(Factory factory) { handwritingFactory() = std::move(factory); }

bool EditorHandwriting::installed() { return bool(handwritingFactory()); }

std::unique_ptr<EditorHandwriting> EditorHandwriting::create(Callbacks callbacks) {
    if (!handwritingFactory())
        return nullptr;
    return handwritingFactory()(std::move(callbacks));
}

// The future is finished but carries a null object, which callers must check before use.
QFuture<NoteTextPtr> EditorHandwriting::measured(const QString&, const QRectF&, quint32, const QString&, const QString&,
                                                 qint64) {
    return engine::readyFuture(NoteTextPtr());
}

QFuture<void> EditorHandwriting::showSettings(QWidget*, QWidget*, std::function<void()>) { return engine::readyFuture(); }

// An empty optional means no formula, which differs from an empty string.
QFuture<std::optional<QString>> EditorHandwriting::formula(QWidget*, const QString&) {
    return engine::readyFuture(std::optional<QString>());
}

QFuture<std::optional<EditorHandwriting::Reviewed>> EditorHandwriting::review(QWidget*, const QString&) {
    return engine::readyFuture(std::optional<Reviewed>());
}

}  // namespace notes
