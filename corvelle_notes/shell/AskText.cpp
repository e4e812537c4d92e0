/*
 * Forwards a text prompt to one process-wide installed function, and answers with an already
 * finished empty result while none is installed or the context is null.
 */
#include "shell/AskText.h"

#include "engine/Futures.h"

namespace notes {

namespace {

NameEntrySheet& nameEntrySheet() {
    // Built on first use, so it does not depend on static initialisation order.
    static NameEntrySheet sheet;
    return sheet;
}

}  // namespace

void setNameEntrySheet(NameEntrySheet sheet) { nameEntrySheet() = std::move(sheet); }

bool hasNameEntrySheet() { return bool(nameEntrySheet()); }

QFuture<std::optional<QString>> askText(QWidget* context, const QString& title, AskTextOptions options) {
    const NameEntrySheet& sheet = nameEntrySheet();
    if (!sheet || context == nullptr)
        return engine::readyFuture(std::optional<QString>());
    return sheet(context, title, options.hint, options.initial);
}

}  // namespace notes
