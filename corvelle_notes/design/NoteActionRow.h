#pragma once

// One row of an action menu, the standard row of the application's glass choice lists:
// the kit's choice row in the application's colours. Its icon tile is slate blue, or red
// for a destructive row (at 0.16 in a dark theme, 0.07 in a light one); a destructive
// row draws its title and icon in red; the check mark is the application's accent.

#include "corvelle_ui/controls/SeriesNotesChoices.h"

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

namespace notes {

struct NoteActionRowOptions {
    QString title{};
    // Taken over by the row; fitted into 20 x 20 in the row's foreground colour.
    QWidget* icon = nullptr;
    std::function<void()> onTap{};
    bool destructive = false;
    bool selected = false;
    std::optional<QString> subtitle{};
};

class NoteActionRow : public series::SeriesChoiceRow {
    Q_OBJECT
public:
    using Options = NoteActionRowOptions;

    static constexpr QRgb kDestructive = 0xFFF05B52;
    static constexpr QRgb kTileNeutral = 0xFF3E5D83;

    explicit NoteActionRow(Options options, QWidget* parent = nullptr);

    bool isDestructive() const { return destructive_; }

    // Red when destructive, else the theme's on-surface colour.
    QRgb foreground() const override;
    QRgb tileColor() const override;
    // The application's accent (NotesColors::accent).
    QRgb checkColor() const override;

private:
    bool destructive_;
};

}  // namespace notes
