/*
 * Keeps the editor's current page, its ink record and its background PDF in step with a page list
 * that other panes can also change, and carries out the operations on that list. A contact runs
 * from holdContactPage through checkpointInk, addInk and finishInkCheckpoint to
 * settleAfterContact; in between, page() keeps returning the page it began on, and a refresh asked
 * for meanwhile waits. List operations alter the notebook inside view_.change, so that list and
 * index move together, and then call persist. The longer ones run through futures and ask whether
 * the editor is still shown before they touch it again.
 */
#include "editor/EditorDocument.h"

#include "editor/CrossPageContact.h"

#include "design/NotebookPaperControls.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "shell/NotesActionButton.h"

#include "documents/PdfPageWarmup.h"
#include "documents/RenderNotePage.h"
#include "ink/InkRenderBounds.h"
#include "model/FormatError.h"
#include "model/Ids.h"
#include "model/NotePage.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "engine/Futures.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <boost/json.hpp>

#include <algorithm>

namespace notes {

// The index is stored as given; page() brings it into range on each read.
EditorDocument::EditorDocument(EditorDocumentView view, int index) : view_(std::move(view)), index_(index) {}

// --- the current page ------------------------------------------------------------------------

NotePagePtr EditorDocument::page() const {
    // Needs a notebook with at least one page, since the upper bound of the clamp is the size
    // minus one. With three pages, an index of 5 reads page 2, and index_ itself stays 5.
    const NotebookPtr& notebook = view_.notebook;
    const QList<NotePagePtr>& pages = notebook->pages;
    // The index stays in range even when another pane deleted pages under it.
    const NotePagePtr& atIndex = pages.at(std::clamp(index_, 0, int(pages.size()) - 1));
    // A contact stays with the page it started on: another pane of the same notebook may
    // have moved or deleted pages under it. This editor's own page changes move the index
    // and are followed.
    if (contactActive() && contactPage_ && index_ == contactIndex_ && atIndex != contactPage_ &&
        atIndex->id != contactPage_->id)
        return heldContactPage();
    // Also reached during a contact when the page object was replaced by another with the same id:
    // the object now in the list is the one to write to.
    return atIndex;
}

int EditorDocument::pageIndexOf(const QString& pageId) const {
    const NotebookPtr& notebook = view_.notebook;
    const QList<NotePagePtr>& pages = notebook->pages;
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i]->id == pageId)
            return i;
    return -1;
}

// Called at the start of a contact. The raw index is kept rather than the clamped one, because
// page() compares it with index_ to tell this editor's own switch from a change made by another
// pane.
void EditorDocument::holdContactPage() {
    contactPage_ = page();
    contactIndex_ = index_;
}

// Matches by id, not by pointer, so a page that was moved or rebuilt under the same id is still
// found. contactPage_ must be set, as its id is read for the comparison.
NotePagePtr EditorDocument::heldContactPage() const {
    const NotebookPtr& notebook = view_.notebook;
    for (const NotePagePtr& each : std::as_const(notebook->pages))
        if (each->id == contactPage_->id)
            return each;
    // Deleted elsewhere: the contact goes on over a page nobody shows, and its end drops it.
    return contactPage_;
}

void EditorDocument::settleAfterContact() {
    if (!contactActive())
        contactPage_.reset();
    // sharedRefreshPosted_ keeps a second call from queueing another refresh before the first has
    // run.
    if (!sharedRefreshPending_ || sharedRefreshPosted_ || (view_.refreshWaits && view_.refreshWaits()))
        return;
    // Without a context nothing is posted and the pending flag stays set, so a later call can
    // still run the refresh.
    QWidget* context = view_.context ? view_.context() : nullptr;
    if (!context)
        return;
    // After the current event: the contact's end still saves what it wrote first.
    sharedRefreshPosted_ = true;
    QMetaObject::invokeMethod(
        context,
        [this] {
            // Cleared before the refresh: if a new contact has begun by now, refreshSharedPage
            // only marks itself pending again, and the end of that contact must be able to post
            // anew.
            sharedRefreshPosted_ = false;
            // Asked again because a direct refreshSharedPage between posting and running may
            // already have done the work.
            if (sharedRefreshPending_)
                refreshSharedPage();
        },
        Qt::QueuedConnection);
}

// --- the ink record of a contact -------------------------------------------------------------

void EditorDocument::checkpointInk() {
    if (!view_.history)
        return;
    // Resolved once, so that the dirty mark and the ink record name the same page.
    const NotePagePtr current = page();
    if (view_.markDirty)
        view_.markDirty(current->id);
    const std::shared_ptr<InkHistory>& record = view_.history->openInkRecord(current->id);
    // A cross-page contact under way files the record.
    if (view_.crossPage && view_.crossPage->crossPagePointer())
        view_.crossPage->addCrossPageRecord(record);
}

void EditorDocument::addInk(const InkPtr& ink) {
    if (!ink || !view_.history)
        return;
    // Computed once here; later hit tests start from the cached rectangle.
    (void)inkSampleBounds(ink);
    // Goes through page(), so a stroke in progress reaches the page the contact began on even when
    // another pane has shifted the list.
    view_.history->recordInk(*page(), ink);
}

// The whole page list is handed over instead of page(), because the record may belong to a page
// that is no longer the current one.
void EditorDocument::finishInkCheckpoint(bool cancel) {
    if (!view_.history || !view_.history->finishInkRecord(cancel, view_.notebook->pages))
        return;
    // An open cross-page contact ends with the record.
    if (view_.crossPage && view_.crossPage->open())
        view_.crossPage->finish();
}

void EditorDocument::restoreInkHistory(const EditorUndoEntry& entry) {
    if (view_.history)
        view_.history->restoreEntry(entry, *page());
}

void EditorDocument::restoreTapInk(const DoubleTapAnchor& tap) {
    if (view_.history)
        view_.history->restoreTap(tap, *page());
}

void EditorDocument::refreshSharedPage() {
    if (!shown())
        return;
    // A stroke, pan or writing-zoom stroke keeps its page: the refresh waits for its end.
    if (view_.refreshWaits && view_.refreshWaits()) {
        // Several refreshes during one contact collapse into this flag; one run afterwards is
        // enough, since it reads the list as it is then.
        sharedRefreshPending_ = true;
        return;
    }
    sharedRefreshPending_ = false;
    const NotebookPtr& notebook = view_.notebook;
    const QList<NotePagePtr>& pages = notebook->pages;
    // Looked up by id because the index may now point at another page. If the visited page moved
    // from 1 to 3, found is 3; if it was deleted while index_ was 4 and four pages remain, the
    // clamp below gives 3.
    const int found = pageIndexOf(visitedPageId_);
    view_.change([&] {
        index_ = found >= 0 ? found : std::clamp(index_, 0, int(pages.size()) - 1);
        const NotePagePtr current = pages.at(index_);
        prioritizePdfPage(int(current->pdfPage.value_or(1)));
        // Recorded after the fallback too, so the next refresh follows the page now shown instead
        // of searching again for the deleted one.
        visitedPageId_ = current->id;
        if (view_.sharedPageRefreshed)
            view_.sharedPageRefreshed(current);
    });
}

// --- the background PDF ------------------------------------------------------------------------

void EditorDocument::prioritizePdfPage(int pageNumber) {
    // A disposed warm-up can still be held here, hence the second test.
    if (pdfWarmup_ && !pdfWarmup_->isDisposed())
        pdfWarmup_->prioritize(pageNumber);
}

// Reads page(), so the notebook must have a page by the time a document opens.
void EditorDocument::pdfOpened(PdfDocumentPtr document) {
    if (pdfWarmup_)
        pdfWarmup_->dispose();
    pdfWarmup_ = std::make_shared<PdfPageWarmup>(document);
    prioritizePdfPage(int(page()->pdfPage.value_or(1)));
    // Copied before the change overwrites the member. On a first opening it is null and is handed
    // to releasePdf like that; opening the same document again releases nothing.
    PdfDocumentPtr previous = pdfDocument_;
    view_.change([&] { pdfDocument_ = document; });
    // A document replaced by a new opening is not used by anything any more.
    if (previous != document && view_.releasePdf)
        view_.releasePdf(std::move(previous));
}

void EditorDocument::closePdf() {
    if (pdfWarmup_)
        pdfWarmup_->dispose();
    pdfWarmup_.reset();
    if (view_.releasePdf)
        view_.releasePdf(std::move(pdfDocument_));
    // Matters when no releasePdf is set: the document was then not moved out and is dropped here.
    pdfDocument_.reset();
}

// --- the page list ------------------------------------------------------------------------------

NotePagePtr EditorDocument::copyPage(const NotePage& page) {
    boost::json::object json = page.toJson();
    // Replaced in the JSON before the page is built, because pages are looked up by id and the
    // first match wins.
    json["id"] = newId().toStdString();
    return NotePage::fromJson(json);
}

// Carries over only the look of the paper: strokes, image and PDF page stay behind. Without
// withSize the width and height keep the defaults of NotePageOptions.
NotePagePtr EditorDocument::pageLike(const NotePage& page, bool withSize) {
    NotePageOptions options;
    options.paper = page.paper;
    options.ruleColor = page.ruleColor;
    options.ruleSpacing = page.ruleSpacing;
    options.ruleWidth = page.ruleWidth;
    if (withSize) {
        options.width = page.width;
        options.height = page.height;
    }
    return std::make_shared<NotePage>(options);
}

void EditorDocument::insertAfterCurrent(NotePagePtr page, bool resetHistory) {
    const NotebookPtr& notebook = view_.notebook;
    view_.change([&] {
        // Before setIndex, while the index still points at the page being left.
        view_.finishText();
        // The upper bound is the size itself, as inserting behind the last page is allowed: with
        // three pages and index 2 the new page goes to 3.
        const int at = std::clamp(index_ + 1, 0, int(notebook->pages.size()));
        notebook->pages.insert(at, std::move(page));
        setIndex(at);
        if (resetHistory)
            view_.resetForNewPage(false);
    });
}

// Handles the four commands first; a value that matches none of them is taken as a paper name and
// stored on the page unchecked.
QFuture<void> EditorDocument::pageMenu(const QString& value) {
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook || notebook->pages.isEmpty())
        return engine::readyFuture();
    const int index = std::clamp(index_, 0, int(notebook->pages.size()) - 1);
    const NotePagePtr current = notebook->pages[index];
    if (value == QLatin1String("delete")) {
        if (notebook->pages.size() < 2) {
            view_.notice(kLastPage);
            return engine::readyFuture();
        }
        // The id is kept rather than the index, because pages can move while the question is open.
        // removeNotebookPages counts again after the answer, so a notebook that has shrunk to this
        // one page keeps it.
        const QString id = current->id;
        auto promise = engine::startedPromise<void>();
        // A copy, so the answer can ask shown() without going through this, which is used only
        // after a yes.
        const EditorDocumentView view = view_;
        engine::whenDone(view_.confirmDeletion(view_.context(), 1), [this, view, id, promise](QFuture<bool> asked) {
            if (!engine::answeredYes(asked) || !view.shown())
                return promise->finish();
            // Finishes the promise whatever the removal's result was; the menu's future carries no
            // failure from it.
            engine::whenDone(removeNotebookPages({id}), [promise](QFuture<void>) { promise->finish(); });
        });
        return promise->future();
    }
    if (value == QLatin1String("add") || value == QLatin1String("duplicate")) {
        NotePagePtr page = value == QLatin1String("add") ? pageLike(*current, false) : copyPage(*current);
        const int at = index + 1;
        view_.change([&] { notebook->pages.insert(at, std::move(page)); });
        // The insertion left index_ alone, so this makes the switch. When a contact holds the
        // page, changePage refuses: the new page is then in the list but not current.
        view_.changePage(at);
        return view_.persist();
    }
    if (value == QLatin1String("previous")) {
        if (index < 1)
            return engine::readyFuture();
        view_.change([&] {
            notebook->pages.move(index, index - 1);
            // The moved page stays on screen while changePage switches to its new place.
            setIndex(index);
        });
        // index_ still holds the old place, so changePage sees a different index and runs the full
        // switch. With pages A, B, C and C current, the move gives A, C, B and the switch goes
        // from 2 to 1.
        view_.changePage(index - 1);
        return view_.persist();
    }
    // Taken before the paper changes, so that the undo entry holds the old one.
    view_.checkpoint();
    view_.change([&] { current->paper = value; });
    return view_.persist();
}

// Runs in stages: the sheet answers, its PDF pages are merged, a merged PDF is opened, then
// install changes the notebook in one step and saves. A failure in merging or opening therefore
// leaves the page list and the PDF as they were. The document is busy from the sheet's answer
// until end() runs.
QFuture<void> EditorDocument::addPage() {
    if (busy() || !view_.pageCreationSheet || (view_.canCreatePages && !view_.canCreatePages()))
        return engine::readyFuture();
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook || notebook->pages.isEmpty())
        return engine::readyFuture();
    // Kept as a page, not an index, since the list may change before install looks for its place
    // again.
    const NotePagePtr anchor = notebook->pages[std::clamp(index_, 0, int(notebook->pages.size()) - 1)];
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    const EditorDocumentView view = view_;
    auto shown = [view] { return view.shown && view.shown(); };
    // Every path after the sheet's answer ends here.
    auto end = [this, view, shown, promise](bool failed) {
        if (shown()) {
            if (failed)
                view.notice(kAddFailed);
            view.change([&] { setBusy(false); });
        }
        promise->finish();
    };
    engine::whenDone(view_.pageCreationSheet(view_.context(), anchor), [=, this](QFuture<std::optional<PageCreationResult>> asked) {
        std::optional<PageCreationResult> result;
        if (!engine::failureOf(asked))
            result = asked.result();
        // Busy is not set yet, so the promise is finished directly instead of through end().
        if (!result || result->pages.isEmpty() || !shown())
            return promise->finish();
        view.change([&] {
            view.finishText();
            setBusy(true);
        });
        QFuture<PageCreationResult> merging;
        // An exception thrown before a future exists becomes a failed future, so it takes the same
        // path to end(); otherwise busy would stay set and the promise unfinished.
        try {
            merging = mergePageCreation(notebook->pdf, *result);
        } catch (...) {
            merging = engine::failedFuture<PageCreationResult>(std::current_exception());
        }
        engine::whenDone(merging, [=, this](QFuture<PageCreationResult> merged) {
            if (engine::failureOf(merged))
                return end(true);
            const PageCreationResult made = merged.result();
            // Installs the pages (and the merged PDF with its opened document).
            auto install = [=, this](PdfDocumentPtr opened) {
                // The editor went away while the PDF was opening. Nobody else holds the new
                // document, so it is disposed here.
                if (!shown()) {
                    if (opened)
                        opened->dispose();
                    return end(false);
                }
                const PdfDocumentPtr oldDocument = pdfDocument_;
                std::shared_ptr<PdfPageWarmup> oldWarmup;
                if (made.pdf) {
                    oldWarmup = pdfWarmup_;
                    if (oldWarmup)
                        oldWarmup->dispose();
                }
                // Declared outside the change because changePage needs it afterwards.
                int first = 0;
                view.change([&] {
                    if (made.pdf) {
                        notebook->pdf = made.pdf;
                        pdfDocument_ = opened;
                        pdfWarmup_ = opened ? std::make_shared<PdfPageWarmup>(opened) : nullptr;
                    }
                    // Compares the page pointers. With the anchor at 1 the new pages start at 2;
                    // if the anchor has left the list they go to the end.
                    const qsizetype anchorAt = notebook->pages.indexOf(anchor);
                    first = int(anchorAt < 0 ? notebook->pages.size() : anchorAt + 1);
                    // Makes room in one insertion with null entries, which must be filled before
                    // anything reads the list, since readers dereference each page.
                    notebook->pages.insert(first, made.pages.size(), nullptr);
                    for (qsizetype i = 0; i < made.pages.size(); ++i)
                        notebook->pages[first + i] = made.pages[i];
                });
                if (made.pdf && oldDocument && oldDocument != opened) {
                    // The old document goes back once its warm-up has let go of it.
                    const auto release = view.releasePdf;
                    // Captures copies only and not this, so it can still run after the editor has
                    // closed.
                    QTimer::singleShot(0, [oldWarmup, oldDocument, release] {
                        if (!oldWarmup)
                            return release(oldDocument);
                        engine::whenDone(oldWarmup->done(), [oldDocument, release](QFuture<void>) {
                            release(oldDocument);
                        });
                    });
                }
                view.changePage(first);
                // Busy lasts until the save has finished, and a failed save shows the same notice
                // as a failed merge.
                engine::whenDone(view.persist(), [end](QFuture<void> saved) { end(bool(engine::failureOf(saved))); });
            };
            // With no merged PDF, install leaves the open document and its warm-up untouched.
            if (!made.pdf)
                return install(nullptr);
            QFuture<PdfDocumentPtr> opening;
            try {
                opening = view.openPdf ? view.openPdf(*made.pdf) : openPdfDocumentWhenReady(*made.pdf);
            } catch (...) {
                opening = engine::failedFuture<PdfDocumentPtr>(std::current_exception());
            }
            engine::whenDone(opening, [=](QFuture<PdfDocumentPtr> opened) {
                if (engine::failureOf(opened))
                    return end(true);
                install(opened.result());
            });
        });
    });
    return future;
}

void EditorDocument::addDefaultPage() {
    if (busy() || (view_.readingMode && view_.readingMode()))
        return;
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook)
        return;
    NotePagePtr templatePage;
    // Takes the first page in list order that has neither an image nor a PDF page, so a new page
    // matches the notebook's own paper and not an imported one. If there is none, a default page
    // is used.
    for (const NotePagePtr& page : notebook->pages)
        if (!page->image && !page->pdfPage) {
            templatePage = page;
            break;
        }
    NotePagePtr page = templatePage ? pageLike(*templatePage, true) : std::make_shared<NotePage>();
    view_.change([&] {
        view_.finishText();
        const int at = std::clamp(index_ + 1, 0, int(notebook->pages.size()));
        notebook->pages.insert(at, std::move(page));
        setIndex(at);
        view_.resetForNewPage(true);
    });
    view_.persist();
}

void EditorDocument::duplicateCurrentPage() {
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook || notebook->pages.isEmpty())
        return;
    const NotePagePtr current = notebook->pages[std::clamp(index_, 0, int(notebook->pages.size()) - 1)];
    insertAfterCurrent(copyPage(*current), true);
    view_.persist();
}

// Ids that are not in the notebook are not counted: of three pages, two known ids and one unknown
// give n = 2 and the removal goes ahead, while all three known ids give n = 3 and nothing happens.
QFuture<void> EditorDocument::removeNotebookPages(const QSet<QString>& ids) {
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook)
        return engine::readyFuture();
    const qsizetype n = std::count_if(notebook->pages.cbegin(), notebook->pages.cend(),
                                      [&](const NotePagePtr& page) { return ids.contains(page->id); });
    if (n < 1 || n >= notebook->pages.size())
        return engine::readyFuture();
    // Text, comment and compass work is ended while the pages it may belong to are still in the
    // list.
    view_.stopScroll();
    view_.finishText();
    view_.finishInlineComment();
    view_.finishCompass();
    const int oldIndex = index_;
    // Remembered because deleting earlier pages shifts the index. With A, B, C, D and C current at
    // 2, removing A puts C at 1. Removing C itself keeps index 2, now D; removing a current D at 3
    // clamps to 2.
    const QString currentId = notebook->pages[std::clamp(oldIndex, 0, int(notebook->pages.size()) - 1)]->id;
    view_.change([&] {
        notebook->pages.removeIf([&](const NotePagePtr& page) { return ids.contains(page->id); });
        int index = -1;
        for (qsizetype i = 0; i < notebook->pages.size(); ++i)
            if (notebook->pages[i]->id == currentId)
                index = int(i);
        if (index < 0)
            index = std::clamp(oldIndex, 0, int(notebook->pages.size()) - 1);
        setIndex(index);
        view_.clearRailSelection();
        // A full page switch: the view and the undo history start afresh.
        view_.resetForNewPage(false);
    });
    view_.changePage(index_);
    return view_.persist();
}

// An index out of range is ignored here, whereas changePage clamps it. The order is fixed: the
// offset is measured and the old page left before the index moves, then enterPage receives the
// shift.
void EditorDocument::activateContinuousPage(int index, bool preserveHistory) {
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook || index == index_ || index < 0 || index >= notebook->pages.size())
        return;
    if (view_.finishInlineComment)
        view_.finishInlineComment();
    // Measured at the layout around the page left.
    const QPointF shift = view_.pageOffset ? view_.pageOffset(index) : QPointF();
    if (view_.leavePage)
        view_.leavePage(false);
    view_.change([&] {
        setIndex(index);
        if (view_.enterPage)
            view_.enterPage(false, preserveHistory, shift);
    });
}

void EditorDocument::changePage(int index) {
    const NotebookPtr& notebook = view_.notebook;
    if (!notebook || notebook->pages.isEmpty())
        return;
    if (view_.crossingPages && view_.crossingPages())
        return;
    if (view_.stopScroll)
        view_.stopScroll();
    if (view_.finishInlineComment)
        view_.finishInlineComment();
    if (view_.contactHoldsPage && view_.contactHoldsPage())
        return;
    // A target past the end goes to the last page: 9 in a notebook of four pages becomes 3.
    index = std::clamp(index, 0, int(notebook->pages.size()) - 1);
    if (index == index_)
        return;
    // Runs while index_ still names the old page, as does finishText below; enterPage comes only
    // after the index has moved.
    if (view_.leavePage)
        view_.leavePage(true);
    view_.change([&] {
        if (view_.finishText)
            view_.finishText();
        setIndex(index);
        if (view_.enterPage)
            view_.enterPage(true, false, QPointF());
    });
}

QFuture<QByteArray> EditorDocument::renderPage(const NotePagePtr& page) {
    if (!page)
        return engine::failedFuture<QByteArray>(StateError(QStringLiteral("There is no page")));
    RenderNotePageOptions options;
    // Null before a PDF has been opened and after closePdf.
    options.document = pdfDocument_;
    return renderNotePage(previewPageSnapshot(*page), std::move(options));
}

QWidget* EditorDocument::makePageSizeSheet() {
    NotePageOptions options;
    options.paper = QStringLiteral("plain");
    // A scratch page that never joins a notebook. The picker edits its size, and the closures that
    // share it keep it alive as long as the sheet needs it.
    auto page = std::make_shared<NotePage>(options);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("page-size-body"));
    body->setMaximumWidth(420);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // A change of size or orientation shows in both fields (the create card refreshes alike).
    auto picker = std::make_shared<QPointer<PaperDimensionsPicker>>();
    *picker = new PaperDimensionsPicker({page, [picker] {
                                             // The picker's own callback needs a pointer that
                                             // exists only once the constructor has returned. The
                                             // shared QPointer is empty until then, and empty
                                             // again after Qt deletes the widget.
                                             if (*picker)
                                                 (*picker)->refresh();
                                         },
                                         true},
                                        false, body);
    (*picker)->setObjectName(QStringLiteral("page-size-picker"));
    column->addWidget(*picker);

    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("page-size-cancel"));
    auto* add = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("追加"));
    add->setObjectName(QStringLiteral("page-size-add"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("用紙サイズ"), body, {cancel, add});
    dialog->setObjectName(QStringLiteral("page-size-sheet"));
    // The size is read at the click, so the sheet returns what was picked last.
    QObject::connect(add, &QAbstractButton::clicked, dialog,
                     [dialog, page] { notesPopSheet(dialog, QSizeF(page->width, page->height)); });
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, QVariant()); });
    return dialog;
}

QFuture<std::optional<QSizeF>> EditorDocument::choosePageSize() {
    QWidget* context = view_.context ? view_.context() : nullptr;
    // Without a navigator above the context there is nowhere to show the sheet, and the answer is
    // the same empty one as a cancel.
    if (!context || !series::SeriesNavigator::root(context))
        return engine::readyFuture(std::optional<QSizeF>());
    return showNotesFormSheetFor<QSizeF>(context, [] { return makePageSizeSheet(); });
}

}  // namespace notes
