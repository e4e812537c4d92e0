// The pen dock's state: the pens and the current one, taps on slots, the settings card and
// saving. Layout is in PenDockLayout.cpp, dragging in PenDockDrag.cpp.

#include "editor/PenDock.h"

#include "design/NotesBubbleSurface.h"
#include "design/NotesCards.h"
#include "engine/Async.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/input/GlobalPointerWatch.h"
#include "corvelle_ui/motion/SeriesCurves.h"

#include <QElapsedTimer>
#include <QTimer>

#include <utility>

namespace notes {

PenDock::PenDock(PenDockFields fields, QWidget* parent, NotesAppearance* settings)
    : QWidget(parent), settings_(settings ? settings : &NotesAppearance::instance()), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("editor-pen-dock"));
    setAttribute(Qt::WA_TranslucentBackground);
    mounted_ = true;
    // The card and the strip follow their animations.
    connect(&pop_, &series::AnimatedValueBase::changed, this, [this] { layoutCard(); });
    // Reaching 0 completes a close only while a close is pending. A reopening clears
    // pendingCloseSerial_, so the end of an interrupted close does not take the reopened card
    // away.
    connect(&pop_, &series::AnimatedValueBase::finished, this, [this] {
        if (pop_.value() == 0 && pendingCloseSerial_)
            finishClose(*pendingCloseSerial_);
    });
    connect(&scroll_, &series::AnimatedValueBase::changed, this, [this] { layoutSlots(); });
    connect(&bodyPos_, &series::AnimatedValueBase::changed, this, [this] { layoutBody(); });
    connect(&bodySize_, &series::AnimatedValueBase::changed, this, [this] { layoutBody(); });

    // The pens: the stored ones that read, else the nine defaults.
    pens_ = readSavedPens(settings_->pens);
    const bool defaultsMade = pens_.isEmpty();
    if (defaultsMade)
        pens_ = SavedPen::defaults();
    const SavedPen* chosen = nullptr;
    // A stored selection is matched by id. Without one, the first pen of the editor's kind is
    // taken. When neither search finds a pen, the first pen in the list becomes current, which
    // relies on the list not being empty here.
    for (const SavedPen& pen : pens_) {
        const bool matches = settings_->selectedPen ? pen.id == *settings_->selectedPen : pen.penKind() == fields_.penKind;
        if (matches) {
            chosen = &pen;
            break;
        }
    }
    currentId_ = chosen ? chosen->id : pens_.first().id;
    if (!defaultsMade) {
        // The editor hears of the stored pen on a later turn of the event loop, after this
        // constructor has returned. The pen is copied because fields taken inside notify can
        // replace pens_.
        afterFrame([this] {
            if (!fields_.erasing && current() && fields_.onPenChanged) {
                const SavedPen pen = *current();
                notify([&] { fields_.onPenChanged(pen); });
            }
        });
    } else {
        // With fresh defaults the direction is reversed: the editor's colour, width and pattern go
        // into the current pen. The list is put into the settings, but no write is started here.
        syncCurrent();
        std::vector<boost::json::object> stored;
        for (const SavedPen& pen : pens_)
            stored.push_back(pen.toJson());
        settings_->pens = std::move(stored);
    }

    buildViews();
    rebuild();
}

PenDock::~PenDock() {
    // Cleared first, so that deferred work and callbacks that still reach the dock during teardown
    // see it as gone and return.
    mounted_ = false;
    // A save still waiting for its turn is written now (nothing waits for it).
    if (writeAgain_)
        settings_->update(false);
    stopAutoScroll();
    disconnect(pressWatch_);
    NotesCards::release(this);
}

const SavedPen* PenDock::current() const {
    for (const SavedPen& pen : pens_)
        if (pen.id == currentId_)
            return &pen;
    return nullptr;
}

SavedPen* PenDock::pen(const QString& id) {
    for (SavedPen& pen : pens_)
        if (pen.id == id)
            return &pen;
    return nullptr;
}

QList<SavedPen> PenDock::dockPens() const { return notes::dockPens(pens_, settings_->penDockToolOrder); }

// The laser outranks the eraser, and the eraser outranks the pen. With laserOn and erasing both
// set, the laser slot is the raised one.
std::optional<QString> PenDock::raisedId() const {
    if (fields_.laserOn)
        return QStringLiteral("@laser");
    if (fields_.erasing)
        return eraserSlotId();
    if (current())
        return currentId_;
    return std::nullopt;
}

// The counter allows callbacks to nest. If a callback leads to a second notify, the count goes 1,
// 2, 1, 0, and the held fields are applied only at 0, when no callback is still running on the old
// ones.
void PenDock::notify(const std::function<void()>& call) {
    ++notifying_;
    call();
    --notifying_;
    if (notifying_ == 0 && pendingFields_ && mounted_) {
        PenDockFields latest = std::move(*pendingFields_);
        pendingFields_.reset();
        setFields(std::move(latest));
    }
}

void PenDock::setFields(PenDockFields fields) {
    if (notifying_ > 0) {
        pendingFields_ = std::move(fields);
        return;
    }
    const PenDockFields old = std::move(fields_);
    fields_ = std::move(fields);

    // A new revision means the stored pens were replaced elsewhere, so they win over the dock's
    // own. The early return matters: going on to syncCurrent would write the editor's old colour
    // and width into the pen just read. An empty or unreadable list is ignored and the current
    // pens stay.
    if (settings_->pensRevision != seenPensRevision_) {
        seenPensRevision_ = settings_->pensRevision;
        QList<SavedPen> stored = readSavedPens(settings_->pens);
        if (!stored.isEmpty()) {
            pens_ = std::move(stored);
            const QString selected = settings_->selectedPen.value_or(QString());
            currentId_ = pen(selected) ? selected : pens_.first().id;
            open(std::nullopt);
            afterFrame([this] {
                if (current() && fields_.onPenSelected) {
                    const SavedPen pen = *current();
                    notify([&] { fields_.onPenSelected(pen); });
                }
            });
            rebuild();
            return;
        }
    }
    // Back from the eraser: the selected pen is current again.
    if (old.erasing && !fields_.erasing && settings_->selectedPen && pen(*settings_->selectedPen))
        currentId_ = *settings_->selectedPen;
    // The editor's pen kind changed elsewhere.
    if (!fields_.erasing && (!current() || current()->penKind() != fields_.penKind)) {
        const auto sameKind = std::find_if(pens_.begin(), pens_.end(),
                                           [&](const SavedPen& p) { return p.penKind() == fields_.penKind; });
        currentId_ = sameKind != pens_.end() ? sameKind->id : pens_.first().id;
    }
    syncCurrent();
    // The comparison is with the fields held before this call, so a rebuild of the chrome that
    // leaves colour, width and pattern alone does not ask for a save.
    if (fields_.penColor != old.penColor || fields_.penWidth != old.penWidth || fields_.linePattern != old.linePattern)
        afterFrame([this] { save(); });
    rebuild();
}

void PenDock::syncCurrent() {
    if (fields_.erasing)
        return;
    for (SavedPen& pen : pens_)
        if (pen.id == currentId_) {
            // On a kind mismatch the editor's values belong to some other pen, and copying them
            // would spoil this one.
            if (pen.penKind() != fields_.penKind)
                return;
            pen.color = fields_.penColor;
            pen.width = fields_.penWidth;
            pen.setLineStyle(fields_.linePattern);
            return;
        }
}

void PenDock::select(const QString& id) {
    if (!pen(id))
        return;
    setState([&] {
        paletteOpen_ = false;
        // A tap on the pen already in use toggles its card. While erasing, the same tap takes the
        // other branch and just returns to the pen.
        if (id == currentId_ && !fields_.erasing) {
            open(openId_ == id ? std::nullopt : std::optional<QString>(id));
            return;
        }
        // Must run before currentId_ changes, or the editor's latest colour and width would go
        // into the newly chosen pen instead of the one being left.
        syncCurrent();
        currentId_ = id;
        open(std::nullopt);
    });
    if (fields_.onPenSelected)
        if (const SavedPen* chosen = pen(id)) {
            const SavedPen copy = *chosen;
            notify([&] { fields_.onPenSelected(copy); });
        }
    save();
    if (openId_)
        afterFrame([this] { rebuild(); });
}

QString PenDock::eraserSlotId() const { return SavedPen::builtIn(dockEraserEntry(eraserMode_)).id; }

void PenDock::tapEraser(EraserMode mode) {
    setState([&] {
        // This compares with the mode before the tap, so eraserMode_ is assigned after it.
        // Assigning first would make a switch between the two erasers look like a second tap and
        // open the card.
        if (fields_.erasing && eraserMode_ == mode)
            open(openId_ == u"eraser" ? std::nullopt : std::optional<QString>(QStringLiteral("eraser")));
        else
            open(std::nullopt);
        eraserMode_ = mode;
    });
    if (fields_.onEraserSelected)
        notify([&] { fields_.onEraserSelected(mode); });
}

void PenDock::tapLaser() {
    setState([&] { open(std::nullopt); });
    if (fields_.onLaser)
        notify([&] { fields_.onLaser(); });
}

void PenDock::tapAdd() {
    setState([&] { open(openId_ == u"add" ? std::nullopt : std::optional<QString>(QStringLiteral("add"))); });
}

void PenDock::change(const QString& id, const std::function<void(SavedPen&)>& edit) {
    if (!pen(id))
        return;
    setState([&] { edit(*pen(id)); });
    if (fields_.onPenSelected)
        if (const SavedPen* edited = pen(id)) {
            const SavedPen copy = *edited;
            notify([&] { fields_.onPenSelected(copy); });
        }
    save();
}

void PenDock::save() {
    ++saveCount_;
    settings_->selectedPen = currentId_;
    std::vector<boost::json::object> stored;
    for (const SavedPen& pen : pens_)
        stored.push_back(pen.toJson());
    settings_->pens = std::move(stored);
    startWrite();
}

// Either starts a write now or notes that one is owed. With a gap of 300 ms and the last start at
// 1000, a call at 1100 gives a wait of 200 and arms the timer, while a call at 1400 gives -100 and
// writes at once unless a write is still running.
void PenDock::startWrite() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    const qint64 now = clock.elapsed();
    const qint64 wait = lastWriteStart_ ? *lastWriteStart_ + kWriteGapMs - now : 0;
    if (writeRunning_ || wait > 0) {
        writeAgain_ = true;
        if (!writeRunning_) {
            if (!writeGap_) {
                writeGap_ = new QTimer(this);
                writeGap_->setSingleShot(true);
                connect(writeGap_, &QTimer::timeout, this, [this] {
                    if (writeAgain_ && !writeRunning_) {
                        writeAgain_ = false;
                        startWrite();
                    }
                });
            }
            // A timer already running is left alone, so a stream of saves, such as a slider being
            // dragged, cannot keep pushing the write back.
            if (!writeGap_->isActive())
                writeGap_->start(int(wait));
        }
        return;
    }
    lastWriteStart_ = now;
    writeRunning_ = true;
    ++writeCount_;
    // Not awaited: the store encodes this moment's values now and writes them behind the
    // earlier writes.
    QFuture<bool> written = settings_->update(false);
    engine::whenDone(written, QPointer<PenDock>(this), [this](QFuture<bool> finished) {
        // A future that ended without a result counts as a failed write. The result count is
        // checked first because result() needs one to return.
        const bool ok = finished.isValid() && finished.resultCount() > 0 && finished.result();
        writeRunning_ = false;
        if (!ok && mounted_)
            showNotesSnackBar(this, kSaveFailed, kSaveFailedMs);
        // Saves made during the write set writeAgain_. Calling startWrite again still respects the
        // gap, so a write that finished quickly leads to the timer and not to an immediate second
        // write.
        if (writeAgain_ && mounted_) {
            writeAgain_ = false;
            startWrite();
        }
    });
}

// Each call takes a new serial, which makes the finish of an earlier close stale. Closing keeps
// openId_ set until the shrinking ends, so the card still has content while it animates.
void PenDock::open(std::optional<QString> id) {
    const int serial = ++openSerial_;
    if (!id) {
        pendingCloseSerial_ = serial;
        pop_.animateTo(0.0, kPopReverseMs, series::SeriesCurves::linear());
        // If the value is already 0 there may be no animation to wait for, so the close is
        // completed here.
        if (!pop_.isAnimating())
            finishClose(serial);
        return;
    }
    pendingCloseSerial_.reset();
    // When this callback runs, the card goes at once instead of shrinking: the serial is advanced,
    // the pending close dropped and the value set straight to 0. The guarded pointer covers a dock
    // destroyed in the meantime.
    NotesCards::claim(this, [guard = QPointer<PenDock>(this)] {
        if (!guard || !guard->mounted_)
            return;
        guard->setState([&] {
            ++guard->openSerial_;
            guard->openId_.reset();
            guard->watchPresses();
            guard->pendingCloseSerial_.reset();
            guard->pop_.jumpTo(0.0);
        });
    });
    openId_ = id;
    watchPresses();
    pop_.animateTo(1.0, kPopForwardMs, series::SeriesCurves::linear());
    layoutCard();
}

void PenDock::finishClose(int serial) {
    if (!mounted_ || openSerial_ != serial)
        return;
    pendingCloseSerial_.reset();
    if (openId_)
        setState([&] {
            openId_.reset();
            watchPresses();
        });
    NotesCards::release(this);
}

void PenDock::palette() {
    setState([&] { paletteOpen_ = true; });
}

void PenDock::revealPen(const QString& id) {
    afterFrame([this, id] {
        const QList<SavedPen> entries = dockPens();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const SavedPen& e) { return e.id == id; });
        if (it == entries.end() || !slots_.value(id))
            return;
        const double extent = vertical() ? dockRect().height() : dockRect().width();
        const double index = double(it - entries.begin());
        // Puts the slot's middle at the strip's middle, within the scroll range. With slots of 40
        // and a strip of 200, index 5 gives 200 + 20 - 100 = 120, while index 0 gives -80 and is
        // held at 0.
        const double target =
            std::clamp(index * kPenSlotLength + kPenSlotLength / 2 - extent / 2, 0.0, maxScrollOffset());
        if (target == scroll_.value()) {
            rebuild();
            return;
        }
        // The connection is shared with its own handler so that the handler can remove it.
        // Otherwise one more handler would stay on scroll_ after each reveal and run at the end of
        // later scrolls.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&scroll_, &series::AnimatedValueBase::finished, this, [this, connection] {
            disconnect(*connection);
            if (mounted_)
                rebuild();
        });
        scroll_.animateTo(target, kRevealMs, series::SeriesCurves::easeOutCubic());
    });
}

void PenDock::setState(const std::function<void()>& change) {
    if (change)
        change();
    rebuild();
}

void PenDock::afterFrame(std::function<void()> work) {
    // The dock is the timer's context, so the work is dropped if the dock is destroyed first.
    QTimer::singleShot(0, this, [this, work = std::move(work)] {
        if (mounted_)
            work();
    });
}

void PenDock::watchPresses() {
    // A press anywhere outside the body and the card closes the open card and goes on; with
    // no card open the dock does not follow presses at all.
    if (openId_ && !pressWatch_)
        pressWatch_ = connect(series::GlobalPointerWatch::instance(), &series::GlobalPointerWatch::pressed, this,
                              [this](const series::PointerPress& press) { outsidePress(press); });
    else if (!openId_ && pressWatch_)
        disconnect(std::exchange(pressWatch_, {}));
}

void PenDock::outsidePress(const series::PointerPress& press) {
    if (!openId_ || lifted_ || !isVisible())
        return;
    const QPointF local = mapFromGlobal(press.screenPosition);
    if (bodyRect().contains(local) || (card_ && card_->isVisible() && card_->geometry().contains(local.toPoint())))
        return;
    setState([&] { open(std::nullopt); });
}

}  // namespace notes
