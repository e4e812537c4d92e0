#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace notes {

// The onboarding illustration: "assets/images/onboarding-login-front-v1.png" scaled to
// fit inside the widget with its aspect kept. It paints from its own scaled pixmap (made
// again only when its size changes; until then the old one is drawn), takes no input and
// is hidden from assistive technology.
class SeriesOnboardingArt : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAsset = "images/onboarding-login-front-v1.png";

    explicit SeriesOnboardingArt(QWidget* parent = nullptr);

    // The illustration as read from the assets folder (read once; a null image when it
    // cannot be read).
    static QImage image();
    // Where an image of the given size is drawn inside a box: fitted, centred.
    static QRectF fittedRect(QSizeF image, QSizeF box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap scaled_;
};

}  // namespace notes
