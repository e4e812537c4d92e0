#pragma once

// What the pointer router and the contacts it makes reach of the editor for a contact on
// the current page: the components a contact reads and changes, and the few steps of the
// editor around a contact (a change, a save, the tools that act at once). The editor builds
// it once (EditorViews.cpp) and gives it to its router at construction. The components are
// the editor's own members, held by reference (the editor makes its writing zoom window
// later, so that is reached through a call; the recording session and the handwriting
// conversion are the editor's slots, made when it opens and emptied when it closes).

#include "editor/Contact.h"
#include "editor/EditorHistory.h"
#include "editor/WritingSnap.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/Notebook.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class CrossPageContact;
class EditorScreenState;
class EditorAids;
class LiveInk;
class RepaintCounter;
class EditorChromeState;
class EditorDocument;
class EditorHandwriting;
class EditorHistory;
class EditorRecording;
class EditorSelection;
class EditorTextEditing;
class EditorTools;
class EditorViewport;
class PenSampleReader;
class SaveQueue;
struct LaserContactView;

struct PageContactPort {
    // The editor's own components.
    EditorHistory& history;
    SaveQueue& saves;
    EditorTools& tools;
    EditorSelection& selection;
    EditorTextEditing& textEdit;
    const EditorChromeState& chromeState;
    PenSampleReader& penSamples;
    // Pen points snapped to the grid and the objects, one at a time or for the steps of one
    // drag.
    const WritingSnap& snapping;
    // The open notebook's pages: the current page (the contact's page while one is held),
    // its ink record, and whether a long task holds it (busy). The drafting aids, and the
    // contact over the strip of pages (finish closes one left open).
    EditorDocument& document;
    EditorAids& aids;
    CrossPageContact& crossPage;
    // The pen of an ink contact rested: its live stroke becomes its tidy shape.
    std::function<void()> holdShape{};
    // The live stroke's cache and the writing flag (published again through
    // syncInkActivity), and what repaints the live layer alone.
    LiveInk& live;
    RepaintCounter& liveRepaint;
    // The open notebook (the editor's for its whole life).
    NotebookPtr notebook{};
    // The view over the strip of pages: page units to screen pixels, the page's own scale,
    // the fling and the zoom a pointer-down stops.
    EditorViewport& viewport;
    // The writing zoom window's own contact.
    std::function<std::optional<qint64>()> zoomPanePointer{};
    // The recording session and the handwriting conversion (empty without them).
    const std::unique_ptr<EditorRecording>& recording;
    const std::unique_ptr<EditorHandwriting>& handwriting;
    // A change of the editor (rebuilds), a notice, and the end of the edited text.
    std::function<void(const std::function<void()>&)> change{};
    std::function<void(const QString&)> notice{};
    std::function<void()> finishText{};
    // A tap on a sticky note opens it for typing (inside a change).
    std::function<void(const NoteTextPtr&)> editNote{};
    // A copy of the page as an undo entry and a save now. (The changed pages are queued
    // for a save after the pen through the save queue, persist with defer; the contact's
    // ink record is the document's: checkpointInk, addInk, finishInkCheckpoint,
    // restoreInkHistory.)
    std::function<void()> checkpoint{};
    std::function<void()> persist{};
    // The tools that act on the page at once: the fill at a page point, a new text box or
    // sticky note there; the laser's view; the return from the eraser to the saved pen.
    std::function<void(QPointF)> fillAt{};
    std::function<void(QPointF)> editText{};
    std::function<LaserContactView()> laserView{};
    std::function<void()> returnFromEraser{};
};

// The editor's port (EditorViews.cpp), built while the editor constructs its router: it
// binds the editor's members and calls the rest, reading nothing yet.
PageContactPort pageContactPort(EditorScreenState& editor);

// The rest of what the router reaches of the editor (PointerRouter.h), built beside the port.
struct PointerRouterView;
PointerRouterView pointerRouterView(EditorScreenState& editor);

}  // namespace notes
