#pragma once

// The header's note settings button "ノート設定": a round glass button that opens an anchored
// panel (336 wide, aligned to the button's end, spring entrance) of the actions on the
// notebook and the current page, holding the one-card slot while it is shown. The chosen
// value goes to the choose callback: "rename", "theme" (the application settings, offered
// only where they can be opened), "paper-style", "duplicate", "delete".

#include "design/GlassButton.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace series {
struct SeriesChoiceOption;
}

namespace notes {

struct NoteSettingsInputs {
    QString title;
    int pageNumber = 1;
    int pageCount = 1;
    // Whether the application settings can be opened from here.
    bool appSettings = false;
};

class NoteSettingsMenu : public GlassButton {
    Q_OBJECT
public:
    static inline const QString kLabel = QStringLiteral("ノート設定");
    static constexpr double kPanelWidth = 336;

    // `inputs` is read when the panel opens; without `enabled` the button is disabled.
    NoteSettingsMenu(std::function<NoteSettingsInputs()> inputs, std::function<void(const QString&)> choose,
                     bool enabled, QWidget* parent = nullptr);

    // The panel's actions for these inputs, in order; each row keyed "note-setting-" + value.
    static QList<series::SeriesChoiceOption> choices(const NoteSettingsInputs& inputs);
    // "ページ  3 / 12".
    static QString pageLine(int pageNumber, int pageCount);

    // Switches the button on and off in place.
    void setMenuEnabled(bool enabled);
    // Opens the panel at the button; completes with the chosen value, or none when it
    // closed without one (another card took the slot) or could not open.
    QFuture<std::optional<QString>> open();

private:
    std::function<NoteSettingsInputs()> inputs_;
    std::function<void(const QString&)> choose_;
};

}  // namespace notes
