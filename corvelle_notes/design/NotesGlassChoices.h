#pragma once

// The application's press-and-drag glass choice list (the kit's SeriesChoiceList with
// the application's rows): tap a row, or press, drag over the rows and release on one.
// An option may open a second level of choices, shown under a back row "戻る".
//
// showNotesGlassChoices shows one in an anchored panel with the spring entrance and
// answers the chosen value; the list can also be placed in another surface, whose owner
// decides what choosing does.
//
//   auto future = notes::showNotesGlassChoices(this, series::seriesAnchorRect(button), options,
//                                              {.destructive = {QStringLiteral("delete")}});

#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"

#include <QFuture>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace series {
template <class T>
class AnimatedValue;
}

namespace notes {

// The second level of an option's value: a non-empty list opens it.
using NotesSubOptions = std::function<std::optional<QList<series::SeriesChoiceOption>>(const QVariant& value)>;
// Builds a row in place of the standard one from the option, whether it is selected and
// the tap action that chooses it.
using NotesChoiceRowBuilder =
    std::function<QWidget*(const series::SeriesChoiceOption& option, bool selected, std::function<void()> tap)>;

struct NotesGlassChoicesOptions {
    QList<series::SeriesChoiceOption> options{};
    std::function<void(const QVariant&)> onSelected{};
    // Rows whose value equals it carry the selected mark; invalid: none.
    QVariant value{};
    // Rows show no icon.
    bool textOnly = false;
    // Values drawn as destructive.
    QList<QVariant> destructive{};
    NotesSubOptions subOptions{};
    NotesChoiceRowBuilder rowBuilder{};
    // Around the rows.
    QMarginsF padding{};
    // Drags are taken only vertically.
    bool verticalDrag = false;
    // An opaque surface (0xFF181818 dark, white light) instead of the glass gradient.
    bool solidSurface = false;
};

class NotesGlassChoices : public series::SeriesChoiceList {
    Q_OBJECT
public:
    using Options = NotesGlassChoicesOptions;

    static constexpr int kLevelFadeMs = 180;
    static constexpr int kLevelHeightMs = 240;
    static constexpr QRgb kSolidDark = 0xFF181818;
    static constexpr QRgb kSolidLight = 0xFFFFFFFF;

    explicit NotesGlassChoices(Options options, QWidget* parent = nullptr);
    ~NotesGlassChoices() override;

    // The shown level's options.
    QList<series::SeriesChoiceOption> options() const;
    // The values chosen to reach the shown level (empty at the first level).
    const QList<QVariant>& path() const { return path_; }
    int depth() const { return int(levels_.size()); }
    // The back row "戻る" of a second level, else null.
    QWidget* backRow() const { return back_; }

    void choose(int index) override;
    // Returns to the previous level.
    void back();

    // Replaces what choosing a value does.
    void setSelectionHandler(std::function<void(const QVariant&)> onSelected) {
        options_.onSelected = std::move(onSelected);
    }
    // The old level's opacity while a level change fades it out (0 when none shows).
    double levelFadeOpacity() const;

    // The standard row's title for an option (the label's text, else the value's text).
    static QString titleFor(const series::SeriesChoiceOption& option);

protected:
    int contentHeightFor(int width) const override;

private:
    void buildLevel(bool animate);
    void followHeight();

    Options options_;
    QList<QList<series::SeriesChoiceOption>> levels_;
    QList<QVariant> path_;
    QPointer<QWidget> back_;
    class LevelFade;
    LevelFade* fade_ = nullptr;
    // The panel's height while it follows a level change (negative: its content's).
    series::AnimatedValue<double>* height_ = nullptr;
};

// The named arguments of showNotesGlassChoices.
struct NotesGlassChoicesArgs {
    QList<QVariant> destructive{};
    NotesSubOptions subOptions{};
    // The panel joins this tap-region group (a press inside it is not outside the group);
    // empty: none.
    QString tapRegionGroup{};
    bool textOnly = false;
    // The current value (invalid: none).
    QVariant value{};
    double width = 280;
};

// Shows the options in an anchored panel (spring entrance, aligned to the anchor's end,
// padding 6, glass). The future ends with the chosen value, or nothing when the panel
// was dismissed. `anchor` is in window coordinates (series::seriesAnchorRect).
QFuture<std::optional<series::SeriesChoiceResult>> showNotesGlassChoices(QWidget* context, const QRectF& anchor,
                                                                         QList<series::SeriesChoiceOption> options,
                                                                         NotesGlassChoicesArgs args = {});

}  // namespace notes
