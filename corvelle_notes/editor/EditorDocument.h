#pragma once

// The page list of the open notebook: adding, duplicating, deleting and moving pages,
// the current page's paper and page renders. The editor fills the
// narrow view below when it builds the component; the component keeps no state of its own
// beyond the view, and reaches the editor only through it.

#include "documents/PageCreation.h"
#include "documents/PdfEngine.h"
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

class Library;
class PdfPageWarmup;

struct EditorDocumentView {
    std::function<QWidget*()> context;  // sheets open over its window
    std::function<bool()> shown;
    std::function<bool()> busy;
    std::function<bool()> readingMode;
    std::function<NotebookPtr()> notebook;
    std::function<int()> index;
    // One state change of the editor (setState) around the given change.
    std::function<void(const std::function<void()>&)> change;
    std::function<void(int)> setIndex;       // inside change
    std::function<void(bool)> setBusy;       // inside change
    std::function<void(int)> changePage;     // a full page switch
    std::function<QFuture<void>()> persist;
    std::function<void(const QString&)> notice;
    std::function<void()> finishText;
    std::function<void()> finishInlineComment;
    std::function<void()> finishCompass;
    std::function<void()> stopScroll;
    std::function<void()> checkpoint;        // an undo entry of the current page
    // Inside change: undo and redo emptied and the view back to the identity; with
    // `contact`, also the contact, the pan trace and the pull dropped.
    std::function<void(bool contact)> resetForNewPage;
    std::function<void()> clearRailSelection;  // inside change
    std::function<void(const QString& pageId)> queueSave;
    std::function<PdfDocumentPtr()> pdfDocument;
    std::function<void(PdfDocumentPtr)> setPdfDocument;
    std::function<std::shared_ptr<PdfPageWarmup>()> pdfWarmup;
    std::function<void(std::shared_ptr<PdfPageWarmup>)> setPdfWarmup;
    // Hands a document that is no longer shown back for reuse.
    std::function<void(PdfDocumentPtr)> releasePdf;
    // The page creation sheet with the anchor page as the template: the new pages, or none
    // when it closed without creating. None: page creation is not available.
    std::function<QFuture<std::optional<PageCreationResult>>(QWidget* context, NotePagePtr anchor)> pageCreationSheet;
    // Opens PDF bytes as a document (the PDF engine unless a test replaces it).
    std::function<QFuture<PdfDocumentPtr>(QByteArray)> openPdf;
    // Asks before deleting `count` pages; true to delete.
    std::function<QFuture<bool>(QWidget* context, int count)> confirmDeletion;

    // Page switches. A stroke crosses pages: no jump.
    std::function<bool()> crossingPages;
    // A contact writes, erases or selects, or the writing window or a drafting aid holds a
    // pointer: a jump ends only the fling and the comment.
    std::function<bool()> contactHoldsPage;
    // Where a page lies from the current page at the last layout (the viewport).
    std::function<QPointF(int index)> pageOffset;
    // Before a switch: what belongs to the page left (the comment being written, the tap
    // anchor, the shape hold, the aid trace, pending handwriting conversion); with `jump`
    // also the compass stroke and the aid read-out.
    std::function<void(bool jump)> leavePage;
    // Inside change, after the index moved: the visit, the selection and (unless kept) the
    // undo history; a jump also resets the view, a continuous switch shifts it by `shift`.
    std::function<void(bool jump, bool keepHistory, QPointF shift)> enterPage;
};

class EditorDocument {
public:
    static inline const QString kLastPage = QStringLiteral("最後のページは削除できません。");
    static inline const QString kAddFailed = QStringLiteral("追加を完了できませんでした。既存のページは削除していません。");

    explicit EditorDocument(EditorDocumentView view);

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
    bool busy() const { return view_.busy && view_.busy(); }
    void insertAfterCurrent(NotePagePtr page, bool resetHistory);

    EditorDocumentView view_;
};

}  // namespace notes
