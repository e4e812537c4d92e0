#pragma once

#include <QString>

class QWidget;

namespace series {
class SeriesHeaderTitle;
}

namespace notes {

// A sheet's title: 18 pixels, weight 600, centred, one line with an ellipsis.
series::SeriesHeaderTitle* notesSheetTitle(const QString& text);
// The same for the text of a text view (a label's text, the plain text of its rich
// text, a header title's text; anything else gives an empty title).
series::SeriesHeaderTitle* notesSheetTitle(const QWidget* textView);

}  // namespace notes
