#pragma once

#include "library/LibraryPillButton.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

// The card/list switch: two icon buttons in one capsule; the active one is filled with
// the primary colour and carries a white icon.
class LibraryLayoutSwitch : public QWidget {
    Q_OBJECT
public:
    LibraryLayoutSwitch(bool listLayout, std::function<void(bool listLayout)> onChanged, QWidget* parent = nullptr);
    LibraryPillButton* cards() const { return cards_; }
    LibraryPillButton* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryPillButton* cards_;
    LibraryPillButton* list_;
};

}  // namespace notes
