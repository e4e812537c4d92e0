#pragma once

#include "library/LibraryGlyph.h"
#include "library/LibraryPillButton.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace notes {

// The search field: a rounded box with a search glyph, the state's line edit and, while
// it holds text, a clear button "検索をクリア".
class LibrarySearchFrame : public QWidget {
    Q_OBJECT
public:
    LibrarySearchFrame(QLineEdit* field, std::function<void()> onClear, QWidget* parent = nullptr);
    // Follows the field's text: the clear button shows while it is not empty.
    void refresh();
    LibraryPillButton* clearButton() const { return clear_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QLineEdit> field_;
    LibraryGlyph* glyph_;
    LibraryPillButton* clear_;
};

}  // namespace notes
