#pragma once

// A stable handle that names one view of the library screen (a menu button, a sidebar
// row, the sync or sort button) across rebuilds: the widget that carries it attaches
// itself, and whoever holds a copy of the key finds the widget that carries it now.

#include <QPointer>
#include <QWidget>

#include <memory>

namespace notes {

class LibraryViewKey {
public:
    LibraryViewKey() : slot_(std::make_shared<QPointer<QWidget>>()) {}

    // The widget now carries the key (it replaces the one that carried it before).
    void attach(QWidget* widget) const { *slot_ = widget; }
    // The widget that carries the key, or null when none does (or it was destroyed).
    QWidget* widget() const { return slot_->data(); }

    friend bool operator==(const LibraryViewKey& a, const LibraryViewKey& b) { return a.slot_ == b.slot_; }

private:
    std::shared_ptr<QPointer<QWidget>> slot_;
};

}  // namespace notes
