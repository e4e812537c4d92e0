#pragma once

#include "corvelle_ui/Theme.h"

#include <QRgb>
#include <QWidget>

#include <optional>

namespace notes {

class GlassContextWatch;

// The light or dark look of dialogs and cards: it installs the card theme on its child
// (white or 0xFF14212C foreground, white or the application's dark surface) and gives
// the child the foreground as its default text and icon colour. Without a dark flag it
// takes the darkness of the glass beneath.
class NotesCardTheme : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kLightForeground = 0xFF14212C;
    static constexpr QRgb kDarkForeground = 0xFFFFFFFF;

    explicit NotesCardTheme(QWidget* child = nullptr, std::optional<bool> dark = std::nullopt,
                            QWidget* parent = nullptr);

    QWidget* child() const;
    void setChild(QWidget* child);

    std::optional<bool> darkOverride() const { return darkOverride_; }
    void setDark(std::optional<bool> dark);

    bool dark() const { return dark_; }
    QRgb foreground() const { return foregroundFor(dark_); }

    static QRgb foregroundFor(bool dark) { return dark ? kDarkForeground : kLightForeground; }
    // The card theme over the surrounding theme.
    static series::Theme themeFor(const series::Theme& surrounding, bool dark);

Q_SIGNALS:
    void darkChanged(bool dark);

private:
    void refresh();

    std::optional<bool> darkOverride_;
    bool dark_ = false;
    bool applied_ = false;
    GlassContextWatch* watch_;
};

}  // namespace notes
