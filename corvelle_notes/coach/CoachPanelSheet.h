#pragma once

// A small sheet inside the chat panel rather than a route: a dimming barrier over the
// whole panel and a card that slides up from the bottom with a centred title, a close
// button and a scrolling body. The body's builder gets `finish`, which closes the sheet
// with a value; the barrier, the close button and Escape close it with nothing.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class CoachPanelSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static constexpr int kTitleInset = 62;
    static constexpr double kRadius = 28;
    static constexpr int kSlideMs = 240;
    static constexpr double kBarrierOpacity = 0.25;
    inline static const QString kDismissLabel = QStringLiteral("操作を閉じる");

    using Finish = std::function<void(std::optional<QString>)>;
    using Builder = std::function<QWidget*(const Finish& finish)>;

    // Lies over the whole of `panel` and follows its size.
    CoachPanelSheet(QWidget* panel, const QString& title, const Builder& builder);
    ~CoachPanelSheet() override;

    // A future for the sheet's value; every request made while it is open gets the same value.
    QFuture<std::optional<QString>> result();
    // Closes the sheet with `value` (once; later calls do nothing).
    void finish(std::optional<QString> value);
    bool finished() const { return finished_; }

    QWidget* card() const { return card_; }
    QWidget* body() const { return body_; }
    QString title() const { return title_; }
    // The card's place in the panel now (it slides up from below the panel).
    QRect cardGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QString title_;
    QWidget* card_ = nullptr;
    QWidget* body_ = nullptr;
    series::AnimatedValue<double> slide_{0.0};
    QList<std::shared_ptr<QPromise<std::optional<QString>>>> waiting_;
    bool finished_ = false;
};

}  // namespace notes
