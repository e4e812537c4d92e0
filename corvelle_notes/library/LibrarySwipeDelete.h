#pragma once

// A list row that is swiped to the left to move its notebook to the trash. The content
// slides left and uncovers a red capsule at the right edge that grows with the swipe;
// released past the threshold (the row's height) the content slides out and the row calls
// its delete operation, released short of it the row slides back. All rows of one grid share
// one owner, so at most one row stands open.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

template <typename T>
class QPromise;

namespace series {
class PointerArea;
}

namespace notes {

class ObservableText;
class TrailingDeleteDrag;
struct NoteGridSwipeRow;

class LibrarySwipeDelete : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kCapsuleColor = 0xFFF05B52;
    static constexpr int kCapsuleMargin = 4;
    static constexpr double kCapsuleGap = 8;
    static constexpr double kOvershoot = 12;
    static constexpr int kDragOutMs = 110;
    static constexpr int kSettleMs = 220;
    static constexpr double kUnboundedThreshold = 82;

    using DeleteOperation = std::function<QFuture<bool>()>;

    LibrarySwipeDelete(const QString& id, ObservableText* owner, DeleteOperation onDelete, QWidget* content,
                       bool enabled, QWidget* parent = nullptr);
    ~LibrarySwipeDelete() override;

    // The row the grid asks for: its `enabled` test is asked again at every pointer down
    // and before a commit.
    static LibrarySwipeDelete* forGridRow(const NoteGridSwipeRow& row, QWidget* parent = nullptr);

    QString id() const { return id_; }
    QWidget* content() const { return content_; }
    ObservableText* owner() const { return owner_; }
    bool isSwipeEnabled() const { return enabled_; }

    // The inputs a rebuild may change.
    void setOwner(ObservableText* owner);
    void setSwipeEnabled(bool enabled);
    // A test that gives `enabled` anew whenever it matters (none: the flag stays as set).
    void setEnabledTest(std::function<bool()> test) { enabledTest_ = std::move(test); }
    // Asks the enabled test, when there is one, and applies its answer.
    void refreshEnabled();
    void setOnDelete(DeleteOperation onDelete) { onDelete_ = std::move(onDelete); }

    // The revealed width: how far the content is shifted to the left.
    double reveal() const { return motion_.value(); }
    double threshold() const { return threshold_; }
    double rowWidth() const { return rowWidth_; }
    bool committing() const { return committing_; }
    bool dragging() const { return dragging_; }
    bool isOpen() const { return reveal() > 0; }
    // The row's accessibility action, offered while the row may commit.
    static QString deleteActionName() { return QStringLiteral("削除"); }
    bool deleteActionAvailable() const { return enabled_ && !committing_; }

    // One horizontal drag step (negative to the left).
    void dragBy(double dx);
    // The release: commits above the threshold, closes below it, stays exactly on it.
    void end();
    // Moves the revealed width to `target`; ends when it gets there or is stopped.
    QFuture<void> settle(double target, int durationMs = kSettleMs);
    // Settles to 0 and gives up ownership.
    QFuture<void> close();
    // Drags the content out and asks the delete operation; a refusal slides the row back.
    QFuture<void> commit();

    // The capsule (shown while the reveal is above 8) and the cover that keeps pointers off
    // the shifted content and closes the row on a tap.
    QWidget* capsule() const { return capsule_; }
    QWidget* contentShield() const { return shield_; }
    TrailingDeleteDrag* drag() const { return drag_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ownerChanged();
    void startDrag();
    void cancelDrag();
    void relayout();
    void finishSettles();

    QString id_;
    QPointer<ObservableText> owner_;
    QMetaObject::Connection ownerConnection_;
    DeleteOperation onDelete_;
    QPointer<QWidget> content_;
    bool enabled_;
    std::function<bool()> enabledTest_;

    series::AnimatedValue<double> motion_{0.0};
    double rowWidth_ = 0;
    double threshold_ = kUnboundedThreshold;
    bool committing_ = false;
    bool dragging_ = false;
    int lastSide_ = 0;  // -1 or +1; 0 for none
    bool destroying_ = false;

    QWidget* shield_ = nullptr;
    QWidget* capsule_ = nullptr;
    series::PointerArea* area_ = nullptr;
    TrailingDeleteDrag* drag_ = nullptr;
    std::vector<std::shared_ptr<QPromise<void>>> settles_;
};

}  // namespace notes
