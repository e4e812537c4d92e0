#pragma once

// The insert tools popover's content: a header "挿入ツール" with its close button and a
// scrolling grid of tiles, three to a row, 8 apart, each 0.88 times as wide as high. A tile
// ("shape-choice-" + value) shows its preview in a box 54 high and its label below it at
// size 12: the straight line, the sticky note, the fill bucket, then every shape kind,
// outlined in the theme's text colour. A tap on a tile hands its value to `onChoose`.

#include "editor/MenuTile.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class NotesCardHeader;

struct InsertToolChoice {
    QString value;
    QString label;
};

class InsertToolTile : public MenuTile {
    Q_OBJECT
public:
    static constexpr double kPreviewHeight = 54;
    static constexpr double kIconSize = 58;
    static constexpr int kLabelSize = 12;
    static constexpr double kStrokeWidth = 3;

    InsertToolTile(const InsertToolChoice& choice, QWidget* parent = nullptr);
    const QString& value() const { return choice_.value; }
    QString label() const { return choice_.label; }
    // The box the preview is drawn in, in the tile's coordinates.
    QRectF previewRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InsertToolChoice choice_;
};

class InsertToolsMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("挿入ツール");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kTileKeyPrefix = QStringLiteral("shape-choice-");
    static inline const QString kLine = QStringLiteral("@line");
    static inline const QString kSticky = QStringLiteral("@sticky");
    static inline const QString kFill = QStringLiteral("@fill");
    static constexpr double kMaxWidth = 420;
    static constexpr double kMaxHeight = 720;
    static constexpr int kColumns = 3;
    static constexpr int kGap = 8;
    static constexpr double kTileAspect = 0.88;

    // The shape kinds a page object can carry, with their labels, in the popover's order.
    static const QList<InsertToolChoice>& shapes();
    // Every tile in order: the line, the sticky note and the fill, then the shapes.
    static QList<InsertToolChoice> choices();

    InsertToolsMenu(std::function<void(const QString&)> onChoose, std::function<void()> onClose,
                    QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    QList<InsertToolTile*> tiles() const { return tiles_; }
    InsertToolTile* tile(const QString& value) const;

private:
    NotesCardHeader* header_;
    QList<InsertToolTile*> tiles_;
};

}  // namespace notes
