#pragma once

// The bottom snack bar: a dark card with one message at the bottom of the nearest
// overlay, which goes away by itself after its duration.

#include <QString>
#include <QWidget>

class QTimer;

namespace notes {

class NotesSnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 560;

    NotesSnackBar(const QString& message, int durationMs, QWidget* parent = nullptr);
    ~NotesSnackBar() override;

    QString message() const { return message_; }
    // The card's place in a host of the given size above the bottom padding.
    QRect placeIn(QSize host, double bottomPadding) const;
    bool timerActive() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void expired();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    QTimer* timer_ = nullptr;
};

// Shows the message in the nearest overlay of the context for `durationMs`; does nothing
// when the context has no overlay. Returns the bar, or null.
NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message,
                                 int durationMs = NotesSnackBar::kDefaultDurationMs);

}  // namespace notes
