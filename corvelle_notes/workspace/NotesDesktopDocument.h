#pragma once

// The keyboard writing view: a full page that edits the text of a notebook page's body
// text box (the first page object marked as the document body) with the keyboard, one
// page at a time, and creates that box the first time text is saved on a page. The box
// is sized with the text measurer the page painter lays text out with, so the saved box
// holds exactly what the canvas draws. Handwriting, other objects and the page's look
// stay as they are.
//
// At most one save or page addition runs at a time (busy); meanwhile the field is
// read-only and the bar's actions are disabled. A save asked for while another runs
// waits for it and then saves what is still unsaved. The view may be left only after a
// successful save.

#include "model/Notebook.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTimer;

namespace series {
class SeriesSelect;
}

namespace notes {

class GlassButton;
class Library;
class NotesActionButton;

// Whether notebooks may be typed into with the keyboard view on this platform.
constexpr bool notesDesktopWriting() { return true; }

// What a body box needs on a page: the page's margin and the widest the text may run.
struct DesktopPageMetrics {
    double margin = 0;
    double contentWidth = 0;
    static DesktopPageMetrics of(const NotePage& page);
};

// What saving a text onto a page would do: the sized box to put in the body's place, or
// the sentence that refuses it.
struct DesktopBodyFit {
    NoteTextPtr box;              // none when refused
    std::optional<QString> refusal;
};

class NotesDesktopDocument : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 72;
    static constexpr int kAutoSaveMs = 850;
    static constexpr int kMinLines = 24;
    static constexpr double kDefaultFontSize = 20;
    static constexpr quint32 kBodyColor = 0xFF161B1A;

    static const QString kSaved;
    static const QString kSaveFailed;
    static const QString kTooLong;
    static const QString kMisplaced;
    static const QString kPageAddFailed;

    NotesDesktopDocument(NotebookPtr notebook, std::shared_ptr<Library> library, int startPage,
                         QWidget* parent = nullptr);
    ~NotesDesktopDocument() override;

    // The body text box of a page: the first object, in the page's order, marked as the
    // document body; none when no object is.
    static NoteTextPtr bodyOf(const NotePage& page);
    // The box that saving `text` on `page` writes (a new body at the margin, or a copy of
    // the existing body with its text replaced), laid out and sized; or the refusal.
    static DesktopBodyFit fitBody(const NotePage& page, const QString& text);

    // Saves the typed text into the current page's body. Succeeds at once when nothing
    // changed; while another save runs, waits for it first.
    QFuture<bool> save();
    // Saves, then shows another page.
    QFuture<bool> choosePage(int index);
    // Saves, then appends a page like the current one and shows it.
    QFuture<bool> addPage();
    // Saves, then leaves the view (after the next frame).
    QFuture<bool> closeDocument();

    const NotebookPtr& notebook() const { return notebook_; }
    int currentPage() const { return current_; }
    QString text() const;
    bool busy() const { return busy_; }
    bool closing() const { return closing_; }
    bool dirty() const;
    const std::optional<QString>& status() const { return status_; }

    QPlainTextEdit* field() const { return field_; }
    QLabel* statusLine() const { return statusLine_; }
    // The drop-down of the pages (hidden on a notebook of one page).
    series::SeriesSelect* pagePicker() const { return pagePicker_; }
    GlassButton* backButton() const { return back_; }
    GlassButton* addPageButton() const { return addPage_; }
    NotesActionButton* saveButton() const { return save_; }
    // The pending auto-save (inactive when none is pending).
    QTimer* autoSaveTimer() const { return autoSave_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFuture<bool> saveNow();
    void typed();
    void loadPage(int index);
    void setBusy(bool busy);
    void setStatus(std::optional<QString> status);
    void rebuildPicker();
    void applyFieldStyle();
    void layOutField();
    void installBackGuard();
    void leave();

    NotebookPtr notebook_;
    std::shared_ptr<Library> library_;
    int current_ = 0;
    bool busy_ = false;
    bool closing_ = false;
    bool loading_ = false;
    bool guarded_ = false;
    bool focusTaken_ = false;
    std::optional<QString> status_;
    // The save running now, which a later save waits for.
    std::optional<QFuture<bool>> running_;

    QWidget* bar_ = nullptr;
    GlassButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    GlassButton* addPage_ = nullptr;
    series::SeriesSelect* pagePicker_ = nullptr;
    NotesActionButton* save_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* sheet_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QTimer* autoSave_ = nullptr;
};

}  // namespace notes
