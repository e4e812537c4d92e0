/*
 * Describes and carries out the buttons over a page object. toolbar() builds a row of labels, icon
 * factories and handlers from the object's state, taking in textStyleActions() when that object is
 * being edited, and makeToolbar() turns the row into widgets. The handlers hold a copy of
 * ObjectBoxActions, which shares one view of the editor, and a weak pointer to the editor's widget
 * that they test first. Edits to an object run in the order checkpoint, change, persist. The
 * palettes and the chart editor answer later through a future, so the object is captured when they
 * open.
 */
#include "editor/ObjectBoxActions.h"

#include "editor/EditorCharts.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTextEditing.h"
#include "editor/EditorTools.h"
#include "editor/LassoActionBar.h"
#include "editor/NoteDegrees.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesMenu.h"
#include "design/SelectionButton.h"
#include "design/SelectionToolbar.h"

#include "engine/Async.h"
#include "shell/NotesPaletteDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace notes {

namespace {

// The drawn icons of the toolbar (20 wide inside the bar).
class BoxGlyph : public QWidget {
public:
    enum class Kind { lock, unlock, bold, underline, size, fill, noFill, finish, sticky, book, chart };
    BoxGlyph(Kind kind, QColor tint = QColor()) : kind_(kind), tint_(tint) {
        setFixedSize(20, 20);
        // Clicks pass through the drawing to the button that holds it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = tint_.isValid() ? tint_ : palette().color(QPalette::WindowText);
        QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QFont font = p.font();
        switch (kind_) {
        case Kind::lock:
        case Kind::unlock: {
            p.drawRoundedRect(QRectF(4, 9, 12, 9), 2, 2);
            QPainterPath shackle;
            shackle.moveTo(7, 9);
            shackle.lineTo(7, 6);
            // The arc starts at the top of the left leg, (7, 6), and sweeps clockwise over the top
            // to (13, 6). A closed lock then gets a right leg down to the body at y 9; an open one
            // ends 3 units above it.
            shackle.arcTo(QRectF(7, 2, 6, 8), 180, -180);
            if (kind_ == Kind::lock)
                shackle.lineTo(13, 9);
            p.drawPath(shackle);
            break;
        }
        case Kind::bold:
        case Kind::underline:
        case Kind::size:
            font.setPixelSize(15);
            font.setBold(kind_ == Kind::bold);
            font.setUnderline(kind_ == Kind::underline);
            p.setFont(font);
            p.drawText(rect(), Qt::AlignCenter,
                       kind_ == Kind::bold ? QStringLiteral("B") : kind_ == Kind::underline ? QStringLiteral("U")
                                                                                           : QStringLiteral("T"));
            break;
        case Kind::fill:
        case Kind::noFill: {
            QPolygonF bucket({QPointF(4, 8), QPointF(11, 3), QPointF(17, 9), QPointF(10, 16)});
            p.setBrush(kind_ == Kind::fill ? ink : Qt::NoBrush);
            p.drawPolygon(bucket);
            if (kind_ == Kind::noFill)
                p.drawLine(QPointF(3, 17), QPointF(17, 3));
            break;
        }
        case Kind::finish:
            p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(8, 14), QPointF(16, 5)}));
            break;
        case Kind::sticky:
            p.setBrush(tint_.isValid() ? tint_ : QColor(0xFFFFE887));
            // The outline takes the text colour rather than the tint, so the square keeps an edge
            // when its paper colour is close to the background.
            p.setPen(QPen(palette().color(QPalette::WindowText), 1.2));
            p.drawRect(QRectF(4, 4, 12, 12));
            break;
        case Kind::book:
            p.drawLine(QPointF(10, 5), QPointF(10, 16));
            p.drawRect(QRectF(3, 5, 7, 11));
            p.drawRect(QRectF(10, 5, 7, 11));
            break;
        case Kind::chart:
            p.drawRect(QRectF(3, 3, 14, 14));
            p.drawLine(QPointF(3, 8), QPointF(17, 8));
            p.drawLine(QPointF(9, 3), QPointF(9, 17));
            break;
        }
    }

private:
    Kind kind_;
    QColor tint_;
};

// Returns a factory, not a widget: a row can be described without creating anything, and each call
// makes a new parentless glyph.
std::function<QWidget*()> glyph(BoxGlyph::Kind kind, QColor tint = QColor()) {
    return [kind, tint] { return new BoxGlyph(kind, tint); };
}

// Only photos, shapes and formulas are ruled out, so being a sticky note or a chart does not by
// itself cost an object its text buttons.
bool textLike(const NoteText& object) { return !object.isPhoto() && !object.isShape() && !object.isFormula(); }

}  // namespace

QList<ObjectBoxAction> ObjectBoxActions::toolbar(const NoteTextPtr& object) const {
    const ObjectBoxActionsView& view = *view_;
    // The view holds plain references into the editor. The copy in each handler keeps the view
    // itself alive but not what it refers to, hence the weak pointer to the editor's widget.
    const QPointer<QWidget> self(&view.context);
    const ObjectBoxActions actions = *this;
    QList<ObjectBoxAction> row;
    row.append({kCopy, {}, [self, actions, object] {
                    if (self)
                        actions.view_->selection.duplicateObject(object);
                }});
    // Stays empty for a locked object, which shows delete disabled instead of dropping it from the
    // row.
    std::function<void()> remove;
    if (!object->locked)
        remove = [self, actions, object] {
            if (self)
                actions.deleteObject(object);
        };
    row.append({kDelete, {}, remove});
    // The organise button wears the lasso bar's organise icon.
    row.append({LassoActionBar::kOrganise, [] { return new series::SeriesGlyph(QStringLiteral("tune_outlined"), 20); },
                [self, actions, object] {
                    if (self)
                        actions.view_->organise(object);
                }});
    // A text converted from handwriting can be checked, corrected or turned back.
    if (view.isConverted(object.get()))
        row.append({kReviewConverted, [] { return new series::SeriesGlyph(QStringLiteral("spellcheck"), 20); },
                    [self, actions, object] {
                        if (self)
                            actions.view_->reviewConverted(object);
                    }});
    // textStyleActions() takes its object from the editor, not from a parameter, so its buttons
    // fit this row only when this object is the edited one.
    if (object == view.textEdit.editedText())
        row.append(textStyleActions());
    // The label names what a press will do and the glyph shows the present state: a locked object
    // gets kUnlock with the closed lock.
    row.append({object->locked ? kUnlock : kLock, glyph(object->locked ? BoxGlyph::Kind::lock : BoxGlyph::Kind::unlock),
                [self, actions, object] {
                    if (self)
                        actions.toggleLock(object);
                }});
    row.append({kLayers, {}, [self, actions] {
                    if (self)
                        actions.view_->showLayers();
                }});
    // A locked shape keeps its colour, as it keeps its place: the button is shown disabled.
    if (object->isShape()) {
        std::function<void()> recolor;
        if (!object->locked)
            recolor = [self, actions, object] {
                if (self)
                    actions.view_->recolor(object);
            };
        row.append({kRecolor, {}, recolor});
    }
    return row;
}

QWidget* ObjectBoxActions::makeToolbar(const NoteTextPtr& object, QWidget* parent) const {
    const QList<ObjectBoxAction> actions = toolbar(object);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QPointer<QWidget> self(&view_->context);
    const ObjectBoxActions sizes = *this;
    for (const ObjectBoxAction& action : actions) {
        QWidget* button = nullptr;
        // The size action has no press handler; its menu calls setTextSize() with the picked
        // entry's value.
        if (action.sizeMenu) {
            NotesMenuOptions options;
            options.label = action.label;
            options.textOnly = true;
            options.size = SelectionButton::kBarSize;
            options.onSelected = [self, sizes](const QVariant& value) {
                if (self)
                    sizes.setTextSize(value.toDouble());
            };
            options.itemBuilder = [](QWidget*) {
                QList<series::SeriesPopupMenuEntry> entries;
                for (double size : kSizes)
                    entries.append(series::SeriesPopupMenuEntry::item(
                        size, series::SeriesView::text(QString::number(int(size)) + QStringLiteral(" pt"))));
                return entries;
            };
            button = new NotesMenu(action.icon ? action.icon() : nullptr, std::move(options));
        } else {
            button = new SelectionButton(action.label, action.icon ? action.icon() : nullptr, action.press);
        }
        button->setObjectName(QStringLiteral("object-action-") + action.label);
        layout->addWidget(button);
    }
    // One square per action, which fits because margins and spacing are zero. An unlocked,
    // unconverted plain text has copy, delete, organise, lock and layers, so five squares; editing
    // it adds bold, size, colour, underline and finish, for ten.
    row->setFixedSize(SelectionButton::kBarSize * int(actions.size()), SelectionButton::kBarSize);
    auto* bar = new SelectionToolbar(row, QString::number(signedNoteDegrees(object->angle)) + QStringLiteral("°"), parent);
    if (auto* label = bar->findChild<QLabel*>())
        label->setObjectName(QStringLiteral("object-angle"));
    return bar;
}

QList<ObjectBoxAction> ObjectBoxActions::textStyleActions() const {
    QList<ObjectBoxAction> row;
    const NoteTextPtr object = view_->textEdit.editedText();
    if (!object || object->locked)
        return row;
    const QPointer<QWidget> self(&view_->context);
    const ObjectBoxActions actions = *this;
    auto act = [self, actions](void (ObjectBoxActions::*action)() const) {
        return [self, actions, action] {
            if (self)
                (actions.*action)();
        };
    };
    if (object->coachReferenceValue(u"pageId")) {
        // Only where the page it names is still in the notebook.
        const QString pageId = *object->coachReferenceValue(u"pageId");
        // Checked while the row is built; openCoachSource() searches again on the press, since the
        // page may be deleted in between.
        bool found = false;
        for (const NotePagePtr& page : view_->note()->pages)
            found = found || page->id == pageId;
        if (found)
            row.append({kCoachSource, glyph(BoxGlyph::Kind::book), [self, actions, object] {
                            if (self)
                                actions.openCoachSource(object);
                        }});
    }
    if (object->isStickyNote())
        row.append({kStickyColor, glyph(BoxGlyph::Kind::sticky, QColor::fromRgba(object->paperColor)),
                    [self, actions] {
                        if (self)
                            actions.stickyPalette();
                    }});
    if (object->isChart() && EditorCharts::available())
        row.append({kChart, glyph(BoxGlyph::Kind::chart), [self, actions] {
                        if (self)
                            actions.editChart();
                    }});
    if (object->isShape()) {
        row.append({kShapeColor, {}, [self, actions] {
                        if (self)
                            actions.palette();
                    }});
        // As with the lock, the label is the action and the glyph the state: a filled shape offers
        // kUnfill and shows the solid bucket.
        row.append({object->filled ? kUnfill : kFill, glyph(object->filled ? BoxGlyph::Kind::fill : BoxGlyph::Kind::noFill),
                    act(&ObjectBoxActions::toggleFill)});
    }
    if (textLike(*object)) {
        // The tint follows the object-wide flag, not the style at the selection start that
        // toggleBold() consults first.
        const QColor boldTint = object->bold ? QColor(0xFF00897B) : QColor();
        row.append({kBold, glyph(BoxGlyph::Kind::bold, boldTint), act(&ObjectBoxActions::toggleBold)});
        ObjectBoxAction size{kSize, glyph(BoxGlyph::Kind::size), {}, true};
        row.append(size);
        row.append({kTextColor, {}, [self, actions] {
                        if (self)
                            actions.palette();
                    }});
        row.append({kUnderline, glyph(BoxGlyph::Kind::underline), act(&ObjectBoxActions::toggleUnderline)});
    }
    row.append({kFinish, glyph(BoxGlyph::Kind::finish), act(&ObjectBoxActions::finishEditing)});
    return row;
}

// Selecting backwards can put start after end, so the smaller one counts: start 9 and end 4 give
// 4. A negative bound counts as no selection.
qsizetype ObjectBoxActions::styleStart(const NoteText& object) const {
    if (object.selection.start < 0 || object.selection.end < 0)
        return 0;
    return std::min(object.selection.start, object.selection.end);
}

// The new value is the opposite of the one in force where the selection starts, so that position
// decides for a mixed selection.
void ObjectBoxActions::toggleBold() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    if (!object || object->locked)
        return;
    // Taken before the change, so undo returns to the state without it; persist() comes last so
    // that what is saved includes it.
    view.checkpoint();
    // The closure borrows the locals by reference and so relies on change() running it before
    // returning.
    view.change([&] {
        const JsonMap* style = object->styles.find(styleStart(*object));
        // A style that states bold wins over the object's flag: bold false inside a bold object
        // turns to true. With no style, or one silent on bold, the object's flag decides. The
        // value is copied out before decorate() runs, since style points into the object's styles.
        const bool bold = style && style->boolValue(u"bold") ? *style->boolValue(u"bold") : object->bold;
        object->decorate(QStringLiteral("bold"), !bold);
    });
    view.persist();
}

void ObjectBoxActions::toggleUnderline() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    if (!object || object->locked)
        return;
    view.checkpoint();
    view.change([&] {
        const JsonMap* style = object->styles.find(styleStart(*object));
        // There is no object-wide fallback as for bold: a missing style or key counts as off, and
        // the press turns underline on.
        const bool underline = style && style->boolValue(u"underline").value_or(false);
        object->decorate(QStringLiteral("underline"), !underline);
    });
    view.persist();
}

// Works on whatever is being edited when the size is picked, not when the toolbar was made. The
// menu offers 14 to 64.
void ObjectBoxActions::setTextSize(double size) const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    if (!object || object->locked)
        return;
    view.checkpoint();
    view.change([&] { object->decorate(QStringLiteral("size"), size); });
    view.persist();
}

void ObjectBoxActions::toggleFill() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    if (!object || object->locked)
        return;
    view.checkpoint();
    view.change([&] { object->filled = !object->filled; });
    view.persist();
}

// Takes no checkpoint of its own and needs no object: it ends the text edit through the editor and
// saves.
void ObjectBoxActions::finishEditing() const {
    const ObjectBoxActionsView& view = *view_;
    view.change([&view] { view.finishText(); });
    view.persist();
}

void ObjectBoxActions::deleteObject(const NoteTextPtr& object) const {
    // The toolbar already disables delete for a locked object, but a button built earlier can
    // still fire after the object was locked.
    if (object->locked)
        return;
    const ObjectBoxActionsView& view = *view_;
    view.checkpoint();
    view.change([&] {
        if (view.textEdit.editedText() == object) {
            // Whatever is composed goes with the object.
            view.finishText();
        }
        // Removed only after finishText(), so the edit ends while the object is still on the page.
        // Clearing the edited text afterwards keeps the editor from holding on to a deleted
        // object.
        view.page()->texts.removeAll(object);
        view.textEdit.setEditedText(nullptr);
        view.textEdit.setTextEditing(false);
    });
    view.persist();
}

// A locked object is accepted, since this is also how it is unlocked. Locking stops typing without
// calling setEditedText(), and textStyleActions() then gives no style buttons for the object.
void ObjectBoxActions::toggleLock(const NoteTextPtr& object) const {
    const ObjectBoxActionsView& view = *view_;
    view.checkpoint();
    view.change([&] {
        object->locked = !object->locked;
        // A locked text is no longer typed into.
        if (object->locked && view.textEdit.editedText() == object)
            view.textEdit.setTextEditing(false);
    });
    view.persist();
}

void ObjectBoxActions::applyColor(const NoteTextPtr& object, TextSelection selection, quint32 color) const {
    const ObjectBoxActionsView& view = *view_;
    if (!object) {
        // The pen colour belongs to the tools, not to the page, so no undo step is taken.
        view.change([&] { view.tools.setPenColor(color); });
        view.persist();
        return;
    }
    if (object->locked)
        return;
    view.checkpoint();
    view.change([&] {
        // The selection from when the palette opened is put back before decorating, as it may have
        // moved while the dialog was up.
        object->selection = selection;
        // Widened because opaque colours do not fit a signed 32-bit integer: 0xFF00897B is
        // 4278225275, above 2147483647.
        object->decorate(QStringLiteral("color"), qint64(color));
    });
    view.persist();
}

void ObjectBoxActions::applyStickyColor(const NoteTextPtr& object, quint32 color) const {
    if (!object || object->locked)
        return;
    const ObjectBoxActionsView& view = *view_;
    view.checkpoint();
    view.change([&] { object->paperColor = color; });
    view.persist();
}

QFuture<void> ObjectBoxActions::palette() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    // Copied now so that the answer applies to what was active when the palette opened, even if
    // another object is being edited by then.
    const TextSelection selection = object ? object->selection : TextSelection{};
    const quint32 start = object ? object->color : view.tools.penColor();
    const QPointer<QWidget> self(&view.context);
    const ObjectBoxActions actions = *this;
    NotesPaletteDialogOptions options;
    options.onPaletteChanged = [self, actions] {
        if (self) {
            actions.view_->change({});
            actions.view_->persist();
        }
    };
    QFuture<std::optional<quint32>> chosen =
        showNotesPalette(&view.context, start, view.note()->favoriteColors, std::move(options));
    // QPromise cannot be copied, so it is shared between this function and the callback that
    // finishes it.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    engine::whenDone(chosen, self, [self, actions, object, selection, done](QFuture<std::optional<quint32>> future) {
        // Two kinds of empty meet here: a future without any result, on which result() must not be
        // called, and a result holding no colour. Both end with nothing applied.
        const std::optional<quint32> color = future.isValid() && future.resultCount() ? future.result() : std::nullopt;
        if (color && self && actions.view_->mounted())
            actions.applyColor(object, selection, *color);
        done->finish();
    });
    return result;
}

QFuture<void> ObjectBoxActions::stickyPalette() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    // The comma expression finishes the promise first, so the caller gets a completed future
    // rather than one that never ends.
    if (!object)
        return (done->finish(), result);
    const QPointer<QWidget> self(&view.context);
    const ObjectBoxActions actions = *this;
    NotesPaletteDialogOptions options;
    options.onPaletteChanged = [] {};
    QFuture<std::optional<quint32>> chosen =
        showNotesPalette(&view.context, object->paperColor, view.note()->favoriteColors, std::move(options));
    engine::whenDone(chosen, self, [self, actions, object, done](QFuture<std::optional<quint32>> future) {
        const std::optional<quint32> color = future.isValid() && future.resultCount() ? future.result() : std::nullopt;
        if (color && self && actions.view_->mounted())
            actions.applyStickyColor(object, *color);
        done->finish();
    });
    return result;
}

QFuture<void> ObjectBoxActions::editChart() const {
    const ObjectBoxActionsView& view = *view_;
    const NoteTextPtr object = view.textEdit.editedText();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    // The chart is dereferenced below, so an object without one has to leave here, with a future
    // that is already finished.
    if (!object || !object->chart || !EditorCharts::available())
        return (done->finish(), result);
    const QPointer<QWidget> self(&view.context);
    const ObjectBoxActions actions = *this;
    engine::whenDone(EditorCharts::open(&view.context, *object->chart), self,
                     [self, actions, object, done](QFuture<std::optional<JsonMap>> future) {
                         const std::optional<JsonMap> chart =
                             future.isValid() && future.resultCount() ? future.result() : std::nullopt;
                         if (chart && self && actions.view_->mounted())
                             actions.applyChart(object, *chart);
                         done->finish();
                     });
    return result;
}

// Replaces an existing chart but does not give one to an object that has none. The test precedes
// the checkpoint, so a refused call leaves no undo step.
void ObjectBoxActions::applyChart(const NoteTextPtr& object, const JsonMap& chart) const {
    if (!object || !object->chart)
        return;
    const ObjectBoxActionsView& view = *view_;
    view.checkpoint();
    view.change([&] { object->chart = chart; });
    view.persist();
}

void ObjectBoxActions::openCoachSource(const NoteTextPtr& object) const {
    const std::optional<QString> pageId = object->coachReferenceValue(u"pageId");
    if (!pageId)
        return;
    const QList<NotePagePtr>& pages = view_->note()->pages;
    // The reference names a page by id while changePage() wants a position, and positions shift as
    // pages are moved or removed, so it is looked up at the press. Returning at once means the
    // list is not touched after changePage().
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i]->id == *pageId) {
            view_->changePage(int(i));
            return;
        }
    }
}

}  // namespace notes
