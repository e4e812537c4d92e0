#pragma once

// The lasso filter menu: the content of the tool popover that the select tool opens when
// it is chosen again (or while a selection is shown). A scrolling column
// ("lasso-target-panel") with the header "投げ縄の対象" and one switch row per lasso kind
// ("lasso-filter-" + kind), each with its icon and label, on while the lasso takes that
// kind. Turning a switch changes the filter and drops the selection.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class EditorSelection;
class NotesCardHeader;
class NotesSwitchRow;

class LassoTargetMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPanelKey = QStringLiteral("lasso-target-panel");
    static inline const QString kTitle = QStringLiteral("投げ縄の対象");
    static inline const QString kClose = QStringLiteral("設定を閉じる");
    static constexpr double kMaxWidth = 320;
    static constexpr double kMaxHeight = 420;

    // `onClose` closes the popover.
    LassoTargetMenu(EditorSelection& selection, std::function<void()> onClose, QWidget* parent = nullptr);

    NotesCardHeader* header() const { return header_; }
    // The switch row of a kind ("ink", "photo", "sticky", "text", "shape"), or none.
    NotesSwitchRow* row(const QString& kind) const;
    // Shows the filter as it is now.
    void refresh();

private:
    EditorSelection& selection_;
    NotesCardHeader* header_;
    QList<std::pair<QString, NotesSwitchRow*>> rows_;
};

}  // namespace notes
