#pragma once

// The library's create button: a stadium-shaped filled button with a rounded plus and
// "新規作成", keyed "library-create-button", that swells under the press motion of glass
// controls and stretches toward a finger dragged past its edge.

#include <QRgb>
#include <QWidget>

#include <functional>

namespace series {
class SeriesGlassNavigationMotion;
}

namespace notes {

class NotesElasticSurface;

class RefreshCreateButton : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kKey = "library-create-button";
    static constexpr QRgb kBackground = 0xFF3E5D83;
    static constexpr QRgb kForeground = 0xFFFFFFFF;
    static constexpr double kIconSize = 24;
    static constexpr double kFontSize = 16;
    static constexpr int kMinHeight = 52;
    static constexpr int kHorizontalPadding = 22;
    static constexpr int kIconGap = 8;
    static constexpr double kStretch = 2.4;

    explicit RefreshCreateButton(std::function<void()> onPressed, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);

    // The filled button itself (keyed "library-create-button").
    QWidget* button() const { return button_; }
    series::SeriesGlassNavigationMotion* motion() const { return motion_; }
    NotesElasticSurface* elastic() const { return elastic_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> onPressed_;
    NotesElasticSurface* elastic_ = nullptr;
    series::SeriesGlassNavigationMotion* motion_ = nullptr;
    QWidget* button_ = nullptr;
};

}  // namespace notes
