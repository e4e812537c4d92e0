/*
 * Settles, pointer by pointer, which competing member receives a gesture. Members gather through
 * add, close ends the joining, and from then on a claim, a lone survivor or the sweep picks the
 * winner, while cancel ends the contest without one. An arena that is won, swept or cancelled is
 * erased from m_arenas before the callbacks run, so a member that calls resolve from its callback
 * finds no arena left. The expected order is add, close, sweep, with hold and release postponing
 * the sweep.
 */
#include "corvelle_ui/gestures/GestureArena.h"

namespace series {

ArenaMember::~ArenaMember() { GestureArena::instance().forget(this); }

GestureArena& GestureArena::instance() {
    static GestureArena arena;
    return arena;
}

bool GestureArena::add(qint64 pointer, ArenaMember* member) {
    // Looking up an unknown pointer creates an open arena. A repeated join changes nothing and
    // still returns true.
    Arena& arena = m_arenas[pointer];
    if (!arena.open) return false;
    if (!arena.members.contains(member)) arena.members << member;
    return true;
}

void GestureArena::close(qint64 pointer) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    it->open = false;
    // The closing flag lets a lone member win even while an event is being delivered.
    tryResolve(pointer, true);
}

void GestureArena::sweep(qint64 pointer) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    if (it->held) {
        // The arena stays intact while held; release() runs the sweep put off here.
        it->pendingSweep = true;
        return;
    }
    const QList<ArenaMember*> members = it->members;
    m_arenas.erase(it);
    if (members.isEmpty()) return;
    members.first()->acceptGesture(pointer);
    for (qsizetype i = 1; i < members.size(); ++i) members[i]->rejectGesture(pointer);
}

void GestureArena::hold(qint64 pointer) {
    auto it = m_arenas.find(pointer);
    if (it != m_arenas.end()) it->held = true;
}

void GestureArena::release(qint64 pointer) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    it->held = false;
    if (it->pendingSweep) sweep(pointer);
}

void GestureArena::resolve(qint64 pointer, ArenaMember* member, GestureDisposition disposition) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end() || !it->members.contains(member)) return;
    if (disposition == GestureDisposition::Rejected) {
        it->members.removeOne(member);
        if (it->eagerWinner == member) it->eagerWinner = nullptr;
        // Read before the callback, because rejectGesture may change m_arenas and invalidate the
        // iterator; tryResolve looks the pointer up afresh.
        const bool open = it->open;
        member->rejectGesture(pointer);
        if (!open) tryResolve(pointer);
    } else if (it->open) {
        // While members can still join, the first claim is only remembered, and later claims do
        // not replace it; tryResolve honours it after closing.
        if (!it->eagerWinner) it->eagerWinner = member;
    } else {
        resolveInFavourOf(pointer, member);
    }
}

void GestureArena::forget(ArenaMember* member) {
    for (Arena& arena : m_arenas) {
        arena.members.removeAll(member);
        if (arena.eagerWinner == member) arena.eagerWinner = nullptr;
    }
}

void GestureArena::cancel(qint64 pointer) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    const QList<ArenaMember*> members = it->members;
    m_arenas.erase(it);
    for (ArenaMember* m : members) m->rejectGesture(pointer);
}

bool GestureArena::isOpen(qint64 pointer) const {
    auto it = m_arenas.find(pointer);
    return it != m_arenas.end() && it->open;
}

QList<ArenaMember*> GestureArena::members(qint64 pointer) const {
    return m_arenas.value(pointer).members;
}

void GestureArena::endEvent() {
    // Brackets may nest, so only the outermost end settles the queued pointers.
    if (--m_eventDepth > 0) return;
    m_eventDepth = 0;
    while (!m_pendingLone.isEmpty()) {
        const qint64 pointer = m_pendingLone.takeFirst();
        auto it = m_arenas.find(pointer);
        // The arena may have been decided or emptied since it was queued, so its state is checked
        // again.
        if (it != m_arenas.end() && !it->open && it->members.size() == 1)
            resolveInFavourOf(pointer, it->members.first());
    }
}

void GestureArena::tryResolve(qint64 pointer, bool closing) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    if (it->members.size() == 1) {
        // If two of three members reject during one event, the survivor is queued here instead of
        // winning, since it may reject on that same event.
        if (!closing && m_eventDepth > 0) {
            if (!m_pendingLone.contains(pointer)) m_pendingLone << pointer;
            return;
        }
        resolveInFavourOf(pointer, it->members.first());
    } else if (it->members.isEmpty()) {
        m_arenas.erase(it);
    } else if (it->eagerWinner) {
        resolveInFavourOf(pointer, it->eagerWinner);
    }
}

void GestureArena::resolveInFavourOf(qint64 pointer, ArenaMember* winner) {
    auto it = m_arenas.find(pointer);
    if (it == m_arenas.end()) return;
    const QList<ArenaMember*> members = it->members;
    m_arenas.erase(it);
    // Losers are told first, so their cancel signals come before anything the winner emits.
    for (ArenaMember* m : members)
        if (m != winner) m->rejectGesture(pointer);
    winner->acceptGesture(pointer);
}

}  // namespace series
