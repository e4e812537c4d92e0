#include "editor/PointerRouter.h"

#include "editor/AidContact.h"
#include "editor/DraftingAidNodes.h"
#include "editor/ContactFactory.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorChromeState.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHistory.h"
#include "editor/EditorObservables.h"
#include "editor/EditorRecording.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTextEditing.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "editor/SaveQueue.h"
#include "ink/InkHitTest.h"
#include "model/NoteText.h"

#include "editor/HistoryTapTracker.h"
#include "editor/InkContact.h"
#include "editor/LiveInk.h"
#include "editor/PageCanvas.h"
#include "editor/SelectionTransformContact.h"
#include "editor/WritingIntent.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/input/GlobalPointerWatch.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QCoreApplication>
#include <QLineF>

#include <algorithm>

namespace notes {

namespace {

using namespace std::chrono_literals;

constexpr PenTime kStrongPalmDelay = 650ms;

bool isTouch(const series::PointerEvent& event) { return event.kind == series::PointerKind::Touch; }

PenTime timeOf(const series::PointerEvent& event) { return PenTime(event.timestamp); }

}  // namespace

// A member of the router's arena: the page contact or the view gestures. The one that wins
// a pointer becomes its owner.
class PointerRouter::OwnerEntry final : public series::ArenaMember {
public:
    OwnerEntry(QHash<qint64, PointerOwner>& owners, PointerOwner owner) : owners_(owners), owner_(owner) {}
    void acceptGesture(qint64 pointer) override { owners_.insert(pointer, owner_); }
    void rejectGesture(qint64) override {}

private:
    QHash<qint64, PointerOwner>& owners_;
    PointerOwner owner_;
};

PointerRouter::PointerRouter(PageContactPort port, PointerRouterView view)
    : port_(std::move(port)),
      editorView_(std::move(view)),
      contacts_(port_, *this),
      view_(editorView_.gestures),
      pageEntry_(std::make_unique<OwnerEntry>(owners_, PointerOwner::pageContact)),
      viewEntry_(std::make_unique<OwnerEntry>(owners_, PointerOwner::viewGestures)) {
    view_.setClaimWatch([this](bool held) { setClaim(PointerClaim::viewGestures, held); });
}

PointerRouter::~PointerRouter() {
    QObject::disconnect(pressWatch_);
    if (editor_)
        if (series::PointerArea* area = series::PointerArea::of(editor_))
            area->removeListener(editorListener_);
}

HistoryTapTracker& PointerRouter::historyTaps() {
    if (!historyTaps_)
        historyTaps_ = std::make_unique<HistoryTapTracker>();
    return *historyTaps_;
}

void PointerRouter::tapDown(const series::PointerEvent& event) {
    if (!isTouch(event) && tapPointers_.isEmpty()) {
        tapWaiting_.insert(event.pointer, event);
        return;
    }
    HistoryTapTracker& taps = historyTaps();
    for (const series::PointerEvent& waiting : std::as_const(tapWaiting_)) {
        taps.down(waiting);
        tapPointers_.insert(waiting.pointer);
    }
    tapWaiting_.clear();
    taps.down(event);
    tapPointers_.insert(event.pointer);
}

void PointerRouter::tapMove(const series::PointerEvent& event) {
    if (isTouch(event) && tapPointers_.contains(event.pointer))
        historyTaps().move(event);
}

std::optional<HistoryTap> PointerRouter::tapEnd(const series::PointerEvent& event) {
    tapWaiting_.remove(event.pointer);
    if (!tapPointers_.remove(event.pointer))
        return std::nullopt;
    return historyTaps().end(event);
}

qsizetype PointerRouter::othersDown(qint64 pointer) const {
    return pointerPositions_.size() - (pointerPositions_.contains(pointer) ? 1 : 0);
}

void PointerRouter::route(series::PointerEvent& event, PagePointer* page) {
    // A pointer that went down on a comment view is the comment's until it lifts.
    if (claimed(PointerClaim::commentPointers) && editorView_.commentOwns(event.pointer)) {
        if (event.isEnd())
            editorView_.releaseCommentPointer(event.pointer);
        return;
    }
    switch (event.phase) {
    case series::PointerPhase::Down:
        down(event, page);
        break;
    case series::PointerPhase::Move:
        move(event, page);
        break;
    case series::PointerPhase::Up:
    case series::PointerPhase::Cancel:
        end(event, page);
        break;
    default:
        break;
    }
}

// --- judgements -----------------------------------------------------------------------------

bool PointerRouter::rejectPalm(const series::PointerEvent& event) const {
    if (!isTouch(event) || port_.tools.laserOn())
        return false;
    if (stylusPointer_)
        return true;
    if (NotesAppearance::instance().palmRejection == QLatin1String("strong") && stylusLiftTime_ &&
        timeOf(event) - *stylusLiftTime_ < kStrongPalmDelay)
        return true;
    return false;
}

// Pen-only input is the pen-only switch, or the palm rejection preference's "stylus"; that
// preference's "strong" is the palm window after the stylus lifts (above).
bool PointerRouter::stylusOnly() {
    const NotesAppearance& appearance = NotesAppearance::instance();
    return appearance.stylusOnly || appearance.palmRejection == QLatin1String("stylus");
}

void PointerRouter::setStylusOnly(bool value) {
    NotesAppearance& appearance = NotesAppearance::instance();
    appearance.stylusOnly = value;
    if (!value && appearance.palmRejection == QLatin1String("stylus"))
        appearance.palmRejection = QStringLiteral("standard");
}

bool PointerRouter::judgePalm(const series::PointerEvent& event) {
    ++judgements_.palmRejection;
    return rejectPalm(event);
}

bool PointerRouter::contactWrites() const {
    if (!contactPointer_ || panning() || !contact_)
        return false;
    InkContact* ink = contact_->ink();
    return (ink && ink->liveInk()) || contact_->writesWithoutInk();
}

void PointerRouter::cancelContact() {
    const std::shared_ptr<Contact> contact = std::exchange(contact_, nullptr);
    contactPointer_.reset();
    if (contact)
        contact->cancel();
}

void PointerRouter::takeBackContactEntry() {
    if (!contactPointer_ || panning())
        return;
    const bool lasso = port_.tools.selects() && !port_.selection.lassoPath().isEmpty();
    if (lasso)
        return;
    if (std::optional<EditorUndoEntry> entry = port_.history.takeNewest())
        port_.document.restoreInkHistory(*entry);
}

void PointerRouter::prioritizeWritingStylus(const series::PointerEvent& event) {
    ++judgements_.stylusPriority;
    if (event.phase != series::PointerPhase::Down || !event.isStylus())
        return;
    // Whether the stylus ends or takes back what another pointer was doing.
    const bool tookOver = (contactPointer_ && *contactPointer_ != event.pointer) || !touchPointers_.isEmpty();
    // A stylus stroke of another pointer is committed as if its pen were lifted.
    if (contactPointer_ && *contactPointer_ != event.pointer)
        finishInterruptedStylus();

    // Whatever the fingers were doing is taken back, with the undo lists as they were when
    // the first finger went down.
    if (!touchPointers_.isEmpty()) {
        if (contactPointer_ && touchPointers_.contains(*contactPointer_))
            takeBackContactEntry();
        cancelContact();
        pointerPositions_.clear();
        touchPointers_.clear();
        owners_.clear();
        view_.dropFingers();
        doubleTap_.forget();  // the anchor of the fingers' tap goes with them
        port_.history.restoreMark(EditorHistory::Mark::firstTouch);
        port_.history.clearMark(EditorHistory::Mark::firstTouch);
    }

    // The stylus is the only pointer that counts from now on.
    for (auto it = pointerPositions_.begin(); it != pointerPositions_.end();) {
        if (it.key() == event.pointer) {
            ++it;
        } else {
            owners_.remove(it.key());
            it = pointerPositions_.erase(it);
        }
    }
    touchPointers_.clear();
    if (claimed(PointerClaim::viewGestures))
        view_.stylusAlone();

    // This stylus is the one that writes. Only a contact it ended or took back changes
    // whether the editor writes (and lets a page go).
    stylusPointer_ = event.pointer;
    if (tookOver)
        port_.live.syncInkActivity(false);
}

void PointerRouter::finishInterruptedStylus() {
    const std::optional<series::PointerEvent>& last = lastContactEvent_;
    if (!contactPointer_ || !last || last->pointer != *contactPointer_ || !last->isStylus())
        return;
    const qint64 pointer = *contactPointer_;
    series::PointerEvent lift;
    lift.phase = series::PointerPhase::Up;
    lift.timestamp = last->timestamp;
    lift.pointer = pointer;
    lift.kind = last->kind;
    lift.pressure = last->pressure;
    lift.pressureMin = last->pressureMin;
    lift.pressureMax = last->pressureMax;
    lift.position = last->position;
    lift.windowPosition = last->windowPosition;
    lift.screenPosition = last->screenPosition;
    lift.device = nullptr;
    lift.buttons = Qt::NoButton;
    // An interrupted stroke is writing, never a scratch-out.
    gestureAllowed_ = false;
    pageUp(lift);
    pointerPositions_.remove(pointer);
    if (stylusPointer_ == pointer)
        stylusPointer_.reset();
}

void PointerRouter::endHeldContact() {
    finishInterruptedStylus();
    if (!contactPointer_)
        return;
    if (panning()) {
        // A pan keeps where it moved the view and scribbles nothing out.
        dropPan();
        releaseContact();
        port_.live.syncInkActivity(true);
        return;
    }
    port_.change([this] {
        port_.aids.dropAidTrace();
        cancelContact();
        takeBackContact();
    });
    port_.live.syncInkActivity(true);
    if (EditorHandwriting* queue = port_.handwriting.get())
        queue->resume();
}

void PointerRouter::forgetPointers() {
    pointerPositions_.clear();
    touchPointers_.clear();
    owners_.clear();
    view_.forgetPointers();
    controlPointers_.clear();
    // An aid keeps where it was moved to.
    if (aidContact_) {
        editorView_.finishCompass();
        aidContact_.reset();
        port_.aids.clearAidPointers();
        port_.aids.setMeasuringAid(false);
        port_.aids.persistWritingAids();
    }
    // A selection drag that loses its pointer keeps what it did.
    for (const std::shared_ptr<SelectionTransformContact>& contact : std::exchange(selectionContacts_, {}))
        contact->cancel();
}

void PointerRouter::resetTouchTracking() {
    for (const qint64 pointer : std::as_const(touchPointers_)) {
        pointerPositions_.remove(pointer);
        owners_.remove(pointer);
    }
    touchPointers_.clear();
    view_.resetTouchTracking();
}

// --- who owns a pointer ---------------------------------------------------------------------------

bool PointerRouter::editsText() const {
    return claimed(PointerClaim::editedText) && port_.textEdit.editedText() != nullptr;
}

bool PointerRouter::heldApart(qint64 pointer) const {
    return ownedByControl(pointer) || (aidContact_ && port_.aids.aidPointers().contains(pointer));
}

std::optional<PointerOwner> PointerRouter::ownerOf(qint64 pointer) const {
    const auto found = owners_.constFind(pointer);
    if (found == owners_.cend() || !pointerPositions_.contains(pointer))
        return std::nullopt;
    return *found;
}

void PointerRouter::decideOwner(const series::PointerEvent& event) {
    const qint64 pointer = event.pointer;
    owners_.remove(pointer);
    arena_.add(pointer, pageEntry_.get());
    arena_.add(pointer, viewEntry_.get());
    // A pinch under way takes every pointer that joins it: the page contact leaves it and
    // the view gestures claim it, whatever it is.
    if (pinching()) {
        arena_.resolve(pointer, pageEntry_.get(), series::GestureDisposition::Rejected);
        arena_.resolve(pointer, viewEntry_.get(), series::GestureDisposition::Accepted);
        arena_.close(pointer);
        return;
    }
    // The page contact claims the pointer when its down started a contact that holds it:
    // on the page (the pan contact is the view gestures') or on a neighbouring page.
    const bool held = contactPointer_ == pointer && !panning();
    if (held || port_.crossPage.neighbourPointer() == pointer)
        arena_.resolve(pointer, pageEntry_.get(), series::GestureDisposition::Accepted);
    else
        arena_.resolve(pointer, pageEntry_.get(), series::GestureDisposition::Rejected);
    // The view gestures take fingers and the pan contact's pointer; a pen or a mouse that
    // does not pan moves no view.
    const bool pans = contactPointer_ == pointer && panning();
    if (!isTouch(event) && !pans)
        arena_.resolve(pointer, viewEntry_.get(), series::GestureDisposition::Rejected);
    arena_.close(pointer);
}

bool PointerRouter::viewOwns(qint64 pointer) const {
    const std::optional<PointerOwner> owner = ownerOf(pointer);
    // A pointer that the page contact let go of while it is down falls to the view
    // gestures, as it did before any owner was kept: the arena has no way back for a
    // decided pointer, so the router keeps this decision.
    return owner == PointerOwner::viewGestures || (owner == PointerOwner::pageContact && contactPointer_ != pointer);
}

// --- the pan contact ---------------------------------------------------------------------------

void PointerRouter::beginPan(const series::PointerEvent& event, QPointF pagePoint) {
    contactPointer_ = event.pointer;
    view_.beginPan(event, std::make_shared<Ink>(QList<QPointF>{pagePoint}, port_.tools.penColor(), port_.tools.penWidth()),
                   port_.viewport.viewScale());
}

void PointerRouter::followPan(const series::PointerEvent& event) {
    view_.followPan(event, pointerPositions_.size() == 1);
}

void PointerRouter::endPan(const series::PointerEvent& event) {
    const std::optional<PanTrace> trace = view_.panTrace();
    if (!trace)
        return;
    const PanTrace& pan = *trace;
    // The trace may scribble strokes out, on a page the notebook still has.
    const NotePagePtr current = port_.document.page();
    const QList<NotePagePtr>& pages = port_.notebook->pages;
    const bool onNotebook = std::any_of(pages.begin(), pages.end(),
                                        [&](const NotePagePtr& each) { return each->id == current->id; });
    QList<qsizetype> targets;
    if (!event.isCancel() && !pan.pageChanged && gestureAllowed_ &&
        NotesAppearance::instance().scribbleErase && onNotebook)
        targets = editableScribbleTargets(*current, *pan.trace);
    if (!targets.isEmpty()) {
        view_.forgetPan();
        port_.checkpoint();
        port_.change([&] {
            for (qsizetype i = targets.size() - 1; i >= 0; --i) {
                const qsizetype at = targets[i];
                if (const std::shared_ptr<InkHistory>& record = port_.history.inkRecord())
                    record->record(at, {current->ink[at]}, {});
                current->ink.removeAt(at);
            }
            if (ObservableTransform* view = editorView_.gestures.viewTransform())
                view->setValue(pan.matrix);
        });
        port_.persist();
    }
    view_.dropPan();
    releaseContact();
    port_.live.syncInkActivity(false);
}

// --- the selection's controls -------------------------------------------------------------------

bool PointerRouter::startSelectionControl(const series::PointerEvent& event, bool palm) {
    // Only a selection that shows its frame has controls to take the pointer.
    if (!port_.tools.editing() || port_.tools.laserOn() || contactPointer_ || palm || !port_.selection.controlsShown())
        return false;
    // The page point under the event, from its window position.
    const std::optional<QPointF> at = editorView_.windowPagePoint(event.windowPosition);
    if (!at)
        return false;
    const QPointF point = *at;
    const std::optional<SelectionControl> control = port_.selection.controlAt(point, port_.viewport.viewScale());
    if (!control)
        return false;
    std::shared_ptr<SelectionTransformContact> contact =
        contacts_.selectionControl(*control, event.pointer);
    claimForControl(event.pointer);
    selectionContacts_.insert(event.pointer, contact);
    contact->begin(ContactStart{.point = point, .page = port_.document.page()});
    return true;
}

void PointerRouter::moveSelectionControl(const series::PointerEvent& event) {
    const std::shared_ptr<SelectionTransformContact> contact = selectionContacts_.value(event.pointer);
    if (!contact)
        return;
    if (const std::optional<QPointF> point = editorView_.windowPagePoint(event.windowPosition))
        contact->move(PointerSample::of(event, *point));
}

void PointerRouter::endSelectionControl(const series::PointerEvent& event) {
    const std::shared_ptr<SelectionTransformContact> contact = selectionContacts_.take(event.pointer);
    if (!contact)
        return;
    if (event.isUp())
        contact->up(PointerSample::of(event, {}));
    else
        contact->cancel();
}

// --- drafting aids --------------------------------------------------------------------------

bool PointerRouter::startAidContact(const series::PointerEvent& event) {
    if (!port_.tools.editing())
        return false;
    // Without an aid contact under way, only an aid on the page takes a pointer.
    if (!aidContact_ && port_.document.page()->draftingAids.isEmpty())
        return false;
    if (!editorView_.pageLaidOut())
        return false;
    const std::optional<QPointF> at = editorView_.canvasPagePoint(event.position);
    if (!at)
        return false;
    const QPointF point = *at;
    if (aidContact_) {
        if (!aidContact_->down(event, point))
            return false;
        for (const qint64 held : aidContact_->pointers())
            port_.aids.holdAidPointer(held);
        port_.aids.setMeasuringAid(aidContact_->measuring());
        return true;
    }
    const NotePagePtr page = port_.document.page();
    if (port_.chromeState.audioReview() || port_.tools.laserOn() || port_.document.busy() ||
        !page->canWrite() || contactPointer_ || stylusPointer_ || !touchPointers_.isEmpty())
        return false;
    // The compass's draw handle turns the compass with any pointer and tool.
    if (const std::optional<qint64> handle = DraftingAidLayer::handleAt(port_.aids.aidStack(), point,
                                                                         port_.aids.aidScreenScale())) {
        aidContact_ = std::make_unique<AidContact>(editorView_.aidContactView(), *handle, port_.tools.pans());
        aidContact_->grip(event, point);
        port_.aids.holdAidPointer(event.pointer);
        becomeLastActive();
        port_.change({});
        return true;
    }
    const std::optional<qint64> hit = AidContact::aidAt(port_.aids, point);
    if (!hit)
        return false;
    const DraftingAid* hitAid = nullptr;
    for (const DraftingAid& aid : std::as_const(page->draftingAids))
        if (aid.id == *hit && !hitAid)
            hitAid = &aid;
    // A touch or a writing tool on a protractor's arc measures an angle.
    if (!port_.tools.pans() && hitAid && AidContact::measuresAt(port_.aids, *hitAid, point) &&
        (isTouch(event) || ContactFactory::writesInk(port_.tools.tool()))) {
        aidContact_ = std::make_unique<AidContact>(editorView_.aidContactView(), *hit, false);
        aidContact_->measure(event, point);
        port_.aids.setMeasuringAid(true);
        becomeLastActive();
        port_.change({});
        return true;
    }
    // A pen over an aid draws (and may follow its edge); only fingers and the hand hold it.
    if (!isTouch(event) && !port_.tools.pans())
        return false;
    aidContact_ = std::make_unique<AidContact>(editorView_.aidContactView(), *hit, port_.tools.pans());
    aidContact_->down(event, point);
    port_.aids.holdAidPointer(event.pointer);
    becomeLastActive();
    port_.change({});
    return true;
}

bool PointerRouter::followAidContact(const series::PointerEvent& event) {
    if (!aidContact_ || !aidContact_->holds(event.pointer))
        return false;
    if (event.phase == series::PointerPhase::Move) {
        if (const std::optional<QPointF> point = editorView_.canvasPagePoint(event.position))
            aidContact_->move(event, *point);
        return true;
    }
    aidContact_->end(event);
    port_.aids.releaseAidPointer(event.pointer);
    port_.aids.setMeasuringAid(aidContact_->measuring());
    if (aidContact_->empty())
        aidContact_.reset();
    port_.change({});
    return true;
}

// --- the page's contact ------------------------------------------------------------------------

namespace {

// The sample of the page part of an event, at its position in the page box.
PointerSample pageSample(const series::PointerEvent& event) { return PointerSample::of(event, event.position); }

// The sample at another page point.
PointerSample sampleAt(const PointerSample& sample, QPointF point) {
    PointerSample located = sample;
    located.point = point;
    return located;
}

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

void PointerRouter::pageDown(series::PointerEvent& event, double laidOutWidth, bool palm) {
    contactDown(pageSample(event), event, laidOutWidth, palm);
}

void PointerRouter::pageMove(series::PointerEvent& event, double laidOutWidth) {
    contactMove(pageSample(event), event, laidOutWidth);
}

void PointerRouter::pageUp(series::PointerEvent& event) { contactUp(pageSample(event), event); }

InkContact* PointerRouter::inkContact() const { return contact_ ? contact_->ink() : nullptr; }

const InkPtr& PointerRouter::liveInk() const {
    static const InkPtr none;
    const InkContact* ink = inkContact();
    return ink ? ink->liveInk() : none;
}

QPointF pagePointOf(QPointF local, double laidOutWidth, QSizeF pageSize) {
    const double scale = laidOutWidth > 0 ? pageSize.width() / laidOutWidth : 1.0;
    return QPointF(std::clamp(local.x() * scale, 0.0, pageSize.width()),
                   std::clamp(local.y() * scale, 0.0, pageSize.height()));
}

QPointF PointerRouter::pagePointAt(QPointF local, double laidOutWidth) const {
    const NotePagePtr current = port_.document.page();
    return pagePointOf(local, laidOutWidth, QSizeF(current->width, current->height));
}

std::optional<QSizeF> PointerRouter::shownPageSize() const {
    const int current = port_.document.index();
    const bool built = canvas_ && !canvas_->input().pages.isEmpty();
    const int index = built ? canvas_->input().index : current;
    const QList<NotePagePtr>& pages = built ? canvas_->input().pages : port_.notebook->pages;
    if (index != current || index < 0 || index >= pages.size())
        return std::nullopt;
    return QSizeF(pages[index]->width, pages[index]->height);
}

void PointerRouter::dropLiveInk() {
    if (InkContact* ink = inkContact())
        ink->dropLiveInk();
}

void PointerRouter::contactDown(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth,
                                bool palm) {
    const PageContactPort& port = port_;
    EditorTools& tools = port.tools;
    EditorHistory& history = port.history;
    const PenTime time = sample.time;
    // Reading mode.
    if (!tools.editing())
        return;
    NotePagePtr current = port.document.page();

    // A tool that acts the moment it touches the page (the fill tool) does nothing else.
    if (ContactFactory::actsImmediately(tools.tool())) {
        const QPointF p = pagePointAt(sample.point, laidOutWidth);
        (void)contacts_.make(tools.tool(), ContactStart{.point = p, .page = current, .sample = sampleAt(sample, p)});
        return;
    }

    // Audio review: a touch or the stylus tip plays what was recorded there.
    if (claimed(PointerClaim::chrome) && port.chromeState.audioReview() &&
        (sample.kind == series::PointerKind::Touch || sample.kind == series::PointerKind::Stylus)) {
        const QPointF p = pagePointAt(sample.point, laidOutWidth);
        EditorRecording* session = port.recording.get();
        if (!session)
            return;
        const QList<QPointF> probe{p - QPointF(3, 0), p + QPointF(3, 0)};
        for (qsizetype i = current->ink.size() - 1; i >= 0; --i) {
            const InkPtr& ink = current->ink[i];
            if (current->isVisible(*ink) && ink->audioId() && lassoTouchesInk(probe, ink)) {
                session->playInk(*ink);
                return;
            }
        }
        for (qsizetype i = current->texts.size() - 1; i >= 0; --i) {
            const NoteText& object = *current->texts[i];
            if (current->isVisible(object) && object.audioId &&
                QRectF(object.x, object.y, object.width, object.height).contains(p)) {
                session->playReference(*object.audioId, object.audioMs.value_or(0));
                return;
            }
        }
        return;
    }

    // A palm (as judged once for this event) writes nothing; the writing zoom window holds
    // its own contact.
    if (palm)
        return;
    if (claimed(PointerClaim::zoomPanePointer) && port.zoomPanePointer())
        return;

    const bool touch = sample.kind == series::PointerKind::Touch;
    const qsizetype others = othersDown(sample.pointer);
    const bool pinch = pinching();

    // A first finger marks the undo lists for a two-finger tap.
    if (touch && others == 0 && !contactPointer_)
        history.setMark(EditorHistory::Mark::firstTouch);

    // The contact's event and whether it may be a scribble gesture.
    noteContactEvent(event);
    setGestureAllowed(writingIntent_.canGesture(time));

    // Pen-only input, as this pointer-down reads it.
    const bool penOnly = stylusOnly();

    // Text editing ends for a shape's text (unless the hand tool holds it), and for any text
    // under a finger while only the stylus writes.
    EditorTextEditing& textEdit = port.textEdit;
    if (editsText() && ((textEdit.editedText()->isShape() && !tools.pans()) || (penOnly && touch)))
        port.change([&port] { port.finishText(); });

    // No contact while busy, under several fingers or during a pinch.
    if (port.document.busy() || others > 1 || pinch)
        return;

    const QPointF p = contacts_.aidPoint(*current, pagePointAt(sample.point, laidOutWidth));

    // What lies under the pointer may make the contact that this pointer-down starts a tap on
    // it (the factory looks before any record opens).
    ContactFactory::Under under;
    if (!contactPointer_)
        under = contacts_.under(*current, sampleAt(sample, p));

    // The hand tool over the selection drags it: the tool becomes the select tool.
    EditorSelection& selection = port.selection;
    if (claimed(PointerClaim::selection) && tools.pans() && selection.hasItems() && selection.selectionRect() &&
        selection.selectionRect()->contains(p))
        tools.setTool(Tool::select);

    // What the chosen tool's pointer-down does, decided here once; a tool without a plan
    // (the hand: the fill has acted above) only moves the view.
    const Tool tool = tools.tool();
    const std::optional<ContactFactory::Plan> plan = contacts_.plan(tool);

    // Pan: the hand tool, or a finger while only the stylus writes.
    if (!plan || (penOnly && touch)) {
        if (!editsText() && !contactPointer_) {
            port.document.holdContactPage();
            beginPan(event, p);
            setContact(contacts_.wrap(std::move(under), nullptr));
        }
        return;
    }

    // Any other tool starts a contact that writes, erases, lassoes or drags.
    if (port.document.busy() || others > 1 || pinch || contactPointer_ || (penOnly && !sample.isStylus()))
        return;
    // Only a visible, unlocked layer takes a contact.
    if (!current->canWrite()) {
        port.notice(QStringLiteral("表示中でロックされていないレイヤーを選んでください。"));
        return;
    }
    // A cross-page contact left open by an earlier pointer is closed.
    CrossPageContact& crossPage = port.crossPage;
    if (crossPage.crossPagePointer() && !crossPage.crossRouting())
        port.crossPage.finish();
    current = port.document.page();
    // The page visit, for the recording's page marks.
    if (EditorRecording* session = port.recording.get())
        session->visitPage(current->id);
    // The unclamped point may start an aid trace; a trace left by an earlier contact ends.
    const double scale = laidOutWidth > 0 ? current->width / laidOutWidth : 1.0;
    contacts_.beginAidTrace(*current, sample.point * scale);
    // The page point where the chosen tool's contact starts.
    const QPointF pointed = pagePointAt(sample.point, laidOutWidth);
    const QPointF start = contacts_.startPoint(tool, contacts_.aidPoint(*current, pointed));
    // The cross-page contact's last position, the time and the first pressure.
    if (!crossPage.crossRouting())
        crossPage.setCrossPageLastPosition(sample.screenPosition);
    // The tap anchor, for the dot a double tap leaves. A stroke's dot is taken back only by
    // a double tap that zooms, and a tap may start one only when the pen has rested or within
    // the tap sequence of a tap that could (as the writing intent judges this pointer-down
    // next); a pen-down soon after a stroke anchors nothing (the next stroke's lift comes
    // before any double tap could zoom).
    const bool tapMayZoom = !plan->stroke || writingIntent_.zoomsAfterTap(time);
    if (plan->inkRecord && tapMayZoom && !doubleTap_.tapAnchor()) {
        history.setMark(EditorHistory::Mark::tap);
        doubleTap_.anchorInk(current->id, int(history.undoEntries().size()));
    }
    // Text boxes and sticky notes open at the pointer-down.
    if (plan->endsAtDown) {
        (void)contacts_.make(tool, ContactStart{.point = start, .page = current, .sample = sampleAt(sample, start)});
        return;
    }
    // Handwriting conversion waits for the pen.
    if (EditorHandwriting* queue = port.handwriting.get())
        queue->pause();
    // The contact begins.
    port.document.holdContactPage();
    holdContact(sample.pointer, start);
    const PointerSample first = sampleAt(sample, start);
    // The undo record; a cancel gives both lists back as they are now.
    history.setMark(EditorHistory::Mark::contact);
    if (plan->inkRecord)
        port.document.checkpointInk();
    // The contact of the chosen tool, made with its first sample (inside the tap it may be).
    contactChange([&] {
        setContact(contacts_.wrap(std::move(under),
                                  contacts_.make(tool, ContactStart{.point = start,
                                                                    .page = current,
                                                                    .sample = first,
                                                                    .underPointer = pointed,
                                                                    .pageShown = shownPageSize().has_value()})));
    });
}

bool PointerRouter::leavesStartPage(InkContact* ink, const PointerSample& sample, double laidOutWidth) {
    if (!ink)
        return true;
    if (ink->staysInStartPage(sample, laidOutWidth))
        return false;
    // The routing goes on from the last sample it did not see.
    if (const std::optional<QPointF> inside = ink->takeInsidePosition())
        port_.crossPage.setCrossPageLastPosition(*inside);
    return true;
}

void PointerRouter::contactMove(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth) {
    const PageContactPort& port = port_;
    // The ink contact this pointer writes with, if any. A held shape ignores further moves.
    InkContact* const ink = contactPointer_ == sample.pointer ? inkContact() : nullptr;
    if (ink && ink->liveInk() && ink->shapeHeld())
        return;
    // Contacts that reach another page: the routing looks at a sample once it leaves the page
    // box its ink contact started in.
    if (leavesStartPage(ink, sample, laidOutWidth) && port.crossPage.routeAcrossPages(event))
        return;
    // Only the contact's pointer goes on.
    if (port.aids.aidPointers().contains(sample.pointer) || contactPointer_ != sample.pointer)
        return;
    noteContactEvent(event);

    // A pan contact moves the view and traces its path for a scribble erase; a contact that
    // holds the pan (a tap it may be) follows its pointer too.
    if (panning()) {
        followPan(event);
        if (contact_)
            contact_->move(sample);
        return;
    }

    // Every other contact. An ink contact's stroke may follow a drafting aid.
    QPointF p = pagePointAt(sample.point, laidOutWidth);
    if (InkContact* ink = inkContact())
        p = ink->strokePoint(p);
    contactMoved(p, port.viewport.viewScale());
    // A live stroke or a lasso repaints the live layer only; anything else rebuilds.
    const std::shared_ptr<Contact> contact = contact_;
    if (!contact)
        return;
    const PointerSample located = sampleAt(sample, p);
    if (contact->movesLive()) {
        contact->move(located);
        // The ink contact repaints its live tail itself, and only for a sample it kept; the
        // writing flag it raised at its pointer-down holds until its lift.
        if (!contact->ink()) {
            port.live.syncInkActivity(false);
            port.liveRepaint.bump();
        }
    } else {
        port.change([&] { contact->move(located); });
    }
}

void PointerRouter::contactUp(const PointerSample& sample, series::PointerEvent& event) {
    const PageContactPort& port = port_;
    // A contact whose lift ends it on its own (a pen tap on a sticky note opens the note):
    // its pointer is let go, and it takes back what it started.
    if (contact_ && contactPointer_ == sample.pointer && contact_->liftsAlone(sample)) {
        const std::shared_ptr<Contact> contact = contact_;
        releaseContact();
        contact->up(sample);
        return;
    }

    // A cross-page contact whose pointer lifts off the page.
    CrossPageContact& crossPage = port.crossPage;
    if (crossPage.crossPagePointer() == sample.pointer && !contactPointer_ && !crossPage.crossRouting()) {
        port.crossPage.finish();
        port.saves.persist({.defer = true});
        return;
    }

    // Only the contact's own pointer ends it.
    if (port.aids.aidPointers().contains(sample.pointer) || contactPointer_ != sample.pointer)
        return;

    // The shape hold ends.
    if (InkContact* ink = inkContact())
        ink->stopHold();

    // Pan: the trace may scribble strokes out.
    if (panning()) {
        endPan(event);
        return;
    }

    // A cancelled stroke: a stylus stroke that travelled stays, anything else goes.
    if (event.isCancel() && liveInk()) {
        const series::PointerEvent& source =
            lastContactEvent_ && lastContactEvent_->pointer == event.pointer ? *lastContactEvent_ : event;
        const QList<QPointF> rawPoints = inkContact() ? inkContact()->rawPoints() : QList<QPointF>();
        const QPointF first = rawPoints.isEmpty() ? QPointF() : rawPoints.first();
        const double pageScale = port.viewport.pageScale();
        const bool travelled = rawPoints.size() > 1 && std::any_of(rawPoints.cbegin(), rawPoints.cend(), [&](QPointF p) {
                                   return distance(p, first) * pageScale > 1;
                               });
        if (source.isStylus() && travelled) {
            setGestureAllowed(false);
            series::PointerEvent lifted = event;
            lifted.phase = series::PointerPhase::Up;
            lifted.kind = source.kind;
            lifted.pressure = source.pressure;
            lifted.pressureMin = source.pressureMin;
            lifted.pressureMax = source.pressureMax;
            pageUp(lifted);
            return;
        }
        port.change([&] {
            port.aids.dropAidTrace();
            takeBackContact();
            cancelContact();
        });
        port.live.syncInkActivity(true);
        if (EditorHandwriting* queue = port.handwriting.get())
            queue->resume();
        return;
    }

    // The contact ends: its stroke is committed, or its lasso selects.
    port.history.clearMark(EditorHistory::Mark::contact);
    const std::shared_ptr<Contact> contact = contact_;
    const bool saves = !contact || contact->savesOnUp();
    contactChange([&] { commitContact(sample); });
    port.aids.dropAidTrace();
    port.document.finishInkCheckpoint(false);
    if (EditorHandwriting* queue = port.handwriting.get())
        queue->resume();
    if (saves)
        port.saves.persist({.defer = true});
    if (contact)
        contact->ended(sample);
}

void PointerRouter::takeBackContact() {
    // What the contact recorded is taken back; unless it went on across pages (whose
    // pieces the cross-page close files), both lists are as they were at its pointer-down.
    const bool crossed = port_.crossPage.open();
    port_.document.finishInkCheckpoint(true);
    if (!crossed)
        port_.history.restoreMark(EditorHistory::Mark::contact);
    port_.history.clearMark(EditorHistory::Mark::contact);
}

void PointerRouter::commitContact(const PointerSample& sample) {
    const PageContactPort& port = port_;
    EditorDocument& document = port.document;
    // The page the contact started on, by its id: another pane of the same notebook may
    // have moved it meanwhile (the editor stays with it), or deleted it (what the contact
    // wrote goes with it).
    const NotePagePtr current = port.document.page();
    if (const int found = document.pageIndexOf(current->id); found >= 0) {
        document.setIndex(found);
    } else {
        port.aids.dropAidTrace();
        dropLiveInk();
        releaseContact();
        port.document.finishInkCheckpoint(true);
        port.saves.unmarkDirty(current->id);
        port.selection.clear();
        document.setIndex(std::clamp(document.index(), 0, int(port.notebook->pages.size()) - 1));
        return;
    }
    // The contact's tool commits what it did; then the contact is over.
    const std::shared_ptr<Contact> contact = contact_;
    if (contact)
        contact->up(sample);
    dropLiveInk();
    releaseContact();
}

// --- down -----------------------------------------------------------------------------------

void PointerRouter::down(series::PointerEvent& event, PagePointer* page) {
    // A running fling stops; a first finger may fling when it lifts, and any other pointer
    // ends what the view gestures tracked for a fling.
    if (claimed(PointerClaim::viewport))
        port_.viewport.stopScroll();
    if (isTouch(event) || claimed(PointerClaim::viewGestures)) {
        view_.forgetFling();
        view_.pointerDown(event, pointerPositions_.isEmpty());
    }

    // A pointer that a page control holds goes nowhere else.
    if (ownedByControl(event.pointer))
        return;
    // The one palm judgement of this pointer-down: a palm goes nowhere. (Only a touch can
    // be a palm, and a stylus taking over below changes nothing for a touch.)
    const bool palm = judgePalm(event);
    // A pointer on the selection's frame or one of its handles belongs to them.
    if (claimed(PointerClaim::selection) && startSelectionControl(event, palm))
        return;
    // A pointer on a drafting aid (or joining the fingers that hold one) belongs to it.
    if (startAidContact(event))
        return;
    // In audio review a touch on the page plays what was recorded there and goes no further.
    if (claimed(PointerClaim::chrome) && port_.tools.editing() && port_.chromeState.audioReview()) {
        if (page)
            pageDown(page->event, page->laidOutWidth);
        return;
    }

    // The stylus judgement of this pointer: a stylus takes over from the fingers.
    prioritizeWritingStylus(event);
    if (page)
        pageDown(page->event, page->laidOutWidth, palm);
    else if (!palm)
        port_.crossPage.beginVisiblePageContact(event);  // a pen on a neighbouring page
    if (palm)
        return;

    // Finger taps are counted; with the laser on only fingers go on.
    if (port_.tools.editing())
        tapDown(event);
    if (port_.tools.laserOn() && !isTouch(event))
        return;

    // Pull to add a page: a finger that may only move the view, on the last page.
    const bool lastPage = port_.document.index() == int(port_.notebook->pages.size()) - 1;
    if (port_.tools.editing() && !port_.tools.laserOn() && isTouch(event) && !editsText() && lastPage &&
        !(claimed(PointerClaim::selection) && port_.selection.selectionRect()) &&
        (stylusOnly() || port_.tools.pans()))
        view_.beginPull(event);

    // A double tap may zoom when the pen has rested long enough.
    writingIntent_.tapStarted(timeOf(event));

    // This editor takes the input; the zoom indicator and zoom animation stop.
    becomeLastActive();
    if (claimed(PointerClaim::viewport)) {
        port_.viewport.hideZoom();
        port_.viewport.stopZoom();
    }

    // The pointer is accepted.
    pointerPositions_.insert(event.pointer, event.position);
    if (isTouch(event))
        touchPointers_.insert(event.pointer);
    // Its owner is decided once, here.
    decideOwner(event);

    // Three fingers and two pointers hand every pointer to the view gestures: an arena
    // decides a pointer once, at its own down, and has no way to take a decided pointer
    // from its owner, so the router keeps this decision (and takes back what the page
    // contact did).
    if (touchPointers_.size() == 3) {
        // Three fingers: a swipe may follow; no contact goes on.
        QPointF centroid;
        for (const QPointF& position : std::as_const(pointerPositions_))
            centroid += position / double(pointerPositions_.size());
        view_.beginSwipe(centroid);
        for (const qint64 pointer : pointerPositions_.keys())
            owners_.insert(pointer, PointerOwner::viewGestures);
        cancelContact();
        dropPan();
        port_.live.syncInkActivity(true);
    } else if (pointerPositions_.size() == 2) {
        // Two pointers pinch; what the first one wrote is taken back.
        for (const qint64 pointer : pointerPositions_.keys())
            owners_.insert(pointer, PointerOwner::viewGestures);
        editorView_.forgetCoverPointer();
        takeBackContactEntry();
        port_.history.restoreMark(EditorHistory::Mark::firstTouch);
        port_.change([this] {
            cancelContact();
            dropPan();
            // A selection whose control holds a pointer stays (its drag waits meanwhile).
            if (port_.selection.selectionPointers().isEmpty())
                port_.selection.clear();
        });
        const QList<QPointF> positions = pointerPositions_.values();
        view_.beginPinch(positions[0], positions[1]);
    }
}

// --- move -----------------------------------------------------------------------------------

void PointerRouter::move(series::PointerEvent& event, PagePointer* page) {
    if (followAidContact(event))
        return;
    // The contact on the page follows its pointer.
    if (page)
        pageMove(page->event, page->laidOutWidth);
    else if (port_.crossPage.neighbourPointer() == event.pointer)
        port_.crossPage.moveVisiblePageContact(event);

    // Pointers that page controls hold and palms that were never accepted are left alone.
    if (ownedByControl(event.pointer)) {
        moveSelectionControl(event);
        return;
    }
    if (judgePalm(event) && !pointerPositions_.contains(event.pointer))
        return;

    // Finger taps follow the pointer; with the laser on only fingers go on.
    if (port_.tools.editing())
        tapMove(event);
    if (port_.tools.laserOn() && !isTouch(event))
        return;

    // The pull indicator follows a steep upward drag on the last page.
    if (claimed(PointerClaim::viewGestures) && view_.pullStart() && isTouch(event) && pointerPositions_.size() == 1 &&
        !port_.textEdit.editedText() && port_.tools.editing() &&
        port_.document.index() == int(port_.notebook->pages.size()) - 1 && !port_.selection.selectionRect())
        view_.followPull(event);

    // Only accepted pointers move; three fingers wait for their lift.
    const auto found = pointerPositions_.find(event.pointer);
    if (found == pointerPositions_.end())
        return;
    *found = event.position;
    if ((claimed(PointerClaim::viewGestures) && view_.swiping()) || !viewOwns(event.pointer))
        return;

    // One finger moves the view when it may not write.
    if (pointerPositions_.size() == 1 && !contactPointer_ && !port_.textEdit.editedText() && isTouch(event) &&
        (stylusOnly() || port_.tools.pans() || !port_.tools.editing() || (port_.tools.laserOn() && stylusPointer_))) {
        view_.moveView(event);
        return;
    }

    // Two pointers pinch about their midpoint.
    if (pointerPositions_.size() == 2 && pinching()) {
        const QList<QPointF> positions = pointerPositions_.values();
        view_.pinchTo(positions[0], positions[1]);
    }
}

// --- up and cancel ----------------------------------------------------------------------------

void PointerRouter::end(series::PointerEvent& event, PagePointer* page) {
    if (followAidContact(event))
        return;
    // The contact on the page ends with its pointer.
    if (page)
        pageUp(page->event);
    else if (port_.crossPage.neighbourPointer() == event.pointer)
        port_.crossPage.endVisiblePageContact(event);

    // A pointer that a page control held is released and goes no further.
    if (controlPointers_.remove(event.pointer)) {
        endSelectionControl(event);
        port_.liveRepaint.bump();
        return;
    }

    // The stylus's lift starts the palm window.
    if (stylusPointer_ == event.pointer) {
        stylusPointer_.reset();
        stylusLiftTime_ = timeOf(event);
    }

    // A palm that was never accepted ends unseen. A finger the stylus pushed aside may
    // still be part of the tap gesture: it leaves the recogniser, which would otherwise
    // wait for it forever and refuse every later tap.
    if (judgePalm(event) && !pointerPositions_.contains(event.pointer)) {
        (void)tapEnd(event);
        return;
    }

    // Finger taps count outside reading mode only; the recogniser still lets go of
    // fingers that went down before reading mode began.
    std::optional<HistoryTap> tap = tapEnd(event);
    if (!port_.tools.editing())
        tap.reset();
    if (port_.tools.laserOn() && !isTouch(event))
        return;

    // The pull gesture ends; a full pull adds a page once the last pointer lifts.
    const bool gestures = claimed(PointerClaim::viewGestures);
    const bool add = gestures && view_.endPull(event.isUp() && pointerPositions_.size() == 1);

    // Three fingers swiped upward duplicate the page.
    if (gestures && port_.tools.editing() && view_.swiping() && touchPointers_.size() == 3 && event.isUp()) {
        QPointF mean;
        for (const QPointF& position : std::as_const(pointerPositions_))
            mean += position / double(pointerPositions_.size());
        view_.endSwipe(mean);
    }

    // The pointer is no longer accepted.
    touchPointers_.remove(event.pointer);
    pointerPositions_.remove(event.pointer);
    owners_.remove(event.pointer);

    // The last pointer settles or flings the view. A lift while the view gestures hold
    // nothing moved no view: it only keeps the view within the strip, which the viewport
    // claims while it may be needed.
    if (pointerPositions_.isEmpty()) {
        port_.history.clearMark(EditorHistory::Mark::firstTouch);
        if (gestures || claimed(PointerClaim::viewport))
            view_.lastPointerEnded(event, add);
    }

    // A finger tap undoes or redoes one step.
    if (tap && !port_.document.busy()) {
        if (*tap == HistoryTap::undo)
            editorView_.undo();
        else
            editorView_.redo();
    }
}

// --- the editor around its pointers -----------------------------------------------------------

bool PointerRouter::editorWrites() const {
    return port_.crossPage.crossPagePointer().has_value() || contactWrites() ||
           (claimed(PointerClaim::zoomPanePointer) && editorView_.zoomPaneWrites()) || port_.aids.compassInk() ||
           !port_.aids.aidPointers().isEmpty();
}

void PointerRouter::becomeLastActive() {
    if (!lastActive_)
        editorView_.becomeLastActive();
}

void PointerRouter::watchEditorPointers(QWidget& editor) {
    editor_ = &editor;
    // Every pointer going down on the editor, the canvas's after its own handlers.
    editorListener_ = series::PointerArea::attach(&editor)->addListener(
        series::PointerPhase::Down, series::ListenerPhase::Bubble,
        [this](series::PointerEvent& event) { editorPointerDown(event.pointer, event.windowPosition); });
    // Presses on the chrome's own buttons, which take them before any listener.
    pressWatch_ = QObject::connect(
        series::GlobalPointerWatch::instance(), &series::GlobalPointerWatch::pressed, &editor,
        [this, &editor](const series::PointerPress& press) {
            QWidget* target = press.widget;
            if (!target || !editor.isAncestorOf(target))
                return;
            // Presses that reach an area on the way up come through the listener.
            for (QWidget* w = target; w && w != &editor; w = w->parentWidget())
                if (series::PointerArea::of(w))
                    return;
            editorPointerDown(std::nullopt, editor.window()->mapFromGlobal(press.screenPosition));
        });
}

void PointerRouter::editorPointerDown(std::optional<qint64> pointer, QPointF windowPosition) {
    // The zoom capsule goes at once (the viewport claims while it shows).
    if (claimed(PointerClaim::viewport))
        port_.viewport.hideZoom();
    // Whether this pointer belongs to another gesture of the editor. Only the owners that
    // claim are asked: a press with nothing open asks none of them.
    const bool owned = pointer && (heldApart(*pointer) || (claimed(PointerClaim::commentPointers) &&
                                                           editorView_.commentOwns(*pointer)));
    if (owned || claimed(PointerClaim::chrome) || claimed(PointerClaim::selection))
        editorView_.claimedPointerDown(pointer, windowPosition, owned);
    // One more pointer-down; the manual-save badge goes.
    port_.saves.pointerWentDown();
}

// --- a contact's pen-down and pen-up ---------------------------------------------------------
// Inside the event the canvas's live stroke alone (its committed layers follow once before
// the next frame); what the contact sets off beyond its strokes (the
// canvas's other nodes, the controls that follow a contact, the viewport, the chrome's
// contact part, the writing signal) in one pass after the event. No rebuild and no repaint
// of the whole editor (the canvas marks what changed on it).

PointerRouter::ContactReach PointerRouter::contactReach() const {
    const EditorTextEditing& textEdit = port_.textEdit;
    return ContactReach{.index = port_.document.index(),
                        .pages = port_.notebook->pages.size(),
                        .editing = port_.tools.editing(),
                        .busy = port_.document.busy(),
                        .tool = port_.tools.tool(),
                        .laserOn = port_.tools.laserOn(),
                        .editedText = textEdit.editedText().get(),
                        .textEditing = textEdit.textEditing()};
}

void PointerRouter::contactChange(const std::function<void()>& change) {
    const ContactReach before = contactReach();
    // An ink contact's pen-down and pen-up change the strokes and nothing else.
    const auto inkOrNone = [this] { return !contact_ || inkContact(); };
    const bool inkBefore = inkOrNone();
    const bool anyBefore = contact_ != nullptr;
    if (change)
        change();
    if (contactReach() != before) {
        port_.change({});
        return;
    }
    const bool strokesOnly = inkBefore && inkOrNone() && (anyBefore || contact_);
    // The strokes alone: the pages and the stroke the contact writes.
    if (canvas_) {
        PageCanvasContact strokes;
        strokes.pages = port_.notebook->pages;
        strokes.liveInk = liveInk();
        contactCanvasBuilt_ = !canvas_->buildContact(strokes);
        if (contactCanvasBuilt_)
            editorView_.buildCanvas();
    }
    postContactPass(strokesOnly);
}

QEvent::Type PointerRouter::contactPassEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PointerRouter::postContactPass(bool strokesOnly) {
    contactPassStrokesOnly_ = contactPassPending_ ? contactPassStrokesOnly_ && strokesOnly : strokesOnly;
    contactPassPending_ = true;
    if (contactPassPosted_ || !editorView_.passTarget)
        return;
    // Posted to the editor itself: the pass goes with it when the editor is deleted first.
    // High priority: before the update request that paints the stroke.
    contactPassPosted_ = true;
    QCoreApplication::postEvent(editorView_.passTarget, new QEvent(contactPassEvent()),
                                Qt::HighEventPriority);
}

std::optional<bool> PointerRouter::takeContactPass() {
    contactPassPosted_ = false;
    if (!std::exchange(contactPassPending_, false))
        return std::nullopt;
    return contactPassStrokesOnly_;
}

}  // namespace notes
