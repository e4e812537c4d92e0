#pragma once

// The export benchmarks' notebook: A4 pages of 400 generated strokes of 60 points each.

#include "model/NotebookGenerator.h"

namespace notes_bench {

inline notes::NotebookPtr inkOnlyNotebook(int pages) {
    notes::NotebookPtr generated =
        generateNotebook({.pages = pages, .strokesPerPage = 400, .pointsPerStroke = 60, .seed = 35});
    // The generator's background PDF and photos are random bytes: the pages keep their
    // strokes, texts and sticky notes.
    generated->pdf.reset();
    for (const notes::NotePagePtr& page : generated->pages) {
        page->pdfPage.reset();
        page->texts.removeIf([](const notes::NoteTextPtr& object) { return object->photo.has_value(); });
    }
    return generated;
}

}  // namespace notes_bench
