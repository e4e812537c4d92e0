#include "editor/WritingZoomWindow.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/paint/RowBands.h"
#include "design/NotesHapticSlider.h"
#include "documents/RenderNotePage.h"
#include "editor/EditorObservables.h"
#include "editor/InkPainterNode.h"
#include "editor/InkRepaintBoundary.h"
#include "editor/LiveInkLayer.h"
#include "engine/Async.h"
#include "ink/LiveInkCache.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace notes {

// --- geometry -----------------------------------------------------------------------------------

double WritingZoomGeometry::windowWidth(double screenWidth) { return std::min(screenWidth - 2 * kMargin, kMaxWidth); }

QRectF WritingZoomGeometry::region(QPointF origin, double screenWidth, QSizeF page) {
    const double width = std::min(page.width(), windowWidth(screenWidth) / kMagnification);
    const double height = std::min(page.height(), kRegionHeight);
    const double left = std::clamp(origin.x(), 0.0, std::max(0.0, page.width() - width));
    const double top = std::clamp(origin.y(), 0.0, std::max(0.0, page.height() - height));
    return {left, top, width, height};
}

QRectF WritingZoomGeometry::shifted(const QRectF& region, QSizeF page, double x, double y) {
    const double left = std::clamp(x, 0.0, std::max(0.0, page.width() - region.width()));
    const double top = std::clamp(y, 0.0, std::max(0.0, page.height() - region.height()));
    return {left, top, region.width(), region.height()};
}

QRectF WritingZoomGeometry::pane(QSizeF editor, double bottomInset, bool leftHanded, double height) {
    const double width = windowWidth(editor.width());
    const double left = leftHanded ? kMargin : editor.width() - kMargin - width;
    const double top = editor.height() - bottomInset - kAboveBottom - height;
    return {left, top, width, height};
}

// --- the strip ------------------------------------------------------------------------------

// The page's rendering, placed and sized as the page at the strip's scale. The part under
// the strip is scaled once per rendering or region, so a repaint only copies pixels.
class WritingZoomStrip::BackgroundNode : public series::CanvasNode {
public:
    BackgroundNode() { setPointerPolicy(series::PointerPolicy::Ignore); }
    void set(const QImage& image, const QRectF& place, const QRectF& clip) {
        if (image.cacheKey() == image_.cacheKey() && place == place_ && clip == bounds())
            return;
        image_ = image;
        place_ = place;
        setBounds(clip);
        shown_ = QImage();
        if (!image_.isNull() && !place_.isEmpty() && !clip.isEmpty()) {
            // The strip's box in the image's pixels.
            const double sx = image_.width() / place_.width();
            const double sy = image_.height() / place_.height();
            const QRectF source((clip.left() - place_.left()) * sx, (clip.top() - place_.top()) * sy,
                                clip.width() * sx, clip.height() * sy);
            const QImage part = image_.copy(source.toAlignedRect());
            if (!part.isNull())
                shown_ = part.scaled(clip.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // A picture that fills the strip's box on whole pixels is laid on the paper once, so
        // that a repaint draws only its own part of it.
        opaque_ = !shown_.isNull() && QRectF(clip.toRect()) == clip && shown_.size() == clip.size().toSize();
        if (opaque_) {
            QImage paper(shown_.size(), QImage::Format_ARGB32_Premultiplied);
            paper.fill(Qt::white);
            QPainter(&paper).drawImage(0, 0, shown_);
            shown_ = std::move(paper);
        }
        markNeedsPaint();
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        if (!opaque_)
            painter.fillRect(bounds(), Qt::white);
        if (!shown_.isNull())
            painter.drawImage(bounds().topLeft(), shown_);
    }
    // What a repaint of this part of the strip shows beneath the live stroke: the host's
    // ground, then the page's picture (or a copy of it with more laid on), within the
    // painter's clip.
    void paintPart(QPainter& painter, const QRect& part, const QColor& ground, const QImage* picture = nullptr) const {
        const QRectF box = bounds() & QRectF(part);
        if (box != QRectF(part))
            painter.fillRect(part, ground);
        if (box.isEmpty())
            return;
        if (opaque_) {
            painter.drawImage(box.topLeft(), picture ? *picture : shown_, box.translated(-bounds().topLeft()));
            return;
        }
        painter.fillRect(box, Qt::white);
        if (!shown_.isNull())
            painter.drawImage(bounds().topLeft(), shown_);
    }

    // The picture on the paper, covering the strip's box on whole pixels; null otherwise.
    const QImage* opaquePicture() const { return opaque_ ? &shown_ : nullptr; }

private:
    QImage image_;
    // The picture's part the strip shows, on the paper when it covers the box (opaque_).
    QImage shown_;
    bool opaque_ = false;
    QRectF place_;
};

WritingZoomStrip::WritingZoomStrip(QWidget* parent) : series::CanvasHost(parent) {
    setObjectName(QStringLiteral("writing-zoom-strip"));
    background_ = root()->addChild(std::make_unique<BackgroundNode>());
    series::PointerArea::attach(this)->addListener(series::contactPhases(), [this](series::PointerEvent& event) {
        if (onPointer)
            onPointer(event);
    });
}

double WritingZoomStrip::scale() const {
    return content_.region.width() > 0 ? width() / content_.region.width() : WritingZoomGeometry::kMagnification;
}

QPointF WritingZoomStrip::pagePoint(QPointF local) const {
    const double s = scale();
    const double pageWidth = content_.page ? content_.page->width : 0;
    const double pageHeight = content_.page ? content_.page->height : 0;
    return {std::clamp(content_.region.left() + local.x() / s, 0.0, pageWidth),
            std::clamp(content_.region.top() + local.y() / s, 0.0, pageHeight)};
}

void WritingZoomStrip::setContent(const WritingZoomWindowContent& content, const QImage& image) {
    content_ = content;
    if (!content_.page)
        return;
    const double s = scale();
    const QSizeF pageSize(content_.page->width, content_.page->height);
    const QRectF place(-content_.region.left() * s, -content_.region.top() * s, pageSize.width() * s,
                       pageSize.height() * s);
    background_->set(image, place, QRectF(QPointF(), QSizeF(size())));
    const QTransform toStrip = QTransform::fromTranslate(place.left(), place.top()).scale(s, s);
    if (content_.live != liveInk_) {
        liveInk_ = content_.live;
        if (live_)
            root()->takeChild(live_);
        live_ = nullptr;
        liveLayer_ = nullptr;
        ground_ = QImage();
        if (liveInk_ && LiveInkCache::supportsSplit(*liveInk_)) {
            // Drawn straight onto the strip over the page's rendering, as the page canvas
            // draws its own: a sample repaints only around the stroke's end, with no
            // raster of the layer's own to clear, draw into and copy again. Enlarged, a
            // round pen's written part goes into the layer's pieces a few points at a
            // time (laid onto the strip's copy of the page picture where it can be), so
            // that a sample draws only the last points anew.
            auto layer = std::make_unique<LiveInkLayer>(liveInk_, pageSize, content_.repaint);
            layer->setOwnPieces(true);
            liveLayer_ = layer.get();
            live_ = root()->addChild(std::move(layer));
        } else if (liveInk_) {
            auto boundary = std::make_unique<InkRepaintBoundary>(liveInk_);
            boundary->setPointerPolicy(series::PointerPolicy::Ignore);
            std::shared_ptr<NotePage> only = content_.page->copyWithoutInk();
            only->texts.clear();
            only->comments.clear();
            only->image.reset();
            only->pdfPage.reset();
            only->ink = {liveInk_};
            InkPainterOptions options;
            options.drawPaper = false;
            options.showTexts = false;
            options.layered = false;
            auto node = std::make_unique<InkPainterNode>(only, options, content_.repaint);
            node->setLive(true);
            boundary->addChild(std::move(node));
            live_ = root()->addChild(std::move(boundary));
        }
    }
    if (liveLayer_) {
        liveLayer_->setPageSize(pageSize);
        liveLayer_->setTransform(toStrip);
    } else if (live_) {
        for (const auto& child : live_->children())
            child->setTransform(toStrip);
    }
    update();
}

LiveInkLayer* WritingZoomStrip::liveLayer() const { return liveLayer_; }

void WritingZoomStrip::paintEvent(QPaintEvent* event) {
    // While a split stroke is written the strip holds the page's picture and the live
    // layer alone: a sample's repaint copies the picture's pixels under it and draws the
    // layer over them, without composing the picture into the host's underlay first and
    // walking the tree of nodes. Anything else is painted by the host.
    const QTransform toStrip = liveLayer_ ? liveLayer_->transform() * root()->transform() * viewTransform()
                                          : QTransform();
    if (!liveLayer_ || !liveLayer_->isVisible() || !background_->isVisible() || !root()->isVisible() ||
        frameHeld() || !toStrip.isInvertible() || root()->children().size() != 2) {
        series::CanvasHost::paintEvent(event);
        return;
    }
    const QRect part = event->region().boundingRect();
    QPainter painter(this);
    // The picture is laid down on whole pixels without antialiasing, which would send its
    // fills through the path rasteriser; the layer sets the hints its stroke needs.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRegion(event->region());
    if (const QImage* ground = layPieces(toStrip)) {
        // The pieces lie on a copy of the picture: a repaint copies its pixels and draws
        // the few points after the last piece over them.
        background_->paintPart(painter, part, background(), ground);
        painter.setWorldTransform(toStrip);
        liveLayer_->paintPiecesTail(painter);
        return;
    }
    background_->paintPart(painter, part, background());
    painter.setWorldTransform(toStrip);
    series::CanvasPaintContext context;
    context.host = this;
    context.deviceTransform = toStrip;
    context.deviceScale = series::transformScale(toStrip);
    context.devicePixelRatio = devicePixelRatioF();
    context.localClip = toStrip.inverted().mapRect(QRectF(part));
    liveLayer_->paint(painter, context);
}

const QImage* WritingZoomStrip::layPieces(const QTransform& toStrip) {
    // The layer's prefix holds its pieces at the strip's own scale on whole pixels of the
    // strip when the view is a plain scale by a whole number of pixels from the origin:
    // laid on the picture instead, they show the same, and a repaint copies one picture.
    const QImage* picture = background_->opaquePicture();
    const bool plain = toStrip.type() <= QTransform::TxScale && toStrip.m11() == toStrip.m22() &&
                       toStrip.m11() > 0 && devicePixelRatioF() == 1 &&
                       series::RowBands::wholePixels(QTransform::fromTranslate(toStrip.dx(), toStrip.dy()));
    if (!picture || !plain || !liveLayer_->preparePieces()) {
        ground_ = QImage();
        return nullptr;
    }
    const qsizetype count = liveLayer_->pieceCount();
    const qint64 generation = liveLayer_->pieceGeneration();
    const bool same = ground_.cacheKey() == groundOf_.image && picture->cacheKey() == groundOf_.picture &&
                      toStrip == groundOf_.transform;
    qsizetype from = groundOf_.pieces;
    if (!same || count < from || generation - groundOf_.generation != count - from) {
        // Laid again from the picture.
        ground_ = picture->copy();
        from = 0;
    }
    if (count > from) {
        QPainter onGround(&ground_);
        onGround.setRenderHint(QPainter::Antialiasing);
        onGround.setWorldTransform(toStrip);
        liveLayer_->paintPieces(onGround, from);
    }
    groundOf_ = {ground_.cacheKey(), picture->cacheKey(), toStrip, count, generation};
    return &ground_;
}

// --- the window -----------------------------------------------------------------------------

namespace {

// A round 34 x 34 header button showing a glyph, or a drawn icon where the kit has none.
class ZoomHeaderButton : public QAbstractButton {
public:
    ZoomHeaderButton(const QString& glyph, const QString& toolTip, QWidget* parent = nullptr)
        : QAbstractButton(parent), glyph_(glyph) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setToolTip(toolTip);
        setAccessibleName(toolTip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(series::withOpacity(scheme.primary, isDown() ? 0.2 : 0.1)));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const QColor color = QColor::fromRgba(scheme.onSurface);
        if (glyph_ == QLatin1String("@return")) {
            // A return key: down from the top right, then left with an arrow head.
            QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            const QPointF c = QRectF(rect()).center();
            QPainterPath path;
            path.moveTo(c + QPointF(7, -7));
            path.lineTo(c + QPointF(7, 3));
            path.lineTo(c + QPointF(-7, 3));
            painter.drawPath(path);
            painter.drawLine(c + QPointF(-7, 3), c + QPointF(-3, -1));
            painter.drawLine(c + QPointF(-7, 3), c + QPointF(-3, 7));
            return;
        }
        const QImage image = series::SeriesGlyph::render(glyph_, 22, scheme.onSurface, devicePixelRatioF());
        if (!image.isNull())
            painter.drawImage(QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), image);
    }

private:
    QString glyph_;
};

// The zoom-in mark before the title: a magnifier with a plus.
class ZoomMark : public QWidget {
public:
    explicit ZoomMark(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        painter.drawLine(QPointF(12.5, 12.5), QPointF(18, 18));
        painter.drawLine(QPointF(5, 8), QPointF(11, 8));
        painter.drawLine(QPointF(8, 5), QPointF(8, 11));
    }
};

}  // namespace

WritingZoomWindow::WritingZoomWindow(WritingZoomWindowHandlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("writing-zoom-window"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 8);
    outer->setSpacing(4);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("writing-zoom-header"));
    headerRow_ = new QHBoxLayout(header_);
    headerRow_->setContentsMargins(12, 0, 8, 0);
    headerRow_->setSpacing(2);
    headerRow_->addWidget(new ZoomMark(header_));
    auto* title = new QLabel(kTitle, header_);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerRow_->addSpacing(6);
    headerRow_->addWidget(title);
    headerRow_->addStretch(1);
    const auto add = [this](const QString& glyph, const QString& tip, std::function<void()> action) {
        auto* button = new ZoomHeaderButton(glyph, tip, header_);
        connect(button, &QAbstractButton::clicked, this, [action] { action(); });
        headerRow_->addWidget(button);
        controls_ << button;
    };
    add(QStringLiteral("chevron_left_rounded"), kPrevious, [this] {
        shift(content_.region.left() - 0.8 * content_.region.width(), content_.region.top());
    });
    add(QStringLiteral("chevron_right_rounded"), kNext, [this] {
        shift(content_.region.left() + 0.8 * content_.region.width(), content_.region.top());
    });
    add(QStringLiteral("@return"), kNextLine, [this] { shift(0, content_.region.top() + 0.8 * content_.region.height()); });
    series::SeriesGlassIconButtonOptions closeOptions;
    closeOptions.tooltip = kClose;
    closeOptions.onPressed = [this] {
        if (handlers_.onClose)
            handlers_.onClose();
    };
    auto* close = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close_rounded")),
                                                    closeOptions, header_);
    close->setToolTip(kClose);
    headerRow_->addWidget(close);
    controls_ << close;
    outer->addWidget(header_);

    strip_ = new WritingZoomStrip(this);
    strip_->onPointer = [this](series::PointerEvent& event) {
        const QPointF point = strip_->pagePoint(event.position);
        if (event.isDown() && handlers_.onDown)
            handlers_.onDown(event, point);
        else if (event.isMove() && handlers_.onMove)
            handlers_.onMove(event, point);
        else if (event.isEnd() && handlers_.onUp)
            handlers_.onUp(event, event.isCancel());
    };
    outer->addWidget(strip_);

    auto* sliders = new QHBoxLayout;
    sliders->setContentsMargins(14, 0, 14, 0);
    sliders->setSpacing(6);
    const auto makeSlider = [&](const QString& label, const QString& key, std::function<void(double)> moved) {
        auto* text = new QLabel(label, this);
        QFont small = text->font();
        small.setPixelSize(11);
        text->setFont(small);
        sliders->addWidget(text);
        NotesHapticSliderOptions options;
        options.minimum = 0;
        options.maximum = 1;
        options.onChanged = std::move(moved);
        auto* slider = new NotesHapticSlider(options, this);
        slider->setObjectName(key);
        slider->setFixedHeight(NotesHapticSlider::kHeight);
        sliders->addWidget(slider, 1);
        return slider;
    };
    horizontal_ = makeSlider(QStringLiteral("横"), QStringLiteral("writing-zoom-horizontal"),
                             [this](double v) { shift(v, content_.region.top()); });
    vertical_ = makeSlider(QStringLiteral("縦"), QStringLiteral("writing-zoom-vertical"),
                           [this](double v) { shift(content_.region.left(), v); });
    outer->addLayout(sliders);
}

QWidget* WritingZoomWindow::control(const QString& toolTip) const {
    for (QWidget* each : controls_)
        if (each->toolTip() == toolTip)
            return each;
    return nullptr;
}

bool WritingZoomWindow::press(const QString& toolTip) {
    QWidget* found = control(toolTip);
    if (auto* button = qobject_cast<QAbstractButton*>(found)) {
        button->click();
        return true;
    }
    if (auto* glass = qobject_cast<series::SeriesGlassIconButton*>(found)) {
        if (glass->options().onPressed)
            glass->options().onPressed();
        return true;
    }
    return false;
}

void WritingZoomWindow::shift(double x, double y) {
    if (!content_.page || !handlers_.onRegion)
        return;
    handlers_.onRegion(
        WritingZoomGeometry::shifted(content_.region, QSizeF(content_.page->width, content_.page->height), x, y));
}

void WritingZoomWindow::setContent(const WritingZoomWindowContent& content) {
    content_ = content;
    if (!content_.page)
        return;
    // For a left-handed writer the header runs right to left; the sliders do not.
    header_->setLayoutDirection(content_.leftHanded ? Qt::RightToLeft : Qt::LeftToRight);
    const QSizeF page(content_.page->width, content_.page->height);
    NotesHapticSliderOptions h = horizontal_->options();
    h.maximum = std::max(1.0, page.width() - content_.region.width());
    h.value = std::clamp(content_.region.left(), h.minimum, h.maximum);
    horizontal_->setOptions(h);
    NotesHapticSliderOptions v = vertical_->options();
    v.maximum = std::max(1.0, page.height() - content_.region.height());
    v.value = std::clamp(content_.region.top(), v.minimum, v.maximum);
    vertical_->setOptions(v);
    horizontal_->setEnabled(!content_.writing);
    vertical_->setEnabled(!content_.writing);
    if (content_.page->id != renderedPage_ || content_.revision != renderedRevision_)
        render();
    layoutStrip();
}

void WritingZoomWindow::layoutStrip() {
    const double width = std::max(1, this->width());
    const double scale = content_.region.width() > 0 ? width / content_.region.width() : 1;
    strip_->setFixedHeight(int(std::lround(content_.region.height() * scale)));
    strip_->setContent(content_, background_);
}

void WritingZoomWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutStrip();
}

void WritingZoomWindow::render() {
    renderedPage_ = content_.page->id;
    renderedRevision_ = content_.revision;
    ++renders_;
    // One rendering at a time: a request made while one runs waits for it, and a later
    // request takes the place of one waiting, so saves coming faster than the page renders
    // never pile renderings up in the workers.
    if (rendering_) {
        waiting_ = true;
        return;
    }
    startRender();
}

void WritingZoomWindow::startRender() {
    rendering_ = true;
    waiting_ = false;
    ++started_;
    const QString pageId = content_.page->id;
    RenderNotePageOptions options;
    options.document = content_.document;
    QPointer<WritingZoomWindow> self(this);
    // The page's pixels themselves: nothing encoded in the workers and decoded here again.
    engine::whenDone(renderNotePageImage(content_.page->copy(), options), [self, pageId](QFuture<QImage> done) {
        if (!self)
            return;
        self->rendering_ = false;
        QImage image;
        try {
            image = done.result();
        } catch (...) {
            // A failed rendering leaves the last image (or white) behind the live stroke.
        }
        // One rendering runs at a time, so an image of the page the window shows is newer
        // than the one on screen even while a later request waits; that request starts
        // now, on the page as it is by then.
        if (pageId == self->renderedPage_ && !image.isNull()) {
            self->background_ = image;
            self->layoutStrip();
        }
        if (self->waiting_ && self->content_.page)
            self->startRender();
    });
}

void WritingZoomWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A soft shadow of elevation 8 under the card.
    for (int i = 1; i <= 4; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 22 + i, 22 + i);
    }
    painter.setBrush(QColor::fromRgba(scheme.surface));
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(scheme.outlineVariant, 0.6)), 1));
    painter.drawRoundedRect(card, 22, 22);
}

}  // namespace notes
