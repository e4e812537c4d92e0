#pragma once

#include "corvelle_ui/routes/SeriesRoute.h"

namespace series {

// A full-screen opaque page. It enters with a short rise and a fade.
class SeriesPageRoute : public SeriesRoute {
    Q_OBJECT
public:
    explicit SeriesPageRoute(ContentBuilder builder = {}, QString name = {});

    static RouteSettings defaultSettings(QString name = {});
    // The rise of the entering page, in pixels.
    static constexpr int kRise = 24;

    void applyTransition(qreal t, qreal secondary) override;
};

// A modal route whose content places itself inside the full host (a dialog frame centred
// by the content). By default it slides up from one host height below its place; under
// reduced motion it shows at rest while its barrier still fades.
class SeriesDialogRoute : public SeriesRoute {
    Q_OBJECT
public:
    explicit SeriesDialogRoute(ContentBuilder builder = {}, RouteSettings settings = defaultSettings());

    static RouteSettings defaultSettings();

    void applyTransition(qreal t, qreal secondary) override;
};

// A modal sheet at the bottom of the host, below a top gap, at most maxWidth wide and
// centred, raised by the keyboard inset. It slides up from below.
class SeriesBottomSheetRoute : public SeriesRoute {
    Q_OBJECT
public:
    explicit SeriesBottomSheetRoute(ContentBuilder builder = {}, RouteSettings settings = defaultSettings());

    static RouteSettings defaultSettings();

    void setTopGap(int gap);
    int topGap() const { return topGap_; }
    // 0: no limit.
    void setMaxWidth(int width);
    int maxWidth() const { return maxWidth_; }
    // The sheet takes the whole height below the top gap; otherwise the content's own
    // height, up to that.
    void setFullHeight(bool full);
    bool fullHeight() const { return fullHeight_; }
    // The bottom of the sheet rises by the keyboard inset and its height shrinks by it.
    void setKeyboardInset(int inset);
    int keyboardInset() const { return keyboardInset_; }

    QRect layoutContent(const QRect& host) override;
    void applyTransition(qreal t, qreal secondary) override;

private:
    void relayout();

    int topGap_ = 0;
    int maxWidth_ = 0;
    bool fullHeight_ = true;
    int keyboardInset_ = 0;
};

// A transient route whose content is placed by a layout delegate (an anchored panel, a
// bubble). Its barrier may be transparent; with passThroughOutside it has none, and
// pointers outside the content reach the routes beneath.
class SeriesPopupRoute : public SeriesRoute {
    Q_OBJECT
public:
    // The content's rect in the host, given the host's rect and the content.
    using LayoutDelegate = std::function<QRect(const QRect& host, QWidget* content)>;
    // Shapes the content for t; the route adds no transition of its own.
    using TransitionDelegate = std::function<void(SeriesPopupRoute& route, qreal t)>;

    explicit SeriesPopupRoute(ContentBuilder builder = {}, RouteSettings settings = defaultSettings());

    static RouteSettings defaultSettings();

    void setLayoutDelegate(LayoutDelegate delegate);
    void setTransitionDelegate(TransitionDelegate delegate) { transition_ = std::move(delegate); }
    void setPassThroughOutside(bool passThrough);

    QRect layoutContent(const QRect& host) override;
    void applyTransition(qreal t, qreal secondary) override;

    using SeriesRoute::restingContentRect;

private:
    LayoutDelegate layout_;
    TransitionDelegate transition_;
};

}  // namespace series
