#pragma once

// The open notebook's pages as the editor shows them: which page is current (its index,
// the page last visited), the page a contact keeps while another pane changes the pages,
// the ink record of a contact on the current page (its strokes join the page through the
// editor's history), the refresh after such a change, the background PDF (its document, the warm-up of its
// pages, whether its opening shows progress), and the page list's operations: adding,
// duplicating, deleting and moving pages, the current page's paper and page renders, and
// whether a long task holds the document (busy).
// The editor fills the narrow view below when it builds the component; the component
// reaches the editor only through it. Everything runs on the UI thread.

#include "documents/PageCreation.h"
#include "documents/PdfEngine.h"
#include "editor/EditorHistory.h"
#include "model/Ink.h"
#include "model/Notebook.h"

#include <QByteArray>
#include <QFuture>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace notes {

class CrossPageContact;
class DoubleTapAnchor;
class Library;
class PdfPageWarmup;

struct EditorDocumentView {
    std::function<QWidget*()> context{};  // sheets open over its window
    std::function<bool()> shown{};
    std::function<bool()> readingMode{};
    NotebookPtr notebook{};  // the editor's for its whole life
    // One state change of the editor (setState) around the given change.
    std::function<void(const std::function<void()>&)> change{};
    std::function<void(int)> changePage{};     // a full page switch
    std::function<QFuture<void>()> persist{};
    std::function<void(const QString&)> notice{};
    std::function<void()> finishText{};
    std::function<void()> finishInlineComment{};
    std::function<void()> finishCompass{};
    std::function<void()> stopScroll{};
    std::function<void()> checkpoint{};        // an undo entry of the current page
    // Inside change: undo and redo emptied and the view back to the identity; with
    // `contact`, also the contact, the pan trace and the pull dropped.
    std::function<void(bool contact)> resetForNewPage{};
    std::function<void()> clearRailSelection{};  // inside change
    std::function<void(const QString& pageId)> queueSave{};
    // Hands a document that is no longer shown back for reuse.
    std::function<void(PdfDocumentPtr)> releasePdf{};
    // The page creation sheet with the anchor page as the template: the new pages, or none
    // when it closed without creating. None, or false from canCreatePages: page creation is
    // not available.
    std::function<QFuture<std::optional<PageCreationResult>>(QWidget* context, NotePagePtr anchor)> pageCreationSheet{};
    std::function<bool()> canCreatePages{};
    // Opens PDF bytes as a document (the PDF engine unless a test replaces it).
    std::function<QFuture<PdfDocumentPtr>(QByteArray)> openPdf{};
    // Asks before deleting `count` pages; true to delete.
    std::function<QFuture<bool>(QWidget* context, int count)> confirmDeletion{};

    // Page switches. A stroke crosses pages: no jump.
    std::function<bool()> crossingPages{};
    // A contact writes, erases or selects, or the writing window or a drafting aid holds a
    // pointer: a jump ends only the fling and the comment.
    std::function<bool()> contactHoldsPage{};
    // Where a page lies from the current page at the last layout (the viewport).
    std::function<QPointF(int index)> pageOffset{};
    // Before a switch: what belongs to the page left (the comment being written, the tap
    // anchor, the shape hold, the aid trace, pending handwriting conversion); with `jump`
    // also the compass stroke and the aid read-out.
    std::function<void(bool jump)> leavePage{};
    // Inside change, after the index moved: the visit, the selection and (unless kept) the
    // undo history; a jump also resets the view, a continuous switch shifts it by `shift`.
    std::function<void(bool jump, bool keepHistory, QPointF shift)> enterPage{};

    // The pointer of the pen or finger contact on the canvas while one is active (the
    // router's; the current page is then the page it started on); none: never a contact.
    const std::optional<qint64>* contactPointer = nullptr;
    // A contact or the writing zoom window's pen keeps the page: a shared-page refresh waits.
    std::function<bool()> refreshWaits{};
    // Inside change, after a shared-page refresh made `current` the page: what the editor
    // kept of the page it showed goes (the changed pages, undo, the selection, a text box
    // that is no longer there).
    std::function<void(const NotePagePtr& current)> sharedPageRefreshed{};

    // The ink record of a contact: the history it lives in (the editor's own; none records
    // no ink), the save queue's mark of a changed page, and the cross-page contact, which
    // files a record opened while it is under way and ends when the record closes.
    EditorHistory* history = nullptr;
    std::function<void(const QString& pageId)> markDirty{};
    CrossPageContact* crossPage = nullptr;
};

class EditorDocument {
public:
    static inline const QString kLastPage = QStringLiteral("最後のページは削除できません。");
    static inline const QString kAddFailed = QStringLiteral("追加を完了できませんでした。既存のページは削除していません。");

    // The current page is the one at `index`.
    explicit EditorDocument(EditorDocumentView view, int index = 0);

    // The current page -----------------------------------------------------------------
    // The index of the current page (kept in range when read through page()).
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    // The page at the index, kept in range even when another pane deleted pages under it;
    // while a contact lasts and the index is the one it started at, the contact's page
    // (found again by its id).
    NotePagePtr page() const;
    // The index of the notebook's page with this id, or -1.
    int pageIndexOf(const QString& pageId) const;
    // The id of the page last visited (a switch, a save or a refresh records it).
    const QString& visitedPageId() const { return visitedPageId_; }
    void setVisitedPageId(const QString& id) { visitedPageId_ = id; }
    // Whether a long task (a fill, a page operation, a photo, an export) holds the
    // document: no contact starts, no page is added or changed, and the busy layer covers
    // the page. The task sets it (inside a change) and clears it when it ends.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    // A contact on the canvas begins: it stays with the current page until it ends, whatever
    // another pane of the same notebook does to the pages meanwhile.
    void holdContactPage();
    // The page the current contact started on, found again by its id; the page object itself
    // when it is no longer in the notebook.
    NotePagePtr heldContactPage() const;
    // Once no contact is active: lets the contact's page go and runs a shared-page refresh
    // that waited for the contact, after the current event (through the view's context).
    void settleAfterContact();
    // Another pane changed the notebook's pages: the page last visited becomes current again
    // (or the index is kept in range), after the contact when one keeps the page.
    void refreshSharedPage();
    // A shared-page refresh waits for the end of a contact.
    bool sharedRefreshPending() const { return sharedRefreshPending_; }

    // The ink record of a contact on the current page ------------------------------------
    // Marks the current page changed and opens the ink record of a contact on it, pushed as
    // a new undo entry; a cross-page contact under way files it.
    void checkpointInk();
    // The stroke joins the current page through the open record (its sample bounds are
    // computed once, here). None is ignored.
    void addInk(const InkPtr& ink);
    // Closes the open record. With `cancel` what it recorded is taken back on the page it
    // was opened on (when the notebook still has it and it still fits); a cancelled or an
    // empty record comes off the undo list. A cross-page contact ends with it. Nothing
    // without an open record.
    void finishInkCheckpoint(bool cancel = false);
    // An entry taken off the undo list goes back on the current page; the open record
    // closes.
    void restoreInkHistory(const EditorUndoEntry& entry);
    // What the taps of a double tap left on the current page goes (EditorHistory::restoreTap).
    void restoreTapInk(const DoubleTapAnchor& tap);

    // The background PDF ---------------------------------------------------------------------
    // The open document (none until it is open) and the warm-up of its pages.
    const PdfDocumentPtr& pdfDocument() const { return pdfDocument_; }
    const std::shared_ptr<PdfPageWarmup>& pdfWarmup() const { return pdfWarmup_; }
    // The opening of the document shows its progress.
    bool pdfLoading() const { return pdfLoading_; }
    void setPdfLoading(bool loading) { pdfLoading_ = loading; }
    // Points the warm-up at a page of the document (1-based).
    void prioritizePdfPage(int pageNumber);
    // A document was opened: a new warm-up on it pointed at the current page, then one
    // change that shows it; a document it replaces goes back for reuse.
    void pdfOpened(PdfDocumentPtr document);
    // The editor closes: the warm-up ends and the document goes back for reuse.
    void closePdf();

    // "add", "duplicate", "delete", "previous", or a paper pattern name for the current page.
    QFuture<void> pageMenu(const QString& value);
    // The page creation sheet; its pages go in after the current page.
    QFuture<void> addPage();
    // A page after the current one, without asking (the pull past the last page).
    void addDefaultPage();
    // A copy of the current page after it (the three-finger upward swipe).
    void duplicateCurrentPage();
    // Another page becomes current without moving what the screen shows (scrolling, a pen
    // that lands on or crosses into a neighbouring page); undo is kept only when asked.
    void activateContinuousPage(int index, bool preserveHistory = false);
    // A jump to a page: the view back to the fitted page, undo and redo emptied. Refused
    // while a stroke crosses pages; while a contact holds the page it only ends the fling
    // and the comment.
    void changePage(int index);
    // Deletes the pages with these ids; never the last page of the notebook.
    QFuture<void> removeNotebookPages(const QSet<QString>& ids);
    // The PNG of a page with the editor's open background PDF.
    QFuture<QByteArray> renderPage(const NotePagePtr& page);
    // "用紙サイズ": the size picker on a plain page of the default size; the chosen width
    // and height, or none when cancelled or dismissed (a photo made into a page asks it).
    QFuture<std::optional<QSizeF>> choosePageSize();
    // The sheet choosePageSize shows; closes with the size as a QSizeF, or nothing.
    static QWidget* makePageSizeSheet();

    // A copy of a page through its JSON form with a new id; strokes, objects and comments
    // keep their own ids.
    static NotePagePtr copyPage(const NotePage& page);
    // A default page with the paper and rules of the given one.
    static NotePagePtr pageLike(const NotePage& page, bool withSize);

    const EditorDocumentView& view() const { return view_; }

private:
    bool shown() const { return view_.shown && view_.shown(); }
    bool contactActive() const { return view_.contactPointer && view_.contactPointer->has_value(); }
    void insertAfterCurrent(NotePagePtr page, bool resetHistory);

    EditorDocumentView view_;
    int index_ = 0;
    QString visitedPageId_;
    // The page the current contact started on and the index it had then.
    NotePagePtr contactPage_;
    int contactIndex_ = -1;
    // A shared-page refresh arrived during a contact; it runs when the contact ends, posted
    // once.
    bool sharedRefreshPending_ = false;
    bool sharedRefreshPosted_ = false;
    bool busy_ = false;
    PdfDocumentPtr pdfDocument_;
    std::shared_ptr<PdfPageWarmup> pdfWarmup_;
    bool pdfLoading_ = false;
};

}  // namespace notes
