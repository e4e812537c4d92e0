/*
 * Makes sheet titles with one look; the overload for a view extracts plain text and hands it to
 * the text one, so a null view or an unknown type gives an empty title.
 */
#include "design/NotesSheetTitle.h"

#include "corvelle_ui/controls/SeriesSheetHeader.h"

#include <QLabel>
#include <QTextDocument>

namespace notes {

series::SeriesHeaderTitle* notesSheetTitle(const QString& text) {
    auto* title = new series::SeriesHeaderTitle(text);
    title->setPixelSize(18);
    title->setWeight(600);
    title->setMaxLines(1);
    return title;
}

series::SeriesHeaderTitle* notesSheetTitle(const QWidget* textView) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(textView)) {
        text = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            // The document strips the markup, so a bold word arrives as the bare word.
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
    } else if (auto* title = qobject_cast<const series::SeriesHeaderTitle*>(textView)) {
        text = title->text();
    }
    return notesSheetTitle(text);
}

}  // namespace notes
