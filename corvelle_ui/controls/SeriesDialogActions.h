#pragma once

// The kit's action column of dialogs: the buttons at full width, the last one of the
// list on top (so a list "cancel, confirm" shows the confirm above the cancel), each
// with 6 pixels of space above it.

#include <QList>
#include <QWidget>

namespace series {

class SeriesDialogActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;

    // Takes the buttons.
    explicit SeriesDialogActions(QList<QWidget*> actions, QWidget* parent = nullptr);

    // The buttons in the order given.
    const QList<QWidget*>& actions() const { return actions_; }

private:
    QList<QWidget*> actions_;
};

}  // namespace series
