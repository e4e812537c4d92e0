#include "shell/NotesIntroduction.h"

#include <QPromise>

namespace notes {

namespace {

WritingHandSetupFactory& handSetupFactory() {
    static WritingHandSetupFactory factory;
    return factory;
}

NotesLoginOpener& loginOpener() {
    static NotesLoginOpener opener;
    return opener;
}

}  // namespace

void setWritingHandSetupFactory(WritingHandSetupFactory factory) { handSetupFactory() = std::move(factory); }

QWidget* makeWritingHandSetup(const WritingHandSetupOptions& options) {
    if (handSetupFactory())
        return handSetupFactory()(options);
    return new QWidget();
}

void setNotesIntroductionLogin(NotesLoginOpener opener) { loginOpener() = std::move(opener); }

QFuture<void> showNotesIntroduction(QWidget* context, bool preview) {
    (void)context, (void)preview;
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace notes
