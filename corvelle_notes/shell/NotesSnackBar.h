#pragma once

// The bottom snack bar: a dark card with one message at the bottom of the nearest
// overlay, which goes away by itself after its duration. It may carry one action at its
// end; pressing it runs the action and removes the bar. A persistent bar stays until its
// action is pressed or it is hidden.

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QTimer;

namespace notes {

struct NotesSnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

class NotesSnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 560;

    NotesSnackBar(const QString& message, int durationMs, QWidget* parent = nullptr);
    NotesSnackBar(const QString& message, int durationMs, const NotesSnackBarAction& action, bool persistent,
                  QWidget* parent = nullptr);
    ~NotesSnackBar() override;

    QString message() const { return message_; }
    // The action's button, or null.
    QAbstractButton* actionButton() const { return actionButton_; }
    bool persistent() const { return persistent_; }
    // The card's place in a host of the given size above the bottom padding.
    QRect placeIn(QSize host, double bottomPadding) const;
    bool timerActive() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The bar is done: its time ran out or its action was pressed.
    void expired();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double actionWidth() const;

    QString message_;
    QTimer* timer_ = nullptr;
    QAbstractButton* actionButton_ = nullptr;
    std::function<void()> onAction_;
    bool persistent_ = false;
};

// Shows the message in the nearest overlay of the context for `durationMs`; does nothing
// when the context has no overlay. Returns the bar, or null.
NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message,
                                 int durationMs = NotesSnackBar::kDefaultDurationMs);
// The same with an action; a persistent bar has no timer.
NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message, int durationMs,
                                 const NotesSnackBarAction& action, bool persistent);
// Removes every bottom snack bar shown in the nearest overlay of the context.
void hideNotesSnackBars(QWidget* context);

}  // namespace notes
