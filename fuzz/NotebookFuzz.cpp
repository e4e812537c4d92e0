// Fuzz target of the notebook reader: any text either reads as a notebook or fails with
// a FormatError; it never crashes or hangs. What reads is written, read and written again,
// and the two texts must be equal; the pages' paint order and copies are exercised too.

#include "model/FormatError.h"
#include "model/JsonWrite.h"
#include "model/Notebook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    notes::NotebookPtr notebook;
    try {
        notebook = notes::Notebook::fromJsonText(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const notes::FormatError&) {
        return 0;
    }
    for (const notes::NotePagePtr& page : notebook->pages) {
        (void)page->layers();
        (void)page->nextZ();
        (void)page->copy();
        (void)page->canWrite();
        for (const notes::NoteTextPtr& text : page->texts) {
            (void)text->span();
            (void)text->textContentInsets();
            (void)text->effectiveTextQuarterTurns();
            (void)text->visibleCenter();
        }
    }
    (void)notebook->matches(QStringLiteral("a"));
    (void)notebook->trashDaysRemaining(notes::LocalDateTime::now());
    if (notebook->summaryOnly())
        return 0;
    // Whatever was read can be written, and reading it back changes nothing more.
    const QByteArray first = notebook->toJsonText();
    if (first != notes::jsonfield::writeText(notebook->toJson()))
        std::abort();  // the page-by-page writer and the whole tree disagree
    const QByteArray second = notes::Notebook::fromJsonText(first)->toJsonText();
    if (first != second)
        std::abort();
    return 0;
}
