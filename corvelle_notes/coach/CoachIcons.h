#pragma once

// The coach's pictures: the Sagebloom face with its eyes (`AnimatedSagebloomIcon`), the
// camera and photo glyphs of the chat composer (`MediaPickerIcon`) and the paper-plane
// send glyph (`SendIcon`).

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class QTimer;

namespace notes {

// The clip that removes the eyes from the face picture in a box of the given size: the
// whole box less the band from 34 % to 65 % of the width and 40 % to 57 % of the height.
QPainterPath sagebloomWithoutEyes(QSizeF box);
// The band that clip removes.
QRectF sagebloomEyeBand(QSizeF box);
// The dilation radius of the face's strokes at a size: 0.5, or 0.35 below 32.
double sagebloomDilation(double size);

// Paints the face (picture and eyes) in a square.
void paintSagebloomFace(QPainter& painter, const QRectF& square, const QColor& color, bool greeting);

// A sticky note with its corner turned, in the icon's square, with the painter's pen.
void paintStickyNote(QPainter& painter, const QRectF& r);

class AnimatedSagebloomIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGreetingMs = 1100;

    explicit AnimatedSagebloomIcon(double size = 40, std::optional<QColor> color = std::nullopt,
                                   QWidget* parent = nullptr);
    ~AnimatedSagebloomIcon() override;

    bool greeting() const { return greeting_; }
    bool greetingTimerRunning() const;
    // A pointer going down on the face: arched eyes until 1.1 s after the last one.
    void greet();
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double size_;
    std::optional<QColor> color_;
    bool greeting_ = false;
    QTimer* greetingTimer_;
};

class MediaPickerIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 22;
    explicit MediaPickerIcon(bool camera, QWidget* parent = nullptr);
    bool camera() const { return camera_; }
    static void paintGlyph(QPainter& painter, const QRectF& square, bool camera, const QColor& color);
    QSize sizeHint() const override { return QSize(kSize, kSize); }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool camera_;
    std::optional<QColor> color_;
};

class SendIcon : public QWidget {
    Q_OBJECT
public:
    explicit SendIcon(double size = 24, QWidget* parent = nullptr);
    static void paintGlyph(QPainter& painter, const QRectF& square, const QColor& color);
    QSize sizeHint() const override;
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    std::optional<QColor> color_;
};

// An asset picture of "assets/icons" tinted with a colour (its alpha kept).
QImage tintedCoachAsset(const QString& fileName, QSize pixels, const QColor& color);

}  // namespace notes
