#pragma once

// The writing tools card "書くための道具", under a card header with its close button, in a
// scrolling list: the writing settings, the writing zoom window and the whole-page memo;
// the drafting aids; the favourite pen sets; the saved stamps. The lists are read from the
// preferences at every rebuild; each row hands the entry it shows (its position and a copy
// of its map) to its action, so that the editor can tell a stale row from the current list.
//
// Rows are named for tests and assistive technology: "writing-tools-settings",
// "writing-tools-zoom-window", "writing-tools-memo", "writing-tools-aid-<kind>" (ruler,
// protractor, compass), "pen-sets" with "pen-set-save", "pen-set-<i>" with
// "pen-set-delete-<i>", "stamp-<i>" with "stamp-delete-<i>".

#include <boost/json/object.hpp>

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace notes {

class ActionListRow;
class NotesCardHeader;

// The position of an entry in its list and the entry as the row showed it.
struct WritingToolsEntry {
    int index = -1;
    boost::json::object entry;
};

struct WritingToolsMenuActions {
    std::function<void()> close{};
    // The application settings (pressure, snapping, handedness); none: the row is left out.
    std::function<void()> settings{};
    std::function<void()> memo{};
    std::function<void()> savePenSet{};
    std::function<void(const WritingToolsEntry&)> applyPenSet{};
    std::function<void(const WritingToolsEntry&)> deletePenSet{};
    std::function<void(const WritingToolsEntry&)> insertStamp{};
    std::function<void(const WritingToolsEntry&)> deleteStamp{};
    // A drafting aid row: adds or removes an aid of that kind.
    std::function<void(const QString& kind)> toggleAid{};
    // "拡大筆記窓": opens or closes the writing zoom window; none: the row is left out.
    std::function<void()> toggleZoom{};
};

// A round 40 x 40 icon button at the end of a row: a Material glyph, or the trash icon.
class RowIconButton : public QAbstractButton {
    Q_OBJECT
public:
    RowIconButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }
    // Drawn faint (an open lock beside the closed one).
    void setFaint(bool faint);
    void setIcon(const QString& icon, double size = 22);
    QString icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString icon_;
    double size_ = 22;
    bool faint_ = false;
    bool hovered_ = false;
};

class WritingToolsMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("書くための道具");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kSettings = QStringLiteral("筆圧・吸着・利き手");
    static inline const QString kSettingsSubtitle = QStringLiteral("書き心地を自分に合わせる");
    static inline const QString kMemo = QStringLiteral("ページ全体のメモ");
    static inline const QString kZoomWindow = QStringLiteral("拡大筆記窓");
    static inline const QString kZoomWindowSubtitle = QStringLiteral("ページ全体を見ながら、細かく書く");
    static inline const QString kPenSets = QStringLiteral("ペンのお気に入りセット");
    static inline const QString kPenSetsSubtitle = QStringLiteral("今のペンを、名前を付けて保存");
    static inline const QString kSavePenSet = QStringLiteral("今のセットを保存");
    static inline const QString kPenSetName = QStringLiteral("ペンセット");
    static inline const QString kDeletePenSet = QStringLiteral("セットを削除");
    static inline const QString kStamps = QStringLiteral("スタンプ");
    static inline const QString kDraftingTools = QStringLiteral("製図道具");
    static inline const QString kStampName = QStringLiteral("スタンプ");
    static inline const QString kDeleteStamp = QStringLiteral("スタンプを削除");
    static inline const QString kNoStamps = QStringLiteral("投げ縄で図や表を選び、整理メニューから保存できます。");
    static inline const QString kPenSetTitle = QStringLiteral("ペンセットの名前");
    static inline const QString kPenSetHint = QStringLiteral("授業用・数学用など");
    // The editor's notices.
    static inline const QString kPenSetSaveFailed = QStringLiteral("ペンセットを保存できませんでした。");
    static inline const QString kNoSavedPens = QStringLiteral("保存されたペンがありません。");
    static inline const QString kSettingsSaveFailed = QStringLiteral("設定を保存できませんでした。");
    static inline const QString kDeleteFailed = QStringLiteral("削除を保存できませんでした。");
    static constexpr double kMaxWidth = 410;
    static constexpr double kMaxHeight = 620;

    explicit WritingToolsMenu(WritingToolsMenuActions actions, QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    // Builds the list again from the preferences.
    void rebuild();
    // The named row or trailing button of the list now (see the header comment), or null.
    ActionListRow* row(const QString& name) const;
    QAbstractButton* button(const QString& name) const;
    // The titles of the pen set rows and of the stamp rows, in order.
    QStringList penSetTitles() const;
    QStringList stampTitles() const;
    // The hint shown in place of the stamps while there are none.
    bool showsNoStampsHint() const;

private:
    WritingToolsMenuActions actions_;
    NotesCardHeader* header_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

}  // namespace notes
