#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace notes {

// One run of a page object's text with the style of its characters. Unset members
// inherit from the root style; underline is set or explicitly off.
struct StyledRun {
    QString text;
    std::optional<quint32> color;
    std::optional<double> fontSize;
    std::optional<bool> bold;  // true: bold, false: normal weight, none: inherited
    bool underline = false;
};

// The styled text of a page object as it is laid out and painted: the item-wide style
// and the runs of equal character styles.
struct StyledText {
    quint32 color = 0xFF000000;
    double fontSize = 26;
    bool bold = false;
    double lineHeight = 1.5;  // multiple of the font size
    std::optional<QString> fontFamily;
    QList<StyledRun> runs;

    QString plainText() const {
        QString text;
        for (const StyledRun& run : runs)
            text += run.text;
        return text;
    }
};

// The size of laid-out text: the height of all lines and the width of the widest one.
struct TextExtent {
    double height = 0;
    double widestLine = 0;
};

// Lays styled text out, left to right, wrapped at a maximum width, without further
// scaling. Implemented where fonts are known (the ink layer); the model only asks for
// the extent (to fit text boxes to their size).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextExtent measure(const StyledText& text, double maxWidth) const = 0;
};

}  // namespace notes
