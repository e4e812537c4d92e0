#pragma once

// The owner of the pointers on an editor's canvas.
//
// The canvas hands every pointer event here once (route), with the part of it that landed
// on the current page. The router judges the event once: whether a stylus takes over from
// the fingers and whether a touch is a palm. Then it makes the page part's sample once and
// runs the contact on the page itself: the pointer-down's preparation, the contact that
// ContactFactory makes for the chosen tool, the moves of its own pointer and the lift that
// commits it. It hands what fingers do to the view (pan, pinch, fling, the three-finger
// swipe, the pull that adds a page, whether a double tap zooms) to its view gestures, and
// keeps the finger taps that undo and redo. It reaches the editor only through what it is
// given: the PageContactPort for the contact on the page and the contacts it makes, and the
// PointerRouterView for the view, the canvas's page points, the drafting aids' contact and
// the editor's own steps around a pointer.
//
// Who owns an accepted pointer, the page contact or the view gestures, is decided at its
// pointer-down in a gesture arena of the router's own (apart from the pointer stream's,
// where the canvas's tap, double-tap and long-press recognisers compete for the same
// pointer): both join, the page contact claims a pointer it took, the view gestures leave
// a pen they do not pan with and claim a pointer that joins a pinch, and a lone member wins
// at once. The view gestures then follow only the moves of their own pointers. A second
// pointer (a pinch) or a third finger (a swipe) hands every pointer down to the view
// gestures and takes back what the page contact did: an arena decides a pointer once and
// cannot take it from its owner, and the page contact must start at a finger's own down
// (a finger writes at once), so that decision stays the router's.
//
// What else may take a pointer at its down, or be changed by one (a comment view's
// pointers, a shown selection, an edited text box, the writing zoom window's pointer, the
// chrome's page actions and audio review), tells the router while it holds something and
// withdraws when it lets go (setClaim): the router's claims are the one place that decides
// whom a pointer-down asks, so a pen-down with nothing open asks none of them. The view
// gestures and the viewport claim the same way: a pen is handed to the view gestures only
// while they hold something (fingers always are), and a pointer stops the viewport's fling,
// zoom and zoom indicator, and its lift keeps the view within the strip, only while the
// viewport claims. The same holds for every pointer going down anywhere on the editor
// (watchEditorPointers): the router hides the zoom capsule (while the viewport claims), counts
// the pointer for the save button and asks the editor about the rest only while something
// claims.
//
// A contact's pen-down and pen-up bring the canvas's live stroke up to date inside the event
// (its committed layers follow once before the next frame); what they set off beyond the strokes runs in one pass after the event, which the router
// posts to the editor's widget (contactPassEvent) and the editor runs (takeContactPass). A
// pen-down or pen-up that reached further (the page, the tool, the text box, reading mode,
// busy) rebuilds the editor instead.
//
// Everything runs on the UI thread.

#include "editor/AidContact.h"
#include "editor/ContactFactory.h"
#include "editor/DoubleTapAnchor.h"
#include "editor/PageContactPort.h"
#include "editor/PointerClaim.h"
#include "editor/Tool.h"
#include "editor/ViewGestures.h"
#include "editor/WritingIntent.h"
#include "ink/PenTime.h"
#include "model/Ink.h"

#include "corvelle_ui/gestures/GestureArena.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QEvent>
#include <QHash>
#include <QLineF>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace notes {

class Contact;
class HistoryTapTracker;
enum class HistoryTap;
class PageCanvas;
class SelectionTransformContact;

// The part of a pointer event that landed on the current page: the event in the page
// box's coordinates and the width the page is laid out at.
struct PagePointer {
    series::PointerEvent event;
    double laidOutWidth = 0;
};

// The page point of a position in the page box laid out `laidOutWidth` wide (at its own
// scale when not laid out), clamped to a page of `pageSize`.
QPointF pagePointOf(QPointF local, double laidOutWidth, QSizeF pageSize);

// The owner of an accepted pointer.
enum class PointerOwner { pageContact, viewGestures };

// What the router reaches of the editor besides the page contact's port. The editor builds
// it once (EditorViews.cpp), reading nothing yet.
struct PointerRouterView {
    // What the view gestures move.
    ViewGesturesView gestures{};
    // The page point under a position on the canvas, and under a position in the canvas's
    // window; none while there is no canvas. Whether the canvas lays a page out (a drafting
    // aid takes no pointer before).
    std::function<std::optional<QPointF>(QPointF position)> canvasPagePoint{};
    std::function<std::optional<QPointF>(QPointF windowPosition)> windowPagePoint{};
    std::function<bool()> pageLaidOut{};
    // Two pointers pinch: the canvas forgets the cover tool's pointer.
    std::function<void()> forgetCoverPointer{};
    // The view a new drafting aid contact is given, and the end of the compass's circle
    // when every pointer is let go.
    std::function<AidContactView()> aidContactView{};
    std::function<void()> finishCompass{};
    // An accepted pointer went down: the editor becomes the last active one (asked only
    // while it is not; see setLastActive).
    std::function<void()> becomeLastActive{};
    // Whether a comment view holds a pointer (it went down on the view and is the
    // comment's until it lifts), and its lift; asked only while comment views claim.
    std::function<bool(qint64 pointer)> commentOwns{};
    std::function<void(qint64 pointer)> releaseCommentPointer{};
    // A pointer went down on the editor while a claim is held, or on something that holds
    // it apart (owned): the editor's steps for the chrome and the selection.
    std::function<void(std::optional<qint64> pointer, QPointF windowPosition, bool owned)> claimedPointerDown{};
    // Whether the writing zoom window's pen writes a stroke; asked while it claims.
    std::function<bool()> zoomPaneWrites{};
    // The canvas could not take a contact's change of its strokes alone: it is built whole.
    std::function<void()> buildCanvas{};
    // The editor's widget, which the pass after a contact's pen-down or pen-up is posted
    // to; none posts nothing.
    QObject* passTarget = nullptr;
    // A finger tap undoes or redoes one step.
    std::function<void()> undo{};
    std::function<void()> redo{};
};

class PointerRouter {
public:
    // The port for the contact on the page and the contacts it makes; the view for the rest.
    PointerRouter(PageContactPort port, PointerRouterView view);
    ~PointerRouter();
    PointerRouter(const PointerRouter&) = delete;
    PointerRouter& operator=(const PointerRouter&) = delete;

    // One event of the canvas (in the canvas's coordinates), with its page part when it
    // landed on the page. A pointer that a comment view holds goes nowhere else.
    void route(series::PointerEvent& event, PagePointer* page);

    // Every pointer going down on the editor's widget (the canvas's after its own handlers)
    // and the presses on its chrome's own buttons, which take them before any listener:
    // watched from now on, each through editorPointerDown.
    void watchEditorPointers(QWidget& editor);
    void editorPointerDown(std::optional<qint64> pointer, QPointF windowPosition);

    // The canvas the page's contacts draw on, once the editor made it.
    void setCanvas(PageCanvas* canvas) { canvas_ = canvas; }
    // The pass after a contact's pen-down or pen-up: the event type posted for it, and its
    // run (none when nothing is pending; else whether every change it joined changed the
    // strokes alone). A whole rebuild stands in for a pending pass (dropContactPass).
    static QEvent::Type contactPassEvent();
    std::optional<bool> takeContactPass();
    void dropContactPass() { contactPassPending_ = false; }
    // Whether a contact's change in its event fell back to a whole build of the canvas
    // since the last pass; taking it clears it.
    bool takeContactCanvasBuilt() { return std::exchange(contactCanvasBuilt_, false); }

    // Whether the editor is the last active one (the editor keeps it up to date): a
    // pointer-down asks the editor to become it only while it is not.
    void setLastActive(bool last) { lastActive_ = last; }

    // The page-level steps of the contact on the current page, with the part of one event
    // that landed on the page (the cross-page routing hands its pieces of a stroke here
    // too): each makes the event's sample once and hands it on.
    void pageDown(series::PointerEvent& event, double laidOutWidth, bool palm = false);
    void pageMove(series::PointerEvent& event, double laidOutWidth);
    void pageUp(series::PointerEvent& event);

    // Whether a touch is a palm: any touch while a stylus is down, and with strong palm
    // rejection a touch soon after the stylus lifted. Never with the laser on.
    bool rejectPalm(const series::PointerEvent& event) const;
    // Pen-only input, as the preferences have it: only the stylus writes and a finger pans
    // (the pen-only switch, or palm rejection by the stylus alone). Switching it off also
    // takes palm rejection by the stylus alone back to the standard one.
    static bool stylusOnly();
    static void setStylusOnly(bool value);
    // Commits a stylus stroke that another pointer or the application interrupted.
    void finishInterruptedStylus();
    // The application leaves the front or the editor closes while a contact is held: an
    // interrupted stylus contact is finished as if its pen were lifted; any other contact is
    // cancelled (the page and both undo lists as they were before it went down).
    void endHeldContact();
    // The application left the front: every pointer is let go.
    void forgetPointers();
    // The fingers are forgotten: their positions, the touch set and any pinch or
    // three-finger swipe under way (the laser was switched on).
    void resetTouchTracking();

    // What fingers do to the view.
    ViewGestures& viewGestures() { return view_; }
    const ViewGestures& viewGestures() const { return view_; }
    // The owner of an accepted pointer, as its pointer-down decided (a pinch or a
    // three-finger swipe hands every pointer to the view gestures); none for a pointer that
    // is not accepted or that neither took.
    std::optional<PointerOwner> ownerOf(qint64 pointer) const;

    // The pointer of the contact on the page, from its pointer-down until the contact ends:
    // while it is set a contact is on and the rest of the editor waits for it.
    const std::optional<qint64>& contactPointer() const { return contactPointer_; }
    bool contactActive() const { return contactPointer_.has_value(); }
    // A contact that starts at a page point: a double tap no longer zooms once it travels
    // from there.
    void holdContact(qint64 pointer, std::optional<QPointF> start = {}) {
        contactPointer_ = pointer;
        if (start)
            contactStart_ = start;
    }
    // The contact that the held pointer's samples go to (made by ContactFactory at its
    // pointer-down); none for a contact that ended, and for a pan unless a tap on what lies
    // under its pointer holds the pan (and follows its moves).
    void setContact(std::shared_ptr<Contact> contact) { contact_ = std::move(contact); }
    const std::shared_ptr<Contact>& contact() const { return contact_; }
    // Whether the contact writes to the page: a live stroke, or a tool that writes
    // without one (erasing, selecting); never a pan.
    bool contactWrites() const;
    // Whether any pointer of the editor writes now: the contact on the page, a stroke over
    // pages, the writing zoom window's pen (asked while it claims), a compass stroke or
    // the pointers that hold a drafting aid.
    bool editorWrites() const;
    // The contact is over: its pointer is let go (the contact did what it did).
    void releaseContact() {
        contactPointer_.reset();
        contact_.reset();
    }
    // The contact is over without its lift (a second pointer, a pinch, three fingers):
    // it leaves the page as it was and its pointer is let go.
    void cancelContact();
    // The contact's pointer moved to a page point, at a page-to-screen scale.
    void contactMoved(QPointF point, double scale) {
        if (writingIntent_.doubleTapZoom && contactStart_ && QLineF(point, *contactStart_).length() * scale > 3)
            writingIntent_.contactTravelled();
    }
    // The ink contact on the page (pen, marker, cover, straight line), or none, and the
    // stroke it writes.
    InkContact* inkContact() const;
    const InkPtr& liveInk() const;
    // The page point of a position in the page box laid out at a width (the viewport's,
    // clamped to the page).
    QPointF pagePointAt(QPointF local, double laidOutWidth) const;
    // The size of the current page as the canvas's last build lays it out in the page box
    // that page parts land in (before the canvas's first build, as the notebook has it);
    // none while the canvas shows another page.
    std::optional<QSizeF> shownPageSize() const;
    // The contact's live stroke goes (the contact stays, without it).
    void dropLiveInk();
    // The maker of the page's contacts.
    const ContactFactory& contacts() const { return contacts_; }

    // The last event of the contact's pointer (its pressure, for a lift the editor makes).
    const std::optional<series::PointerEvent>& lastContactEvent() const { return lastContactEvent_; }
    void noteContactEvent(const series::PointerEvent& event) { lastContactEvent_ = event; }

    // What outlives one contact: the writing intent (the pen's last lift, the tap sequence
    // and whether a double tap may zoom), whether the contact may be a scribble gesture, and where and when the last
    // stroke ended (a light touch right there may be a bounce of the pen).
    WritingIntent& writingIntent() { return writingIntent_; }
    const WritingIntent& writingIntent() const { return writingIntent_; }
    bool gestureAllowed() const { return gestureAllowed_; }
    void setGestureAllowed(bool allowed) { gestureAllowed_ = allowed; }
    const std::optional<PenTime>& lastStrokeEndTime() const { return lastStrokeEndTime_; }
    const std::optional<QPointF>& lastStrokeEnd() const { return lastStrokeEnd_; }
    // A stroke joined the page at this time, ending at this point (when it has one).
    void strokeEnded(PenTime time, std::optional<QPointF> end) {
        writingIntent_.lastPenUp = time;
        lastStrokeEndTime_ = time;
        if (end)
            lastStrokeEnd_ = end;
    }
    // The next stroke is no bounce of the last one (it continues it on another page).
    void forgetStrokeEndTime() { lastStrokeEndTime_.reset(); }

    // The anchor of a double tap: what the page was when the last tap went down (the page's
    // contacts set it).
    DoubleTapAnchor& doubleTap() { return doubleTap_; }
    const DoubleTapAnchor& doubleTap() const { return doubleTap_; }

    // The pan contact: the hand tool, or a finger while only the stylus writes, moves the
    // view and traces its path on the page; at the lift the trace may scribble strokes out.
    // The view gestures own it; the router holds its pointer as the contact's.
    bool panning() const { return claimed(PointerClaim::viewGestures) && view_.panning(); }
    void beginPan(const series::PointerEvent& event, QPointF pagePoint);
    void followPan(const series::PointerEvent& event);
    void endPan(const series::PointerEvent& event);
    // The pan contact is over without its lift.
    void dropPan() {
        if (claimed(PointerClaim::viewGestures))
            view_.dropPan();
    }

    // Pointers that a page control holds (a page object's box, a comment card, the
    // selection's handles): the router hands them nowhere until they lift.
    void claimForControl(qint64 pointer) { controlPointers_.insert(pointer); }
    bool ownedByControl(qint64 pointer) const { return controlPointers_.contains(pointer); }

    // The claims held now (the owners keep them up to date): the one place that decides
    // whom a pointer-down asks.
    void setClaim(PointerClaim claim, bool held) {
        claims_ = held ? quint8(claims_ | quint8(claim)) : quint8(claims_ & ~quint8(claim));
    }
    bool claimed(PointerClaim claim) const { return claims_ & quint8(claim); }
    // Whether a page control or a drafting aid holds the pointer (the aids are asked only
    // while their contact is on).
    bool heldApart(qint64 pointer) const;

    // The accepted pointers and their last positions; the fingers among them.
    const QHash<qint64, QPointF>& pointerPositions() const { return pointerPositions_; }
    const QSet<qint64>& touchPointers() const { return touchPointers_; }
    // How many accepted pointers other than this one are down.
    qsizetype othersDown(qint64 pointer) const;
    bool pinching() const { return claimed(PointerClaim::viewGestures) && view_.pinching(); }
    std::optional<qint64> stylusPointer() const { return stylusPointer_; }

    // How often each event was judged, for tests: once per event.
    struct Judgements {
        int stylusPriority = 0;
        int palmRejection = 0;
    };
    const Judgements& judgements() const { return judgements_; }

private:
    // The steps of the contact on the page: what a pointer-down prepares and which contact
    // it makes, the moves of its own pointer, and the lift (or cancel) that commits it.
    void contactDown(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth, bool palm);
    void contactMove(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth);
    void contactUp(const PointerSample& sample, series::PointerEvent& event);
    // Whether the cross-page routing must look at a move: any move but one of an ink contact
    // that stays inside the page box it started in.
    bool leavesStartPage(InkContact* ink, const PointerSample& sample, double laidOutWidth);
    // The commit step of a lift: the page the contact started on, found again by its id,
    // takes what the contact did (or, when the page is gone, the contact's work goes).
    void commitContact(const PointerSample& sample);
    // A cancelled contact's record is taken back, with both undo lists as they were.
    void takeBackContact();
    // A contact's pen-down or pen-up: applies the change and brings up to date only what
    // shows the contact (the canvas's strokes now, the rest in the pass after the event);
    // a change that reached further rebuilds the editor.
    void contactChange(const std::function<void()>& change);
    // What a contact's pen-down or pen-up leaves as it was unless it reached further.
    struct ContactReach {
        int index = 0;
        qsizetype pages = 0;
        bool editing = true;
        bool busy = false;
        Tool tool = Tool::pen;
        bool laserOn = false;
        const NoteText* editedText = nullptr;
        bool textEditing = false;
        bool operator==(const ContactReach&) const = default;
    };
    ContactReach contactReach() const;
    void postContactPass(bool strokesOnly);
    void becomeLastActive();
    void down(series::PointerEvent& event, PagePointer* page);
    void move(series::PointerEvent& event, PagePointer* page);
    void end(series::PointerEvent& event, PagePointer* page);
    void prioritizeWritingStylus(const series::PointerEvent& event);
    bool judgePalm(const series::PointerEvent& event);
    // Takes back what the active contact's pointer-down recorded.
    void takeBackContactEntry();
    // The finger taps that undo and redo: the tracker follows a gesture once a finger is in
    // it. A pen or a mouse that goes down while no finger gesture runs spoils only a gesture
    // that a finger starts while it is still down, so it is handed to the tracker with that
    // finger; its moves never matter and its lift goes to the tracker only when the tracker
    // saw its down.
    HistoryTapTracker& historyTaps();
    void tapDown(const series::PointerEvent& event);
    void tapMove(const series::PointerEvent& event);
    std::optional<HistoryTap> tapEnd(const series::PointerEvent& event);
    // The selection's frame and handles: a pointer that goes down on them is theirs.
    bool startSelectionControl(const series::PointerEvent& event, bool palm);
    void moveSelectionControl(const series::PointerEvent& event);
    void endSelectionControl(const series::PointerEvent& event);
    // The drafting aids: a pointer that goes down on an aid, or joins the fingers holding
    // one, belongs to the aid contact until it lifts.
    bool startAidContact(const series::PointerEvent& event);
    bool followAidContact(const series::PointerEvent& event);
    // A text box is edited (the text editing is asked only while it claims).
    bool editsText() const;
    // The arena of an accepted pointer's down decides its owner.
    void decideOwner(const series::PointerEvent& event);
    // The pointer's moves go to the view gestures.
    bool viewOwns(qint64 pointer) const;
    class OwnerEntry;

    PageContactPort port_;
    PointerRouterView editorView_;
    ContactFactory contacts_;
    QHash<qint64, QPointF> pointerPositions_;
    QSet<qint64> touchPointers_;
    QSet<qint64> controlPointers_;
    quint8 claims_ = 0;
    std::optional<qint64> contactPointer_;
    std::shared_ptr<Contact> contact_;
    std::optional<QPointF> contactStart_;
    std::optional<series::PointerEvent> lastContactEvent_;
    WritingIntent writingIntent_;
    bool gestureAllowed_ = true;
    std::optional<PenTime> lastStrokeEndTime_;
    std::optional<QPointF> lastStrokeEnd_;
    std::optional<qint64> stylusPointer_;
    std::optional<PenTime> stylusLiftTime_;
    ViewGestures view_;
    DoubleTapAnchor doubleTap_;
    QHash<qint64, PointerOwner> owners_;
    series::GestureArena arena_;
    std::unique_ptr<OwnerEntry> pageEntry_;
    std::unique_ptr<OwnerEntry> viewEntry_;
    std::unique_ptr<HistoryTapTracker> historyTaps_;  // made with the first finger
    QSet<qint64> tapPointers_;                        // the pointers the tracker follows
    QHash<qint64, series::PointerEvent> tapWaiting_;  // the other pointers down meanwhile
    Judgements judgements_;
    QHash<qint64, std::shared_ptr<SelectionTransformContact>> selectionContacts_;
    std::unique_ptr<AidContact> aidContact_;
    PageCanvas* canvas_ = nullptr;
    bool contactPassPosted_ = false;
    bool contactPassPending_ = false;
    bool contactPassStrokesOnly_ = false;
    bool contactCanvasBuilt_ = false;
    bool lastActive_ = false;
    // The editor's widget and what watches the pointers going down on it.
    QPointer<QWidget> editor_;
    int editorListener_ = -1;
    QMetaObject::Connection pressWatch_;
};

}  // namespace notes
