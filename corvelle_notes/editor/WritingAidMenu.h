#pragma once

// The drafting aids popover "製図道具": a header with its close button, a grid of the aid
// kinds (three to a row, 8 apart, not scrolling; the compass is not offered yet), a hint and the text button that
// leads on to the writing tools. A tile ("writing-aid-" + kind) shows the kind's icon at
// the aspect 76 : 68 and its label at size 11; a tap hands its kind to `onChoose`.

#include "editor/MenuTile.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace notes {

class NotesCardHeader;

class WritingAidTile : public MenuTile {
    Q_OBJECT
public:
    static constexpr int kLabelSize = 11;
    static constexpr double kIconWidth = 60;

    WritingAidTile(const QString& kind, const QString& label, QWidget* parent = nullptr);
    const QString& kind() const { return kind_; }
    QString label() const { return label_; }
    QSize sizeHint() const override { return {120, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString kind_;
    QString label_;
};

class WritingAidMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("製図道具");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kTileKeyPrefix = QStringLiteral("writing-aid-");
    static inline const QString kHint =
        QStringLiteral("タップで追加。手のツールで道具をドラッグ、二本指で拡大・回転できます。");
    static inline const QString kMoreTools = QStringLiteral("筆記の設定・その他の道具");
    static constexpr double kMaxWidth = 420;
    static constexpr int kColumns = 3;
    static constexpr int kGap = 8;

    WritingAidMenu(std::function<void(const QString&)> onChoose, std::function<void()> onMoreTools,
                   std::function<void()> onClose, QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    QList<WritingAidTile*> tiles() const { return tiles_; }
    WritingAidTile* tile(const QString& kind) const;
    QPushButton* moreTools() const { return moreTools_; }

private:
    NotesCardHeader* header_ = nullptr;
    QList<WritingAidTile*> tiles_;
    QPushButton* moreTools_ = nullptr;
};

}  // namespace notes
