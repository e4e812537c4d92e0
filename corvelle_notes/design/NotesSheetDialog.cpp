/*
 * Fills in the options of a GlassDialog for short dialogs: title, body, actions and a ready-made
 * close button. optionsFor() holds the fixed layout choices and makeCloseButton() builds the
 * button, while the simple variant first stacks its rows into one column and passes that as the
 * body.
 */
#include "design/NotesSheetDialog.h"

#include "design/NotesFormSheet.h"

#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QVBoxLayout>

namespace notes {

QWidget* NotesSheetDialog::makeCloseButton(const QString& tooltip) {
    auto button = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")));
    // The handler is stored in the button's own options, so it holds a guarded pointer; the button
    // also serves to find the sheet to pop.
    QPointer<QWidget> self(button);
    series::SeriesGlassIconButtonOptions options;
    options.tooltip = tooltip;
    options.onPressed = [self] {
        if (self)
            notesPopSheet(self);
    };
    button->setOptions(options);
    button->setObjectName(QStringLiteral("notes-sheet-dialog-close"));
    return button;
}

GlassDialogOptions NotesSheetDialog::optionsFor(const QString& title, QWidget* body, QList<QWidget*> actions,
                                                QWidget* closeButton) {
    GlassDialogOptions options;
    options.title = title;
    options.content = body;
    options.leading = closeButton;
    options.actions = std::move(actions);
    options.showHeader = true;
    options.showHandle = false;
    options.sheetScroll = true;
    options.scrollable = true;
    options.fullScreenOnPhone = true;
    options.expand = true;
    options.plainBackground = true;
    options.maxWidth = kMaxWidth;
    options.padding = QMarginsF(22, 22, 22, 22);
    return options;
}

NotesSheetDialog::NotesSheetDialog(const QString& title, QWidget* body, QList<QWidget*> actions, QWidget* parent)
    : NotesSheetDialog(optionsFor(title, body, std::move(actions), makeCloseButton(QStringLiteral("閉じる"))), nullptr,
                       parent) {}

// The button is made inside the public constructor's argument list, so options.leading is where it
// is read back from.
NotesSheetDialog::NotesSheetDialog(GlassDialogOptions options, QWidget*, QWidget* parent)
    : GlassDialog(options, parent), closeButton_(options.leading) {}

QWidget* NotesSheetSimpleDialog::rowColumn(const QList<QWidget*>& rows) {
    auto column = new QWidget;
    auto layout = new QVBoxLayout(column);
    // No margins or spacing, so the rows meet edge to edge; addWidget() makes each row a child of
    // the column.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* row : rows)
        layout->addWidget(row);
    return column;
}

NotesSheetSimpleDialog::NotesSheetSimpleDialog(const QString& title, QList<QWidget*> rows, QWidget* parent)
    : NotesSheetDialog(title, rowColumn(rows), {}, parent) {}

}  // namespace notes
