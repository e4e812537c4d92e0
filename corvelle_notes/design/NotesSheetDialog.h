#pragma once

// The usual short dialogs, shown in a form sheet (showNotesFormSheet).
//
// NotesSheetDialog: a title, a close button ("閉じる") that closes the sheet with no
// result, the body and the actions; full screen on phones, flat sheet colour, at most 440
// wide. NotesSheetSimpleDialog: a list of rows under a title.

#include "design/GlassDialog.h"

namespace notes {

class NotesSheetDialog : public GlassDialog {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 440;

    // Takes the body and the actions.
    NotesSheetDialog(const QString& title, QWidget* body, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    // The close button at the start of the header (shown on the right by the header).
    QWidget* closeButton() const { return closeButton_; }

    static GlassDialogOptions optionsFor(const QString& title, QWidget* body, QList<QWidget*> actions,
                                         QWidget* closeButton);
    // A glass close button with the tooltip that closes the route around it with no result.
    static QWidget* makeCloseButton(const QString& tooltip);

private:
    NotesSheetDialog(GlassDialogOptions options, QWidget* closeButton, QWidget* parent);
    QWidget* closeButton_;
};

class NotesSheetSimpleDialog : public NotesSheetDialog {
    Q_OBJECT
public:
    // Takes the rows; they stack top to bottom at full width with their own heights.
    NotesSheetSimpleDialog(const QString& title, QList<QWidget*> rows, QWidget* parent = nullptr);

    static QWidget* rowColumn(const QList<QWidget*>& rows);
};

}  // namespace notes
