/*
 * Lets the user edit the body text of a notebook one page at a time in a plain text field, and
 * writes it back through the library. Typing arms an autosave timer; the button, the shortcuts,
 * page changes, page addition and closing go through the same save(), which leaves unchanged text
 * alone and queues behind a running write. Before a write the text is laid out as a page object,
 * and text that does not fit is refused with a status message. The notebook is changed in memory
 * first and put back if the write fails. Futures carry the outcome, and their callbacks check that
 * the widget still exists.
 */
#include "workspace/NotesDesktopDocument.h"

#include "design/GlassButton.h"
#include "design/NotesIcon.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "ink/TextMeasurer.h"
#include "model/FormatError.h"
#include "model/Library.h"
#include "shell/NextFrame.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

// Texts of the status line. fitBody() hands back kTooLong, kMisplaced or kSaveFailed as the reason
// for a refusal, and saveNow() shows it as it is.
const QString NotesDesktopDocument::kSaved = QStringLiteral("保存済み");
const QString NotesDesktopDocument::kSaveFailed = QStringLiteral("保存できませんでした。入力はこの画面に残っています。");
const QString NotesDesktopDocument::kTooLong =
    QStringLiteral("このページに収まる長さを超えています。文章を分けて別のページに入力してください。");
const QString NotesDesktopDocument::kMisplaced = QStringLiteral("本文の位置を手書き画面で調整してください。");
const QString NotesDesktopDocument::kPageAddFailed = QStringLiteral("ページを追加できませんでした。");

namespace {

// The measurer the page painter lays object text out with (the default family).
const FontTextMeasurer& pageFonts() {
    // Built on the first call and kept, so each later fit measures with the same instance.
    static const FontTextMeasurer measurer;
    return measurer;
}

// A page without a body counts as empty text. Because dirty() compares against this, opening such
// a page and leaving it empty does not create a body object.
QString bodyText(const NotePage& page) {
    const NoteTextPtr body = NotesDesktopDocument::bodyOf(page);
    return body ? body->text : QString();
}

}  // namespace

// The margin is 8% of the page width, capped at 40, a cap reached at a width of 500. A page 400
// wide gets a margin of 32 and a content width of 400 - 64 - 16 = 320; one 800 wide gets 40 and
// 704. The content width never falls below 100, even on a very narrow page.
DesktopPageMetrics DesktopPageMetrics::of(const NotePage& page) {
    DesktopPageMetrics metrics;
    metrics.margin = std::min(0.08 * page.width, 40.0);
    metrics.contentWidth = std::max(page.width - 2 * metrics.margin - 16, 100.0);
    return metrics;
}

// Returns the first text object flagged as the document body, or null if the page has none. Later
// objects with the same flag are not looked at, so editing and saving both work on the first one.
NoteTextPtr NotesDesktopDocument::bodyOf(const NotePage& page) {
    for (const NoteTextPtr& object : page.texts)
        if (object->documentBody)
            return object;
    return nullptr;
}

// Builds the object that would hold `text` on `page` without touching the page. The result carries
// either a box or a refusal text, never both; saveNow() puts the box into the page.
DesktopBodyFit NotesDesktopDocument::fitBody(const NotePage& page, const QString& text) {
    const DesktopPageMetrics metrics = DesktopPageMetrics::of(page);
    const NoteTextPtr body = bodyOf(page);
    NoteTextPtr box;
    if (!body) {
        // The first body of a page starts at the margin on both axes, with the default size and
        // colour.
        box = std::make_shared<NoteText>(text, kBodyColor, metrics.margin, metrics.margin,
                                         NoteTextOptions{.z = page.nextZ(),
                                                         .layerId = QStringLiteral("base"),
                                                         .fontSize = kDefaultFontSize,
                                                         .documentBody = true});
    } else {
        try {
            // The JSON round trip makes a separate copy that keeps the body's position and style.
            // Changing the existing object instead would alter the page before the fit is known
            // and would defeat the rollback in saveNow(), which only restores the list of
            // pointers.
            box = NoteText::fromJson(body->toJson());
        } catch (const FormatError&) {
            return DesktopBodyFit{nullptr, kSaveFailed};
        }
        box->replaceText(text);
    }

    // A body that was moved to the right gets less width. On a page 800 wide, a body at x = 40 has
    // min(704, 744) = 704, and one at x = 500 has min(704, 284) = 284.
    const double availableWidth = std::min(metrics.contentWidth, page.width - box->x - 16);
    // Written as a negated comparison so that a NaN width is refused as well; the height check
    // below works the same way.
    if (!(availableWidth >= 32))
        return DesktopBodyFit{nullptr, kMisplaced};
    const double availableHeight = page.height - box->y - metrics.margin;
    if (!(availableHeight >= 40))
        return DesktopBodyFit{nullptr, kMisplaced};
    const TextExtent extent = pageFonts().measure(box->span(1), availableWidth);
    // The 36 added here is also added to the stored height, so an accepted box ends above the
    // bottom margin. On a page 1000 high with y = 40 and a margin of 40, 920 is available and the
    // measured text may be up to 884 high.
    if (extent.height + 36 > availableHeight)
        return DesktopBodyFit{nullptr, kTooLong};
    box->height = extent.height + 36;
    box->width = extent.widestLine + 16.5;
    return DesktopBodyFit{box, std::nullopt};
}

NotesDesktopDocument::NotesDesktopDocument(NotebookPtr notebook, std::shared_ptr<Library> library, int startPage,
                                           QWidget* parent)
    : QWidget(parent), notebook_(std::move(notebook)), library_(std::move(library)) {
    setObjectName(QStringLiteral("notes-desktop-document"));
    setAutoFillBackground(false);
    const int pages = int(notebook_->pages.size());
    // The start page is forced into range: with 3 pages, a request for 7 opens index 2. The empty
    // notebook is handled apart because std::clamp must not be given an upper bound below the
    // lower one.
    current_ = pages == 0 ? 0 : std::clamp(startPage, 0, pages - 1);
    if (library_)
        library_->holdCloudNote(notebook_->id(), this);

    // The bar.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("desktop-document-bar"));
    bar_->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    // The button callbacks hold a guarded pointer and do nothing once the document is gone.
    const QPointer<NotesDesktopDocument> self(this);
    GlassButtonOptions backOptions;
    backOptions.onPressed = [self] {
        if (self)
            self->closeDocument();
    };
    backOptions.label = QStringLiteral("ノート一覧に戻る");
    back_ = new GlassButton(new series::SeriesGlyph(QStringLiteral("arrow_back"), 24), backOptions);
    back_->setObjectName(QStringLiteral("desktop-document-back"));
    row->addWidget(back_);
    title_ = new QLabel(notebook_->title);
    title_->setObjectName(QStringLiteral("desktop-document-title"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setTextFormat(Qt::PlainText);
    row->addWidget(title_, 1);
    GlassButtonOptions addOptions;
    addOptions.onPressed = [self] {
        if (self)
            self->addPage();
    };
    addOptions.label = QStringLiteral("ページを追加");
    addPage_ = new GlassButton(new NotesIcon(QStringLiteral("page-add")), addOptions);
    addPage_->setObjectName(QStringLiteral("desktop-document-add-page"));
    row->addWidget(addPage_);
    pagePicker_ = new series::SeriesSelect({}, QVariant(current_));
    pagePicker_->setObjectName(QStringLiteral("desktop-document-pages"));
    pagePicker_->setMinimumWidth(120);
    row->addWidget(pagePicker_);
    save_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("保存"));
    save_->setObjectName(QStringLiteral("desktop-document-save"));
    save_->setFullyRounded(true);
    save_->setLeadingIcon([](QRgb color, qreal ratio) {
        return NotesIcon::render(QStringLiteral("save"), 18, color, false, ratio);
    });
    connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
    row->addWidget(save_);

    // The status line, a live region.
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("desktop-document-status"));
    statusLine_->setAlignment(Qt::AlignCenter);
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setWordWrap(true);
    statusLine_->setContentsMargins(16, 6, 16, 6);
    statusLine_->hide();

    // The writing area.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("desktop-document-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    sheet_ = new QWidget;
    sheet_->setAutoFillBackground(false);
    scroll_->setWidget(sheet_);
    // QScrollArea::setWidget() turns background filling on for its widget. It is turned off again
    // so that the surface painted in paintEvent() shows through.
    sheet_->setAutoFillBackground(false);
    field_ = new QPlainTextEdit(sheet_);
    field_->setObjectName(QStringLiteral("desktop-document-field"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setPlaceholderText(QStringLiteral("本文を入力"));
    // The field never scrolls by itself. layOutField() makes it as tall as its text, and the
    // surrounding scroll area does the scrolling.
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->document()->setDocumentMargin(0);
    // Tab is typed into the text and does not move the focus to the bar.
    field_->setTabChangesFocus(false);
    loading_ = true;
    if (!notebook_->pages.isEmpty())
        field_->setPlainText(bodyText(*notebook_->pages[current_]));
    loading_ = false;
    applyFieldStyle();
    // Connected after the first text is in place. Later page loads also emit textChanged, and
    // there loading_ keeps them from counting as typing.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { typed(); });
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { layOutField(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(statusLine_);
    column->addWidget(scroll_, 1);

    autoSave_ = new QTimer(this);
    // Single shot and restarted by each edit, so an autosave comes once the typing has paused for
    // kAutoSaveMs.
    autoSave_->setSingleShot(true);
    autoSave_->setInterval(kAutoSaveMs);
    connect(autoSave_, &QTimer::timeout, this, [this] { save(); });

    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The shortcuts work while the focus is in this widget or one of its children. They stay
        // active during a write, in which case save() queues the request.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    }

    rebuildPicker();
    // The field comes first in the focus chain, so a route's focus lands in it; the bar's
    // controls follow it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    setTabOrder(field_, back_);
    setTabOrder(back_, addPage_);
    setTabOrder(addPage_, pagePicker_);
    setTabOrder(pagePicker_, save_);
    // Setting the focus on the document passes it on to the field.
    setFocusProxy(field_);
}

NotesDesktopDocument::~NotesDesktopDocument() {
    autoSave_->stop();
    // Ends the hold taken in the constructor under the same `this`. The library is shared and can
    // outlive the widget, so the hold must not outlast it. Nothing is saved here; closeDocument()
    // does that before the route is left.
    if (library_)
        library_->releaseCloudNote(this);
    field_->clearFocus();
}

QString NotesDesktopDocument::text() const { return field_->toPlainText(); }

// Compares the field with the stored body, so an edit that is typed and then undone is clean
// again. A notebook without pages is never dirty.
bool NotesDesktopDocument::dirty() const {
    if (notebook_->pages.isEmpty())
        return false;
    return text() != bodyText(*notebook_->pages[current_]);
}

void NotesDesktopDocument::typed() {
    if (loading_)
        return;
    setStatus(std::nullopt);
    // Stopped even if autosave is off, so a timer armed before the setting was switched off does
    // not fire after a further edit.
    autoSave_->stop();
    if (notebook_->autoSave)
        autoSave_->start();
}

QFuture<bool> NotesDesktopDocument::save() {
    if (busy_ && running_) {
        // Waits for the running save or page addition, then saves what is still unsaved.
        auto answer = engine::startedPromise<bool>();
        const QPointer<NotesDesktopDocument> self(this);
        engine::whenDone(*running_, [self, answer](QFuture<bool>) {
            if (!self)
                return engine::finishWith(answer, false);
            // Calls save() again and not saveNow(), since another write may have begun by then. If
            // the first write failed, the text is still dirty and this becomes a second attempt;
            // if it succeeded, the answer is true without another write.
            engine::whenDone(self->save(), [answer](QFuture<bool> saved) {
                engine::finishWith(answer, engine::answeredYes(saved));
            });
        });
        return answer->future();
    }
    // Busy without a future occurs only while a write is being set up or wound down, between the
    // changes of busy_ and running_. There is nothing to wait for, so a nested call is turned
    // down.
    if (busy_)
        return engine::readyFuture(false);
    return saveNow();
}

QFuture<bool> NotesDesktopDocument::saveNow() {
    // Unchanged text counts as saved. Page changes, page addition and closing rely on this to go
    // ahead without a write.
    if (!dirty())
        return engine::readyFuture(true);
    const NotePagePtr page = notebook_->pages[current_];
    const DesktopBodyFit fit = fitBody(*page, text());
    if (!fit.box) {
        setStatus(fit.refusal);
        return engine::readyFuture(false);
    }
    if (!library_) {
        setStatus(kSaveFailed);
        return engine::readyFuture(false);
    }

    // Taken before the page is changed. The list holds pointers and fitBody() worked on a copy, so
    // restoring the list brings back the old body with its old text.
    const QList<NoteTextPtr> keptObjects = page->texts;
    const LocalDateTime keptUpdated = notebook_->updated;
    const NoteTextPtr body = bodyOf(*page);
    const qsizetype place = body ? page->texts.indexOf(body) : -1;
    // The new body takes the place of the old one, so the order of the page's objects stays the
    // same.
    if (place >= 0)
        page->texts[place] = fit.box;
    else
        page->texts.append(fit.box);

    autoSave_->stop();
    setBusy(true);
    setStatus(std::nullopt);
    auto answer = engine::startedPromise<bool>();
    running_ = answer->future();
    const QPointer<NotesDesktopDocument> self(this);
    const NotebookPtr notebook = notebook_;
    // The callback owns the notebook and the page through shared pointers. A failed write is
    // therefore rolled back even if the widget has gone; only the part that touches the interface
    // needs `self`.
    engine::whenDone(library_->savePages(notebook, {page->id}),
                     [self, answer, notebook, page, keptObjects, keptUpdated](QFuture<bool> saved) {
                         const bool ok = engine::answeredYes(saved);
                         if (!ok) {
                             // After the rollback the field differs from the stored body again, so
                             // the document is dirty and the next save tries once more.
                             page->texts = keptObjects;
                             notebook->updated = keptUpdated;
                         }
                         if (self) {
                             // The busy state is lifted before the answer finishes, so that
                             // whoever continues on the answer, such as addPage() or a queued
                             // save(), is not held up by this write.
                             self->running_.reset();
                             self->setBusy(false);
                             self->setStatus(ok ? kSaved : kSaveFailed);
                         }
                         engine::finishWith(answer, ok);
                     });
    return answer->future();
}

// Saves the current page before showing another, because loadPage() replaces the field's text. If
// the save fails, the page stays and the status line keeps the reason.
QFuture<bool> NotesDesktopDocument::choosePage(int index) {
    if (index < 0 || index >= notebook_->pages.size() || index == current_) {
        // Puts the picker back on the current page. Choosing the current page answers true, an
        // index out of range false.
        rebuildPicker();
        return engine::readyFuture(index == current_);
    }
    auto answer = engine::startedPromise<bool>();
    const QPointer<NotesDesktopDocument> self(this);
    engine::whenDone(save(), [self, answer, index](QFuture<bool> saved) {
        const bool ok = engine::answeredYes(saved);
        if (self) {
            // The index is checked again because the page list may have become shorter during the
            // save, for instance when a page addition was rolled back.
            if (ok && index < self->notebook_->pages.size()) {
                self->loadPage(index);
                self->setStatus(std::nullopt);
                self->field_->setFocus();
            } else {
                self->rebuildPicker();
            }
        }
        engine::finishWith(answer, ok && self);
    });
    return answer->future();
}

QFuture<bool> NotesDesktopDocument::addPage() {
    auto answer = engine::startedPromise<bool>();
    const QPointer<NotesDesktopDocument> self(this);
    engine::whenDone(save(), [self, answer](QFuture<bool> saved) {
        // A failed save stops the addition, so the current page's text is not left behind.
        if (!engine::answeredYes(saved) || !self)
            return engine::finishWith(answer, false);
        const NotebookPtr notebook = self->notebook_;
        const NotePage& like = *notebook->pages[self->current_];
        // The new page takes over paper, ruling and size from the current page, but none of its
        // contents.
        auto page = std::make_shared<NotePage>(NotePageOptions{.paper = like.paper,
                                                               .ruleSpacing = like.ruleSpacing,
                                                               .ruleWidth = like.ruleWidth,
                                                               .ruleColor = like.ruleColor,
                                                               .width = like.width,
                                                               .height = like.height});
        notebook->pages.append(page);
        const LocalDateTime keptUpdated = notebook->updated;
        // Needed although save() has succeeded: without a library, save() still answers true for
        // unchanged text.
        if (!self->library_) {
            notebook->pages.removeAll(page);
            self->setStatus(kPageAddFailed);
            return engine::finishWith(answer, false);
        }
        self->autoSave_->stop();
        self->setBusy(true);
        // The addition's own answer serves as the running future, so a save() requested meanwhile
        // waits for the whole addition.
        self->running_ = answer->future();
        engine::whenDone(self->library_->save(notebook), [self, answer, notebook, page,
                                                          keptUpdated](QFuture<bool> written) {
            const bool ok = engine::answeredYes(written);
            if (!ok) {
                // Takes out exactly the page added above, found by its pointer, wherever it now
                // lies in the list.
                notebook->pages.removeAll(page);
                notebook->updated = keptUpdated;
            }
            if (self) {
                self->running_.reset();
                self->setBusy(false);
                if (ok) {
                    self->loadPage(int(notebook->pages.size()) - 1);
                    self->setStatus(std::nullopt);
                } else {
                    self->setStatus(kPageAddFailed);
                }
                self->field_->setFocus();
            }
            engine::finishWith(answer, ok);
        });
    });
    return answer->future();
}

// Leaves only after a successful save; otherwise the document stays open with its text. The answer
// does not wait for the route to be popped, which happens after the next frame.
QFuture<bool> NotesDesktopDocument::closeDocument() {
    auto answer = engine::startedPromise<bool>();
    const QPointer<NotesDesktopDocument> self(this);
    engine::whenDone(save(), [self, answer](QFuture<bool> saved) {
        const bool ok = engine::answeredYes(saved) && self;
        if (ok) {
            // Set before leave() runs, because the pop guard lets the route go only once this is
            // true.
            self->closing_ = true;
            afterNextFrame(self, [self] {
                if (self)
                    self->leave();
            });
        }
        engine::finishWith(answer, ok);
    });
    return answer->future();
}

void NotesDesktopDocument::leave() {
    series::SeriesRoute* own = series::SeriesRoute::of(this);
    // A frame has passed since the close was granted, so the route is looked up again and popped
    // only if it is still active.
    if (own && own->navigator() && own->isActive())
        own->navigator()->popRoute(own, {});
}

void NotesDesktopDocument::loadPage(int index) {
    // Set first, since applyFieldStyle() and rebuildPicker() read it. Callers must have saved the
    // previous page and checked the index, because the field's text is overwritten here.
    current_ = index;
    loading_ = true;
    field_->setPlainText(bodyText(*notebook_->pages[index]));
    loading_ = false;
    autoSave_->stop();
    applyFieldStyle();
    rebuildPicker();
}

void NotesDesktopDocument::setBusy(bool busy) {
    busy_ = busy;
    // With the field read-only, typing cannot change the text while it is being written, so field
    // and stored body agree after a successful save.
    field_->setReadOnly(busy);
    back_->setEnabled(!busy);
    addPage_->setEnabled(!busy);
    pagePicker_->setEnabled(!busy);
    save_->setEnabled(!busy);
}

void NotesDesktopDocument::setStatus(std::optional<QString> status) {
    // typed() comes here with each edit. The early return avoids needless relayout and keeps an
    // unchanged message from being announced again.
    if (status_ == status)
        return;
    status_ = std::move(status);
    statusLine_->setText(status_.value_or(QString()));
    statusLine_->setAccessibleName(status_.value_or(QString()));
    statusLine_->setVisible(status_.has_value());
    if (status_ && QAccessible::isActive()) {
        QAccessibleEvent alert(statusLine_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QAccessibleEvent named(statusLine_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void NotesDesktopDocument::rebuildPicker() {
    const qsizetype pages = notebook_->pages.size();
    QList<series::SeriesSelectItem> items;
    if (pages > 1) {
        items.reserve(pages);
        // Values are indices from 0 and labels count from 1, so index 2 is shown as "3ページ". With a
        // single page the list stays empty and the picker is hidden.
        for (qsizetype i = 0; i < pages; ++i)
            items.append({QVariant(int(i)), series::SeriesView::text(QString::number(i + 1) + QStringLiteral("ページ"))});
    }
    pagePicker_->setItems(items);
    pagePicker_->setValue(QVariant(current_));
    const QPointer<NotesDesktopDocument> self(this);
    pagePicker_->setOnChanged([self](const QVariant& value) {
        if (self)
            self->choosePage(value.toInt());
    });
    pagePicker_->setVisible(pages > 1);
}

void NotesDesktopDocument::applyFieldStyle() {
    QFont font = field_->font();
    double size = kDefaultFontSize;
    bool bold = false;
    std::optional<QString> family;
    if (!notebook_->pages.isEmpty()) {
        if (const NoteTextPtr body = bodyOf(*notebook_->pages[current_])) {
            size = body->fontSize;
            bold = body->bold;
            family = body->fontFamily;
        }
    }
    // Starts from a default font so that the family or weight of the previous page's body does not
    // carry over.
    font = QFont();
    if (family && !family->isEmpty())
        font.setFamily(*family);
    // Rounded to whole pixels, so 17.5 becomes 18, and kept at 1 or more because QFont does not
    // accept a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    field_->setFont(font);
    layOutField();
}

// Sizes the field to its text and centres it on the sheet. It runs again whenever the font, the
// viewport or the document's size changes.
void NotesDesktopDocument::layOutField() {
    if (!field_ || !scroll_)
        return;
    const NotePage* page = notebook_->pages.isEmpty() ? nullptr : notebook_->pages[current_].get();
    const double contentWidth = page ? DesktopPageMetrics::of(*page).contentWidth : 100;
    const int viewportWidth = scroll_->viewport()->width();
    // The page's content width, less if the viewport is narrow. For a content width of 704, a
    // viewport of 900 gives 704 with the field at x = 98, and a viewport of 600 gives 568. The
    // lower limit is 100.
    const int width = std::max(100, std::min(int(std::floor(contentWidth)), viewportWidth - 32));
    const QFontMetrics metrics(field_->font());
    const int minHeight = kMinLines * metrics.lineSpacing();
    const QSizeF documentSize = field_->document()->documentLayout()->documentSize();
    // The plain text layout reports its height in lines.
    const int contentHeight = int(std::ceil(documentSize.height())) * metrics.lineSpacing() + metrics.lineSpacing();
    const int height = std::max(minHeight, contentHeight);
    // The extra 48 leaves 24 above the field, matching its y position, and 24 below.
    sheet_->resize(std::max(viewportWidth, width), height + 48);
    field_->setGeometry((sheet_->width() - width) / 2, 24, width, height);
}

void NotesDesktopDocument::installBackGuard() {
    // Runs on each show until a route is found, then never again; a second pass would connect the
    // focus handler twice.
    if (guarded_)
        return;
    series::SeriesRoute* own = series::SeriesRoute::of(this);
    if (!own)
        return;
    guarded_ = true;
    const QPointer<NotesDesktopDocument> self(this);
    // The field takes the focus once the route has come in (the route's own focus may
    // have gone to a bar button, or a menu closing beneath may have taken it back).
    connect(own, &series::SeriesRoute::progressChanged, this, [this, own] {
        // Takes the focus once only, when the route has fully come in, so later progress changes
        // do not pull it away from another control.
        if (focusTaken_ || own->progress() < 1)
            return;
        focusTaken_ = true;
        field_->setFocus(Qt::OtherFocusReason);
    });
    // A back request never leaves directly: it runs the close with saving.
    own->setPopGuard([self] { return !self || self->closing_; },
                     [self] {
                         if (self)
                             self->closeDocument();
                     });
}

void NotesDesktopDocument::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    installBackGuard();
    layOutField();
    // Focus is set at once and again after the next frame, in case something else takes it while
    // the widget is being shown.
    field_->setFocus();
    const QPointer<NotesDesktopDocument> self(this);
    afterNextFrame(this, [self] {
        if (self && self->isVisible())
            self->field_->setFocus(Qt::OtherFocusReason);
    });
}

void NotesDesktopDocument::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutField();
}

void NotesDesktopDocument::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void NotesDesktopDocument::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::SeriesTheme::of(this);
    const series::ColorScheme& scheme = theme.colorScheme;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(scheme.surface));
    painter.fillRect(bar_->geometry(), QColor::fromRgba(scheme.surfaceContainerLow));
    // QRect::bottom() is the last row inside the bar, so this one-pixel line is drawn over the
    // bar's own fill and not below it.
    painter.fillRect(QRect(0, bar_->geometry().bottom(), width(), 1), QColor::fromRgba(scheme.outlineVariant));
    if (statusLine_->isVisible())
        painter.fillRect(statusLine_->geometry(), QColor::fromRgba(scheme.secondaryContainer));
    // The text colours follow the theme.
    const auto tint = [](QWidget* widget, QPalette::ColorRole role, QRgb color) {
        QPalette palette = widget->palette();
        // Only a real difference is applied. setPalette() makes the widget repaint, so calling it
        // on every paint would keep asking for new paints.
        if (palette.color(role).rgba() != color) {
            palette.setColor(role, QColor::fromRgba(color));
            widget->setPalette(palette);
        }
    };
    tint(title_, QPalette::WindowText, scheme.onSurface);
    tint(statusLine_, QPalette::WindowText, scheme.onSecondaryContainer);
    tint(field_, QPalette::Text, scheme.onSurface);
    tint(field_, QPalette::Base, scheme.surface);
    tint(field_, QPalette::PlaceholderText, series::withOpacity(scheme.onSurfaceVariant, 0.7));
}

}  // namespace notes
