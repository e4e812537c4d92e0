#include "documents/RenderNotePage.h"

#include "engine/Futures.h"

namespace notes {

QFuture<QByteArray> renderNotePage(std::shared_ptr<const NotePage>, RenderNotePageOptions) {
    return engine::failedFuture<QByteArray>(PreviewNotNeeded());
}

std::shared_ptr<const NotePage> boardSnapshot(std::shared_ptr<const NotePage> page) { return page; }

NotePagePtr previewPageSnapshot(const NotePage& page) { return page.copy(); }

void setRenderInterruptionProbe(RenderInterruptionProbe) {}

}  // namespace notes
