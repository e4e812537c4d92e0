#pragma once

// The arithmetic of the library grid: margins, column counts, cell sizes and positions,
// the pinch's limits and its elastic overshoot, and the live reorder of a dragged item.
// Pure functions of their inputs, so the grid widget and the tests share them.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace notes {

namespace note_grid {
inline constexpr double kColumnGap = 16;
inline constexpr double kWideMargin = 56;
inline constexpr double kNarrowMargin = 20;
inline constexpr double kWideFrom = 1000;
inline constexpr double kListRowHeight = 96;
inline constexpr double kListRowGap = 12;
inline constexpr double kCardRowGap = 20;
inline constexpr double kListTopMargin = 8;
inline constexpr double kCardTopMargin = 12;
inline constexpr double kCaption = 72;
inline constexpr double kStartCellWidth = 180;
inline constexpr double kPinchFloor = 96;
inline constexpr double kStartMaximumWidth = 640;
inline constexpr double kOvershootSoftness = 72;
inline constexpr double kElasticity = 0.22;
inline constexpr double kMinimumPinchSpan = 8;
inline constexpr double kReorderStep = 16;
inline constexpr double kPreviewCloseDistance = 12;
inline constexpr double kAutoScrollEdge = 64;
inline constexpr double kAutoScrollSpeed = 12;
inline constexpr int kLongPressMs = 350;
inline constexpr int kMoveMs = 260;
inline constexpr int kElasticMs = 380;
inline constexpr int kAutoScrollTickMs = 16;
}  // namespace note_grid

// `value` held within [low, high]. When the bounds cross (low > high) the upper bound
// wins, so a cell never grows wider than the room it stands in.
double boundedWithin(double value, double low, double high);
int boundedWithin(int value, int low, int high);

// What a layout depends on.
struct NoteGridLayoutInput {
    double offeredWidth = 0;
    double offeredHeight = 0;
    double windowWidth = 0;   // the window the grid lies in (phone or not)
    double windowHeight = 0;
    double textScale = 1;
    int itemCount = 0;
    bool listLayout = false;
    std::optional<double> cardWidth;  // the stored card width preference
    std::optional<int> gridColumns;   // the stored column preference
    bool pinching = false;
    std::optional<double> livePinchWidth;
    double lastCellWidth = note_grid::kStartCellWidth;
};

struct NoteGridLayout {
    double sideMargin = 0;
    double topMargin = 0;
    double contentWidth = 1;
    int baseColumns = 1;
    int columnCeiling = 1;
    int fitColumns = 1;
    double minimumWidth = note_grid::kPinchFloor;
    double maximumWidth = note_grid::kStartMaximumWidth;
    bool preferencesInForce = false;
    double askedWidth = 0;
    int columns = 1;
    bool continuous = false;
    double fraction = 1;  // the fractional column count (the whole count outside a pinch)
    double cellWidth = 0;
    double cellHeight = 0;
    double pitch = 0;
    double contentHeight = 0;
    double caption = note_grid::kCaption;
    bool listLayout = false;

    // The top-left corner of item i inside the content (margins not included).
    QPointF position(int index) const;
    // The gap to the left of item i (none in the first column), in content coordinates:
    // it follows the whole column count and the current cell width, never the interpolation.
    std::optional<QRectF> gapBefore(int index) const;
};

bool notePhonePortrait(double windowWidth, double windowHeight);
bool notePhoneLandscape(double windowWidth, double windowHeight);

// The height of a card cell: the card's square plus the caption under it.
double noteGridCellHeight(int columns, double width, double textScale);

NoteGridLayout layoutNoteGrid(const NoteGridLayoutInput& input);

// One pinch step: the width the fingers ask for, held within the limits, and the damped
// amount by which they ask beyond them.
struct NotePinchStep {
    double width = 0;
    double overshoot = 0;
};
NotePinchStep notePinchStep(double startWidth, double startDistance, double distance, double minimumWidth,
                            double maximumWidth);

// The scale of the grid's area while a pinch reaches past its limits.
double noteGridElasticScale(double overshoot, double cellWidth);

// The scroll speed of a drag held near the top or bottom edge of a box `height` high,
// with the pointer `y` below the box's top (negative: upward).
double noteGridAutoScrollSpeed(double y, double height);

// `order` with `dragged` moved next to `target`: before it, or right after it. Nothing
// when the list lacks one of the two.
std::optional<QStringList> noteGridMoved(const QStringList& order, const QString& dragged, const QString& target,
                                         bool before);

// The shown items: `working` (when there is one) else `items`, keeping only the ids that
// `items` still holds.
QStringList noteGridShown(const QStringList& items, const std::optional<QStringList>& working);

inline bool noteGridIsFolder(const QString& id) { return id.startsWith(QLatin1String("folder:")); }

}  // namespace notes
