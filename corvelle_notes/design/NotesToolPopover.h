#pragma once

class QWidget;

namespace notes {

// The marker around the content that a tool popover shows. Headers leave out their
// close button inside one (the popover closes itself).
class NotesToolPopover {
public:
    // Whether the widget lies inside a tool popover's content.
    static bool of(const QWidget* context);
    // Marks `content` as the content of a tool popover.
    static void mark(QWidget* content);
};

}  // namespace notes
