/*
 * Puts recognised text in place of handwritten strokes on the open page and lets the user correct
 * it or bring the strokes back. The conversion queue enters through callbacks(); replace has
 * prepareWritingText build the text object, possibly as a formula picture, then swaps strokes for
 * text in one change and records the strokes in converted_. A later review finds that record again
 * to restore or edit. Waits can outlast the page or the editor, so the edits check the state again
 * before they touch the page. Each edit runs checkpoint, change and persist in that order.
 */
#include "editor/EditorHandwritingHooks.h"

#include "shell/NotesActionButton.h"
#include "design/NotesFormSheet.h"
#include "design/GlassDialog.h"
#include "design/TopSnackBar.h"
#include "editor/EditorScreenState.h"
#include "editor/EditorSelection.h"
#include "editor/EditorViews.h"
#include "design/math/MathExpressionLayout.h"
#include "model/AppClock.h"
#include "shell/NotesAppearance.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace notes {

const QString EditorHandwritingHooks::kConverted = QStringLiteral("手書きを文字に変換しました");
const QString EditorHandwritingHooks::kReviewAction = QStringLiteral("確認・訂正");
const QString EditorHandwritingHooks::kFailed = QStringLiteral("文字を認識できなかったため、筆跡を残しました。");
const QString EditorHandwritingHooks::kReviewTitle = QStringLiteral("変換した文字を確認");
const QString EditorHandwritingHooks::kReviewClose = QStringLiteral("閉じる");
const QString EditorHandwritingHooks::kReviewRestore = QStringLiteral("元の筆跡に戻す");
const QString EditorHandwritingHooks::kReviewEdit = QStringLiteral("文字を訂正");

// Gives each editor one hooks object. It is looked up by name among the editor's direct children
// and made on the first call; as a child it is deleted together with the editor. The object name
// is therefore the key of the lookup and must not be changed elsewhere.
EditorHandwritingHooks& EditorHandwritingHooks::of(EditorScreenState& editor) {
    static const QString kName = QStringLiteral("editor-handwriting-hooks");
    if (auto* hooks = editor.findChild<EditorHandwritingHooks*>(kName, Qt::FindDirectChildrenOnly))
        return *hooks;
    auto* made = new EditorHandwritingHooks(handwritingHooksView(editor), &editor);
    made->setObjectName(kName);
    return *made;
}

EditorHandwritingHooks::EditorHandwritingHooks(EditorHandwritingHooksView view, QObject* parent)
    : QObject(parent), view_(std::move(view)) {}

// The callbacks hold a guarded pointer, since the queue may call them after this object is
// deleted. Then replace answers with a finished future, failed does nothing and pageCheck says no.
EditorHandwriting::Callbacks EditorHandwritingHooks::callbacks() {
    const QPointer<EditorHandwritingHooks> self(this);
    EditorHandwriting::Callbacks callbacks;
    callbacks.replace = [self](const NotePagePtr& page, const QList<InkPtr>& strokes, const QString& text,
                               const QString& font) {
        return self ? self->replace(page, strokes, text, font) : engine::readyFuture();
    };
    callbacks.failed = [self] {
        if (self)
            self->failed();
    };
    callbacks.pageCheck = [self](const NotePagePtr& page) { return self && self->pageCheck(page); };
    return callbacks;
}

// The page must be the very object the editor shows, and no pen may be down on it or in the zoom
// area, so a conversion does not swap strokes under a moving pen.
bool EditorHandwritingHooks::pageCheck(const NotePagePtr& page) const {
    return view_.mounted() && page && view_.page() == page && !view_.penOnPage() && !view_.penInZoom();
}

void EditorHandwritingHooks::failed() { view_.notice(kFailed); }

// A cheap filter that decides whether the formula check is worth opening: one character of the
// class is enough. "x^2" passes and "abc" does not; "3-2" does not either, because the hyphen is
// not in the class. Texts longer than kMaxFormulaText are refused before the pattern runs.
bool EditorHandwritingHooks::looksLikeMath(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("[=+^_/\\\\√∑∫≤≥²³×÷πθ]"));
    return text.size() <= kMaxFormulaText && pattern.match(text).hasMatch();
}

// Builds the text object in up to three waits: measuring, the formula check and the drawing of the
// formula. The answer is null only when there is no conversion port or the measuring gave no
// object. Once an object exists, any later refusal or failure returns it as plain text, so a
// failed formula does not lose the recognised words.
QFuture<NoteTextPtr> EditorHandwritingHooks::prepareWritingText(const QString& text, const QRectF& bounds, quint32 color,
                                                                const QString& font, const QString& layerId, qint64 z) {
    EditorHandwriting* port = view_.autoHandwriting();
    if (!port)
        return engine::readyFuture(NoteTextPtr());
    auto done = engine::startedPromise<NoteTextPtr>();
    const QPointer<EditorHandwritingHooks> self(this);
    engine::whenDone(port->measured(text, bounds, color, font, layerId, z), [self, done, text, color](QFuture<NoteTextPtr> measured) {
        const NoteTextPtr object = engine::failureOf(measured) ? NoteTextPtr() : measured.result();
        // The formula check needs the setting, a text that looks like math and an editor that is
        // still there; otherwise the measured text is the answer.
        if (!object || !self || !NotesAppearance::instance().mathConversion || !looksLikeMath(text) ||
            !self->view_.mounted() || !self->view_.autoHandwriting()) {
            engine::finishWith(done, object);
            return;
        }
        engine::whenDone(self->view_.autoHandwriting()->formula(&self->view_.context, text),
                         [self, done, object, color](QFuture<std::optional<QString>> chosen) {
                             const std::optional<QString> source =
                                 engine::failureOf(chosen) ? std::nullopt : chosen.result();
                             // The page is read only after the formula check has closed, since its
                             // size limits the picture below.
                             const NotePagePtr page = self ? self->view_.page() : NotePagePtr();
                             if (!source || !page) {
                                 engine::finishWith(done, object);
                                 return;
                             }
                             auto layout = std::make_shared<MathExpressionLayout>(*source, QColor::fromRgba(color),
                                                                                  object->fontSize);
                             // The callback captures layout to keep it alive until the picture is
                             // done; its size is read only then.
                             engine::whenDone(layout->png(), [done, object, layout, source, page](QFuture<QByteArray> png) {
                                 if (engine::failureOf(png)) {
                                     engine::finishWith(done, object);
                                     return;
                                 }
                                 const QSizeF size = layout->size();
                                 // Shrinks the formula to at most 85% of the page in both
                                 // directions and never enlarges it. On a page of 1000 by 1400, a
                                 // formula of 1700 by 200 gives min(0.5, 5.95, 1.0) = 0.5 and
                                 // becomes 850 by 100.
                                 const double fit = std::min({0.85 * page->width / size.width(),
                                                              0.85 * page->height / size.height(), 1.0});
                                 // From here the object is a picture: the formula source is kept
                                 // in mathSource and the plain text is emptied.
                                 object->photo = png.result();
                                 object->mathSource = *source;
                                 object->text = QString();
                                 object->width = size.width() * fit;
                                 object->height = size.height() * fit;
                                 // Moves the picture back inside the page, as it can be wider than
                                 // the handwriting was. With the 850 wide formula on the 1000 wide
                                 // page, x = 400 becomes 150. The inner max keeps the upper limit
                                 // from falling below zero, which std::clamp does not allow.
                                 object->x = std::clamp(object->x, 0.0, std::max(0.0, page->width - object->width));
                                 object->y = std::clamp(object->y, 0.0, std::max(0.0, page->height - object->height));
                                 engine::finishWith(done, object);
                             });
                         });
    });
    return done->future();
}

namespace {

// The box around all points of the strokes, at least 1 by 1 so that a dot or a straight line still
// has an area to size text for. Points (10, 20) and (10, 50) give x 10, y 20, width 1, height 30.
// Without any points the result is the unit box at the origin.
QRectF boundsOf(const QList<InkPtr>& strokes) {
    bool any = false;
    QRectF bounds;
    for (const InkPtr& ink : strokes)
        for (qsizetype i = 0; i < ink->points.size(); ++i) {
            const QPointF p = ink->points[i];
            const QRectF point(p, QSizeF(0, 0));
            // The first point starts the box, so the origin is not drawn into it. The corners are
            // compared by hand because QRectF::united ignores rectangles of zero size, which is
            // what single points are.
            bounds = any ? QRectF(QPointF(std::min(bounds.left(), p.x()), std::min(bounds.top(), p.y())),
                                  QPointF(std::max(bounds.right(), p.x()), std::max(bounds.bottom(), p.y())))
                         : point;
            any = true;
        }
    if (!any)
        return QRectF(0, 0, 1, 1);
    return QRectF(bounds.topLeft(), QSizeF(std::max(bounds.width(), 1.0), std::max(bounds.height(), 1.0)));
}

// One stroke that has left the page or is locked stops the whole conversion, so a text does not
// replace only part of its handwriting.
bool allEditable(const NotePagePtr& page, const QList<InkPtr>& strokes) {
    for (const InkPtr& ink : strokes)
        if (!page->ink.contains(ink) || !page->canEdit(*ink))
            return false;
    return true;
}

}  // namespace

// Swaps the strokes for one text object. The first stroke stands for all of them: it gives the
// colour, the layer and the audio position. The future finishes without an error also when nothing
// was replaced, in which case the strokes stay as they are.
QFuture<void> EditorHandwritingHooks::replace(const NotePagePtr& page, const QList<InkPtr>& strokes, const QString& text,
                                              const QString& font) {
    if (strokes.isEmpty() || !page || !view_.autoHandwriting())
        return engine::readyFuture();
    // Remembered before the wait. A pause, cancel or flush of the queue raises the number, and a
    // text prepared under the old number is then dropped.
    const qint64 generation = view_.autoHandwriting()->generation();
    const InkPtr first = strokes.first();
    auto done = engine::startedPromise<void>();
    const QPointer<EditorHandwritingHooks> self(this);
    engine::whenDone(prepareWritingText(text, boundsOf(strokes), first->color(), font, first->layerId(), page->nextZ()),
                     [self, done, page, strokes, first, generation](QFuture<NoteTextPtr> prepared) {
                         const auto finish = [done] { done->finish(); };
                         if (!self || engine::failureOf(prepared) || !prepared.result()) {
                             finish();
                             return;
                         }
                         const EditorHandwritingHooksView& editor = self->view_;
                         // Everything that held when the conversion began is tested again here, as
                         // the preparation may have waited for the user in the formula check.
                         if (!editor.mounted() || !editor.autoHandwriting() ||
                             editor.autoHandwriting()->generation() != generation || editor.page() != page ||
                             !allEditable(page, strokes)) {
                             finish();
                             return;
                         }
                         const NoteTextPtr object = prepared.result();
                         // The audio position of the handwriting passes to the text, so the link
                         // to the recording survives the swap.
                         object->audioId = first->audioId();
                         object->audioMs = first->audioMs();
                         // Called before the change, while the strokes are still on the page.
                         editor.checkpoint();
                         editor.change([&] {
                             for (const InkPtr& ink : strokes)
                                 page->ink.removeAll(ink);
                             page->texts.append(object);
                             // Keeps the stroke objects themselves, so a restore can put the same
                             // strokes back.
                             self->converted_.append(Origin{object, page, strokes});
                             editor.selection.clear();
                         });
                         (void)editor.persist();
                         // Set for every conversion, also when no notice is shown. The button of a
                         // notice that is still open therefore leads to the newest text, not the
                         // one it was shown for.
                         self->lastConvertedText_ = object;
                         const qint64 now = AppClock::current().monotonicMs();
                         // Conversions in quick succession share one notice: a new one is shown
                         // only when kNoticeGapMs have passed since the last. The monotonic clock
                         // keeps a change of the system time from upsetting the gap.
                         if (!self->lastConversionNotice_ || now - *self->lastConversionNotice_ >= kNoticeGapMs) {
                             self->lastConversionNotice_ = now;
                             auto* action = new NotesActionButton(NotesActionButton::Kind::Text, kReviewAction);
                             action->setObjectName(QStringLiteral("handwriting-review-action"));
                             if (!showTopSnackBar(&editor.context,
                                                  TopSnackBar{.message = kConverted, .action = action, .durationMs = kNoticeMs})) {
                                 // No bar was shown to take the button, so it is deleted here.
                                 delete action;
                             } else {
                                 QObject::connect(action, &QAbstractButton::clicked, action, [self] {
                                     if (self)
                                         (void)self->reviewConvertedHandwriting(self->lastConvertedText());
                                 });
                             }
                         }
                         finish();
                     });
    return done->future();
}

// Compares addresses, but only with texts that are still alive, so an old record cannot match a
// new object at a reused address. The returned pointer points into converted_ and holds only until
// that list changes.
const EditorHandwritingHooks::Origin* EditorHandwritingHooks::originOf(const NoteText* text) const {
    for (const Origin& origin : converted_)
        if (const NoteTextPtr object = origin.text.lock(); object && object.get() == text)
            return &origin;
    return nullptr;
}

bool EditorHandwritingHooks::isConverted(const NoteText* text) const { return originOf(text) != nullptr; }

// Decides whether a review may start or go on: the text came from a conversion, its page is alive
// and open, and the text is still on it and editable. A null text is refused.
// reviewConvertedHandwriting asks this again after each of its waits.
bool EditorHandwritingHooks::reviewable(const NoteTextPtr& text) const {
    const Origin* origin = text ? originOf(text.get()) : nullptr;
    if (!origin || !view_.mounted())
        return false;
    const NotePagePtr page = origin->page.lock();
    return page && view_.page() == page && page->texts.contains(text) && page->canEdit(*text);
}

// The buttons answer through the value the sheet is closed with: "restore", "edit" or, for close,
// none. reviewConvertedHandwriting compares these same words, so both places must change together.
GlassDialog* EditorHandwritingHooks::makeReviewDialog(const QString& text) {
    auto* message = new QLabel(text);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("converted-text"));
    auto* close = new NotesActionButton(NotesActionButton::Kind::Text, kReviewClose);
    auto* restore = new NotesActionButton(NotesActionButton::Kind::Text, kReviewRestore);
    auto* edit = new NotesActionButton(NotesActionButton::Kind::Filled, kReviewEdit);
    close->setObjectName(QStringLiteral("converted-close"));
    restore->setObjectName(QStringLiteral("converted-restore"));
    edit->setObjectName(QStringLiteral("converted-edit"));
    GlassDialogOptions options;
    options.title = kReviewTitle;
    options.content = message;
    options.actions = {close, restore, edit};
    options.maxWidth = kReviewMaxWidth;
    options.padding = QMarginsF(kReviewPadding, kReviewPadding, kReviewPadding, kReviewPadding);
    auto* dialog = new GlassDialog(options);
    dialog->setObjectName(QStringLiteral("converted-text-review"));
    QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog); });
    QObject::connect(restore, &QAbstractButton::clicked, dialog,
                     [dialog] { notesPopSheet(dialog, QStringLiteral("restore")); });
    QObject::connect(edit, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, QStringLiteral("edit")); });
    return dialog;
}

QFuture<void> EditorHandwritingHooks::reviewConvertedHandwriting(const NoteTextPtr& text) {
    if (!reviewable(text))
        return engine::readyFuture();
    // Clears the queue first, so no automatic conversion changes the page while the review is
    // open.
    if (view_.autoHandwriting())
        view_.autoHandwriting()->cancel();
    const QString body = text->text;
    auto done = engine::startedPromise<void>();
    const QPointer<EditorHandwritingHooks> self(this);
    engine::whenDone(
        showNotesFormSheet(&view_.context, [body] { return makeReviewDialog(body); }),
        [self, done, text](QFuture<QVariant> asked) {
            // A sheet closed without a value gives an empty choice, which matches neither branch
            // below and leaves the text alone.
            const QString choice =
                asked.isFinished() && !asked.isCanceled() && asked.resultCount() > 0 ? asked.result().toString() : QString();
            if (!self || !self->reviewable(text)) {
                done->finish();
                return;
            }
            const EditorHandwritingHooksView& editor = self->view_;
            if (choice == QLatin1String("restore")) {
                // A copy, not a reference, so the strokes and the page stay at hand whatever the
                // change below does to the list.
                const Origin origin = *self->originOf(text.get());
                const NotePagePtr page = origin.page.lock();
                editor.checkpoint();
                editor.change([&] {
                    // Text editing ends before the text object is taken off the page, so no open
                    // edit is left pointing at a removed text.
                    editor.finishText();
                    page->texts.removeAll(text);
                    // Strokes already on the page are skipped, so none appears twice.
                    for (const InkPtr& ink : origin.strokes)
                        if (!page->ink.contains(ink))
                            page->ink.append(ink);
                    editor.selection.clear();
                });
                (void)editor.persist();
                done->finish();
                return;
            }
            if (choice != QLatin1String("edit") || !editor.autoHandwriting()) {
                done->finish();
                return;
            }
            engine::whenDone(editor.autoHandwriting()->review(&editor.context, text->text), self,
                             [self, done, text](QFuture<std::optional<EditorHandwriting::Reviewed>> reviewed) {
                                 // The review card was a second wait, so the text must still be
                                 // reviewable before it is written to.
                                 if (!engine::failureOf(reviewed) && reviewed.result() && self->reviewable(text)) {
                                     const EditorHandwritingHooksView& editor = self->view_;
                                     const EditorHandwriting::Reviewed result = *reviewed.result();
                                     editor.checkpoint();
                                     editor.change([&] {
                                         // The same object is changed, not replaced. Its record in
                                         // converted_ still matches, so the corrected text can be
                                         // reviewed again or turned back into strokes.
                                         text->replaceText(result.text);
                                         text->fontFamily = result.font;
                                     });
                                     (void)editor.persist();
                                 }
                                 done->finish();
                             });
        });
    return done->future();
}

// Opens the settings only with a queue, an idle editor and no pen on the page. Strokes still
// waiting are dropped from the queue first, so they are not converted while the card is open; they
// stay on the page as handwriting.
QFuture<void> EditorHandwritingHooks::automaticHandwritingMenu() {
    EditorHandwriting* queue = view_.autoHandwriting();
    if (!queue || view_.busy() || view_.penOnPage())
        return engine::readyFuture();
    queue->cancel();
    const QPointer<EditorHandwritingHooks> self(this);
    return queue->showSettings(&view_.context, view_.settingsAnchor(), [self] {
        if (self && self->view_.mounted())
            self->view_.change({});
    });
}

}  // namespace notes
