#pragma once

// The layers panel's content: the header "ページのレイヤー" with its close button, the hint,
// one row per layer of the current page with the frontmost layer first, and the add
// button under the rows. It keeps no data: every rebuild reads the page again, and every
// control hands the page id and layer id it showed to its action, so that the editor can
// ignore a control whose page or layer is gone.
//
// A row (tile "drawing-layer-" + id) holds the visibility button, the name with its
// subtitle ("書き込み先" for the write target, else "長押しで移動"), the lock and rename
// buttons and a drag handle. A tap on the row chooses the write target; a press on the
// handle, or a long press on the row, lifts it, and the release reports the old position
// and the new one counted after the row was taken out (a release where it started reports
// nothing).

#include "model/NotePage.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace notes {

class NotesPopoverHeader;
class LayersPanel;

struct LayersPanelActions {
    std::function<void()> close{};
    std::function<void(const QString& pageId)> add{};
    std::function<void(const QString& pageId, const QString& layerId)> toggleVisible{};
    std::function<void(const QString& pageId, const QString& layerId)> toggleLocked{};
    std::function<void(const QString& pageId, const QString& layerId)> rename{};
    std::function<void(const QString& pageId, const QString& layerId)> choose{};
    // Positions in the rows' order (frontmost first).
    std::function<void(const QString& pageId, const QString& layerId, int from, int to)> reorder{};
};

class LayerRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kLongPressMs = 500;

    LayerRow(LayersPanel& panel, const DrawingLayer& layer, bool writeTarget, QWidget* parent = nullptr);

    QString layerId() const { return id_; }
    QString name() const { return name_; }
    QString subtitle() const;
    bool writeTarget() const { return writeTarget_; }
    bool dragging() const { return dragging_; }
    QAbstractButton* visibilityButton() const { return visibility_; }
    QAbstractButton* lockButton() const { return lock_; }
    QAbstractButton* renameButton() const { return rename_; }
    QWidget* dragHandle() const { return handle_; }
    // A drag of the row (from its handle or after a long press) to a y in the panel's rows.
    void beginDrag();
    void endDrag(double rowsY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LayersPanel& panel_;
    QString id_;
    QString name_;
    bool visible_;
    bool writeTarget_;
    bool dragging_ = false;
    bool pressed_ = false;
    QAbstractButton* visibility_ = nullptr;
    QAbstractButton* lock_ = nullptr;
    QAbstractButton* rename_ = nullptr;
    QWidget* handle_ = nullptr;
    QLabel* title_ = nullptr;
    QTimer* longPress_ = nullptr;
};

class LayersPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("ページのレイヤー");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kHint = QStringLiteral("長押しで並べ替え。上のレイヤーほど手前に表示。");
    static inline const QString kAdd = QStringLiteral("レイヤーを追加");
    static inline const QString kHide = QStringLiteral("レイヤーを非表示");
    static inline const QString kShow = QStringLiteral("レイヤーを表示");
    static inline const QString kLock = QStringLiteral("ロック");
    static inline const QString kUnlock = QStringLiteral("ロック解除");
    static inline const QString kRename = QStringLiteral("レイヤー名を変更");
    static inline const QString kWriteTarget = QStringLiteral("書き込み先");
    static inline const QString kMoveHint = QStringLiteral("長押しで移動");
    static inline const QString kRenameTitle = QStringLiteral("レイヤー名");
    static constexpr double kMaxHeight = 450;

    LayersPanel(std::function<NotePagePtr()> page, LayersPanelActions actions, QWidget* parent = nullptr);

    // Builds the rows again from the page.
    void rebuild();
    QString pageId() const { return pageId_; }
    const LayersPanelActions& actions() const { return actions_; }
    // The rows in order (frontmost layer first), and the row of a layer.
    QList<LayerRow*> rows() const;
    LayerRow* row(const QString& layerId) const;
    QStringList rowNames() const;
    QAbstractButton* addButton() const { return add_; }
    // The position a row dropped at this y (in the rows' coordinates) takes once it is
    // taken out of the list.
    int dropPosition(const LayerRow* dragged, double rowsY) const;
    QWidget* rowsArea() const { return list_; }

private:
    std::function<NotePagePtr()> page_;
    LayersPanelActions actions_;
    QString pageId_;
    NotesPopoverHeader* header_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QAbstractButton* add_ = nullptr;
};

}  // namespace notes
