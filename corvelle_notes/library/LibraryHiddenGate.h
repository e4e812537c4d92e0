#pragma once

// What the library's note operations ask of the hidden-notes gate: whether it is
// unlocked, an unlock (answering whether it succeeded), locking it again and the error
// of the last refused unlock. Every entry that is not installed is the process-wide
// HiddenNotesAccess; tests install gates of their own.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace notes {

struct LibraryHiddenGate {
    std::function<bool()> unlocked{};
    std::function<QFuture<bool>()> unlock{};
    std::function<void()> lock{};
    std::function<std::optional<QString>()> lastError{};

    // The installed gate; its empty entries are filled with those of no gate.
    static LibraryHiddenGate installed();
    static void install(LibraryHiddenGate gate);
};

}  // namespace notes
