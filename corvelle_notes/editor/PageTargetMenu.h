#pragma once

// The page list that a copy or move of a selection goes to ("送り先のページ"): the content
// of a tool popover without a tail. Row i ("page-target-" + i) reads "ページ " + (i + 1);
// its second line tells the current page and a page whose active layer is hidden or
// locked, and only the other writable pages can be tapped.

#include "model/NotePage.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class ActionListRow;
class NotesCardHeader;

struct PageTargetRow {
    QString label;
    QString subtitle;
    bool enabled = false;
    bool operator==(const PageTargetRow&) const = default;
};

class PageTargetMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("送り先のページ");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static inline const QString kCurrent = QStringLiteral("現在のページ");
    static inline const QString kLayerLocked = QStringLiteral("書き込みできないレイヤーです");
    static inline const QString kNotWritable = QStringLiteral("送り先に書き込めません。");
    static constexpr double kMaxWidth = 340;
    static constexpr double kMaxHeight = 430;

    static QList<PageTargetRow> rows(const QList<NotePagePtr>& pages, int current);

    // `onChoose` gets the index of a tapped page; `onClose` the header's close button.
    PageTargetMenu(const QList<PageTargetRow>& rows, std::function<void(int)> onChoose, std::function<void()> onClose,
                   QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    ActionListRow* row(int index) const { return index >= 0 && index < rows_.size() ? rows_[index] : nullptr; }

private:
    NotesCardHeader* header_ = nullptr;
    QList<ActionListRow*> rows_;
};

}  // namespace notes
