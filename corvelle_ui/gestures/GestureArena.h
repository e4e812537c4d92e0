#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

namespace series {

enum class GestureDisposition { Accepted, Rejected };

// Anything that competes for a pointer: recognisers and canvas nodes.
class ArenaMember {
public:
    virtual ~ArenaMember();
    // This member won the pointer.
    virtual void acceptGesture(qint64 pointer) = 0;
    // This member lost the pointer (or left it).
    virtual void rejectGesture(qint64 pointer) = 0;
};

// One arena per pointer decides which member gets it. Members join while Down is
// dispatched, leaf first. After Down the arena closes; a lone member wins at once. A member
// that accepts wins and the others are rejected; one that rejects leaves. On Up, when nobody
// has won, the first (leaf-most) member wins unless the arena is held.
class GestureArena {
public:
    static GestureArena& instance();

    // Joins `member` to the arena of `pointer`, opening one when needed. Joining an arena
    // that is already closed is refused (returns false).
    bool add(qint64 pointer, ArenaMember* member);
    void close(qint64 pointer);
    void sweep(qint64 pointer);
    void hold(qint64 pointer);
    void release(qint64 pointer);
    void resolve(qint64 pointer, ArenaMember* member, GestureDisposition disposition);
    // Removes a member everywhere without calling it (it is being destroyed).
    void forget(ArenaMember* member);
    // Rejects every remaining member and drops the arena (the pointer was cancelled).
    void cancel(qint64 pointer);

    // The stream brackets the delivery of each event with these. A member left alone by
    // rejections while an event is delivered wins only once that delivery is over, so it
    // still sees the event (an Up may make it give up as well).
    void beginEvent() { ++m_eventDepth; }
    void endEvent();

    bool isOpen(qint64 pointer) const;
    bool hasArena(qint64 pointer) const { return m_arenas.contains(pointer); }
    QList<ArenaMember*> members(qint64 pointer) const;

private:
    struct Arena {
        QList<ArenaMember*> members;
        bool open = true;
        bool held = false;
        bool pendingSweep = false;
        ArenaMember* eagerWinner = nullptr;
    };
    void tryResolve(qint64 pointer, bool closing = false);
    void resolveInFavourOf(qint64 pointer, ArenaMember* winner);

    QHash<qint64, Arena> m_arenas;
    QList<qint64> m_pendingLone;
    int m_eventDepth = 0;
};

}  // namespace series
