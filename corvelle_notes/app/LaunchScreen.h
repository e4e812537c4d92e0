#pragma once

// The home page below the device-login link gate. Its first frame shows the application
// icon (124 by 124, corners of radius 30, centred); after that frame it cross-fades over
// 120 ms to the library inside the account completion gate, and decides once what
// follows: the first-run introduction, the what's-new check, or nothing when a
// device-login link has arrived (the link gate takes over).

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace series {
template <class T>
class AnimatedValue;
}

namespace notes {

class LaunchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 124;
    static constexpr qreal kIconRadius = 30;
    static constexpr int kCrossFadeMs = 120;
    static constexpr const char* kIconAsset = "app_icon_original.png";

    // Opens the first-run introduction over the context; ends when it has closed.
    using Introduction = std::function<QFuture<void>(QWidget* context)>;
    // Shows the what's-new sheet of this version; ends when it has closed.
    using WhatsNew = std::function<QFuture<void>(QWidget* context)>;
    // Builds the library page (the default is LibraryScreen).
    using LibraryFactory = std::function<QWidget*()>;
    static void setIntroduction(Introduction introduction);
    static void setWhatsNew(WhatsNew whatsNew);
    static void setLibraryFactory(LibraryFactory factory);

    explicit LaunchScreen(QWidget* parent = nullptr);
    ~LaunchScreen() override;

    bool ready() const { return ready_; }
    // The library page inside its gate, once ready.
    QWidget* content() const { return content_; }
    // The icon page's opacity: 1 before ready, 0 once the cross-fade has ended.
    qreal iconOpacity() const;

    // Acknowledges this version once the platform reports it as installed, showing the
    // what's-new sheet first unless acknowledgeOnly. Never fails.
    QFuture<void> showInstalledNotes(bool acknowledgeOnly = false);

    // The icon, scaled to the size for this ratio, with its corners rounded (cached).
    static QImage iconImage(qreal devicePixelRatio);
    // Paints the icon page (background and icon) into rect.
    static void paintIconPage(QPainter& painter, const QRect& rect, const QColor& background, qreal devicePixelRatio,
                              qreal opacity = 1.0);

Q_SIGNALS:
    // The first frame has been produced and the screen went ready.
    void becameReady();
    // The introduction closed, or the what's-new check ended.
    void followUpFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class IconPage;

    void becomeReady();
    void decideWhatFollows();
    bool isOnTop() const;

    bool ready_ = false;
    bool decided_ = false;
    QPointer<QWidget> content_;
    IconPage* iconPage_ = nullptr;
    series::AnimatedValue<double>* fade_ = nullptr;
};

}  // namespace notes
