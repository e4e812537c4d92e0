// The chrome of one editor as a layer of positioned controls (EditorChromeLayer.h), and
// the values it derives from the editor's state.

#include "editor/EditorStudyTools.h"
#include "editor/EditorScreenState.h"

#include "editor/EditorChromeLayer.h"
#include "editor/EditorRecordingHooks.h"
#include "editor/PageRail.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/GlassButton.h"
#include "design/PageRailHandle.h"
#include "editor/TabletEditorActionBar.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesIcon.h"
#include "design/SafeInsets.h"
#include "shell/NotesAppearance.h"

#include <QLabel>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

// ---------------------------------------------------------------------------------------
// The chrome overlay: the controls over the page canvas, their keys and their places.

namespace {

// Builds, places and stacks the controls that lie over the page canvas. refresh() measures the
// editor into metrics_, makes the entries again when the mode or the form of the screen changed,
// and then gives each control its place; refreshContact() is the lighter pass after a contact and
// reuses the metrics of the last refresh. Widgets live in entries_ by key, order_ holds their
// stacking order and modeKeys_ the list of the current mode, which late entries are ranked by. The
// refreshing_ flag keeps the two passes from running inside each other. The pen dock belongs to
// the editor, so it must be handed back before the entries are cleared or deleted.
constexpr double kRail = EditorChromeState::kRailWidth;

// A full-area press target: the tap outside the rail's page selection, the busy layer.
class PressLayer : public QWidget {
public:
    PressLayer(QWidget* parent, QColor fill, bool spinner, std::function<void()> onPress)
        : QWidget(parent), fill_(fill), spinner_(spinner), onPress_(std::move(onPress)) {}

protected:
    // The press is accepted even without a callback. The busy layer relies on this: it is made
    // with an empty onPress, so it takes the press and does nothing with it.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (onPress_)
            onPress_();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override {
        // A transparent layer without a spinner, such as the one outside the rail's selection, has
        // nothing to draw but still takes presses.
        if (fill_.alpha() == 0 && !spinner_)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), fill_);
        if (spinner_) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(Qt::white), 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise:
            // the arc starts at twelve o'clock and covers 270 degrees. Half of the 36 box is taken
            // off the centre to place it.
            painter.drawArc(QRectF(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36), 90 * 16, -270 * 16);
        }
    }

private:
    QColor fill_;
    bool spinner_;
    std::function<void()> onPress_;
};

// The page rail's surface: its background, clipped; the thumbnails come with the rail.
class RailSurface : public QWidget {
public:
    RailSurface(QWidget* parent, QColor color) : QWidget(parent), color_(color) {}
    // Called at each full refresh of the editing chrome, so an unchanged colour must not cause a
    // repaint. The surface is made with an invalid colour, which the first refresh replaces.
    void setColor(QColor color) {
        if (color != color_) {
            color_ = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), color_);
    }

private:
    QColor color_;
};

// The zoom capsule's text on its glass.
class ZoomCapsule : public GlassCapsule {
public:
    explicit ZoomCapsule(QWidget* parent) : GlassCapsule(28, std::nullopt, false, parent) {
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("zoom-percentage"));
        label_->setAlignment(Qt::AlignCenter);
        QFont font = label_->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        label_->setFont(font);
        GlassForeground::applyForeground(label_, GlassForeground::foregroundFor(dark()));
    }
    void setPercent(int percent) { label_->setText(QString::number(percent) + QLatin1Char('%')); }
    QLabel* label() const { return label_; }

protected:
    // The label covers the whole capsule and centres its own text, so it has to follow each resize
    // after the glass has handled it.
    void resizeEvent(QResizeEvent* event) override {
        GlassCapsule::resizeEvent(event);
        label_->setGeometry(rect());
    }

private:
    QLabel* label_;
};

// The card shown while the background PDF opens: a spinner and the text.
class PdfProgressCard : public QWidget {
public:
    explicit PdfProgressCard(QWidget* parent) : QWidget(parent) {
        setAccessibleName(QStringLiteral("PDFを読み込んでいます…"));
        QFont font = this->font();
        font.setPixelSize(14);
        setFont(font);
    }
    static inline const QString kText = QStringLiteral("PDFを読み込んでいます…");
    QSize sizeHint() const override {
        const int text = fontMetrics().horizontalAdvance(kText);
        // From left to right: margin 22, spinner 20, gap 12, text, margin 22. A text 150 wide
        // gives 226. The height is at least 16 + 20 + 16 = 52, so the spinner fits under a small
        // font. paintEvent uses the same numbers, so change them together.
        return QSize(22 + 20 + 12 + text + 22, 16 + std::max(20, fontMetrics().height()) + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::Theme theme = series::Theme::of(this);
        painter.setPen(QPen(QColor::fromRgba(theme.colorScheme.outlineVariant), 1));
        painter.setBrush(notesFormSheetColor(this));
        // The half-unit inset keeps the one-unit border wholly inside the widget; drawn on the
        // bare rectangle, its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        const double cy = height() / 2.0;
        painter.setPen(QPen(QColor::fromRgba(theme.colorScheme.primary), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(22, cy - 10, 20, 20), 90 * 16, -270 * 16);
        painter.setPen(QColor::fromRgba(theme.colorScheme.onSurface));
        // The text starts at 54, which is 22 + 20 + 12, and loses the right margin of 22. At the
        // size hint's width this leaves exactly the text's own advance.
        painter.drawText(QRectF(22 + 20 + 12, 0, width() - 54 - 22, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         kText);
    }
};

// Content on glass: the entry's widget inside a glass foreground.
QWidget* onGlass(QWidget* parent, const std::function<QWidget*(QWidget*)>& build) {
    // The wrapper comes first because the builder needs it as the parent. When the builder yields
    // nothing the wrapper goes too, and the null result makes make() register no entry.
    auto* wrapper = new GlassForeground(nullptr, parent);
    QWidget* child = build(wrapper);
    if (!child) {
        delete wrapper;
        return nullptr;
    }
    wrapper->setChild(child);
    return wrapper;
}

// Delivers a resize that waits for the widget to be shown, so its children take their
// places for its current size at once.
void layOutNow(QWidget* widget) {
    // Qt marks a hidden widget that was resized with this attribute and sends the resize event
    // only when the widget is shown. Without the mark the children are already laid out and there
    // is nothing to do.
    if (!widget->testAttribute(Qt::WA_PendingResizeEvent))
        return;
    // Cleared before the event is sent, so that showing the widget later does not deliver the same
    // resize a second time.
    widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent resize(widget->size(), QSize());
    QCoreApplication::sendEvent(widget, &resize);
}

// The entries made only when first shown (and kept then): the press layers and the PDF
// progress card, which most editors never show.
bool madeWhenShown(const QString& key) {
    // place() makes these on the first call that shows them. A key added here is skipped when
    // refresh() builds the mode's entries, so code that needs the widget earlier must allow for
    // null.
    return key == QLatin1String("page-selection-outside") || key == QLatin1String("pdf-opening-progress") ||
           key == QLatin1String("busy-layer");
}

// Stacks `widget` directly above `below`, a sibling (at the bottom without one).
void stackAbove(QWidget* widget, QWidget* below) {
    if (!below) {
        widget->lower();
        return;
    }
    // Qt keeps child widgets in stacking order, lowest first, so the next widget after `below` is
    // the one to slip under. With siblings A, B, C, W and `below` A, W goes under B and the order
    // becomes A, W, B, C. Children that are not widgets are passed over, and so is the widget
    // itself.
    const QObjectList& siblings = widget->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(below) + 1; i < siblings.size(); ++i) {
        if (auto* sibling = qobject_cast<QWidget*>(siblings[i]); sibling && sibling != widget) {
            widget->stackUnder(sibling);
            return;
        }
    }
    // No other widget lies above `below`, so the top of the stack is the place directly above it.
    widget->raise();
}

// A plain widget without a layout reports an invalid hint; its current size stands in, so callers
// do not lay it out with negative sides.
QSizeF hintOf(const QWidget* widget) {
    QSize hint = widget->sizeHint();
    if (!hint.isValid())
        hint = widget->size();
    return QSizeF(hint);
}

}  // namespace

series::SeriesMedia editorMedia(const QWidget* editor) {
    series::SeriesMedia media = series::SeriesMedia::of(editor);
    // The editor may fill only part of the screen, as in a split, so its own size replaces the
    // inherited one. Before it has a size the inherited one is kept.
    if (editor && !editor->size().isEmpty())
        media.size = QSizeF(editor->size());
    return media;
}

ChromeMetrics ChromeMetrics::of(const EditorScreenState& editor, const series::SeriesMedia& media,
                                std::optional<double> railWidth) {
    ChromeMetrics m;
    m.size = media.size;
    const SafeAreaMetrics area = SafeAreaMetrics::fromMedia(media);
    m.safe = deviceSafeInsets(area);
    m.panel = sidePanelInsets(area);
    m.wide = m.size.width() >= EditorScreenState::kRailInsetMinWidth;
    m.tablet = !series::notesPhone(m.size);
    m.phone = !m.tablet;
    m.leftHand = editor.leftWritingHand();
    // A width handed in wins over the editor's own. Clamping to 0..kRail matters because
    // penDockPlacement divides by kRail to get a share, and the rail's slide assumes the width
    // never passes the full one.
    m.railWidth = std::clamp(railWidth.value_or(editor.chromeRailWidth()), 0.0, kRail);
    m.railOpen = m.railWidth > 0;
    const double resting = editor.chromeState().restingRailWidth();
    // Besides a drag, any width other than the resting one counts as moving, which covers a rail
    // still on its way to rest.
    m.railMoving = editor.chromeState().railDragging() || m.railWidth != resting;
    // The transcript takes 38 % of the width up to 270: a width of 600 gives 228, while 1000 would
    // give 380 and is held at 270.
    m.transcriptWidth = editor.chromeState().transcriptOpen() ? std::min(0.38 * m.size.width(), 270.0) : 0.0;
    return m;
}

PenDockPlacement penDockPlacement(const EditorScreenState& editor, const ChromeMetrics& m, double headerWidth,
                                  bool splitOffered) {
    PenDockPlacement placement;
    // The transcript's share grows with the rail: a closed rail adds none of it, a half-open one
    // half. The dock therefore glides with the rail instead of jumping, and it stays at least 18
    // inside the safe edge.
    const double railSide = std::max(m.safeRail() + 18, m.panelRail() + m.railWidth + 14.3 +
                                                            m.transcriptWidth * m.railWidth / kRail);
    const double farSide = m.safeFar() + 1;
    placement.insets = m.leftHand ? QMarginsF(farSide, m.safe.top() + 56, railSide, m.safe.bottom() + 56)
                                  : QMarginsF(railSide, m.safe.top() + 56, farSide, m.safe.bottom() + 56);
    // The same sum for a fully open rail, so at full width it equals railSide. It gives the dock
    // the resting place of the open rail while the insets above follow the current width.
    const double fullRail = std::max(m.safeRail() + 18, m.panelRail() + kRail + 14.3 + m.transcriptWidth);
    placement.railInsets = m.leftHand ? QMarginsF(0, 0, fullRail, 0) : QMarginsF(fullRail, 0, 0, 0);
    placement.railMoving = m.railMoving;
    const double w = m.size.width();
    const double h = m.size.height();
    const bool widthSelection = editor.selection().hasWidthSelection();
    if (editor.tools().drawsStraightLines() || widthSelection) {
        // c is the height used to centre the panel. With a screen 800 high and the wave pattern
        // the top is (800 - 560) / 2 = 120, or 90 below the safe top if that is lower. A width
        // selection is tested first, so it wins over the line pattern.
        const double c = widthSelection ? 224 : editor.tools().linePattern().mode == LineMode::wave ? 560 : 420;
        const double top = std::max(m.safe.top() + 90, (h - c) / 2);
        const double height = (m.wide ? 224 : 180) +
                              (widthSelection ? 0
                               : editor.tools().linePattern().mode == LineMode::wave ? 358
                                                                                      : 178);
        // The panel column is 52 wide and 12 from the edge on the side away from the rail: w - 64
        // for the right hand, 12 for the left.
        placement.obstacles << QRectF(m.leftHand ? 12 : w - 64, top, 52, height);
    }
    // The header row and the action bar, beside the rail on its side (as the chrome places them).
    const double railBeside = m.panelRail() + m.railWidth;
    // The rail pushes only the group on its own side: the left header group for a right-handed
    // writer, the action bar for a left-handed one. These two rectangles have to agree with
    // layoutHeader() and placeTabletBar(), or the dock would settle over buttons.
    const double headerLeft = std::max(m.safe.left(), m.leftHand ? 0.0 : railBeside);
    const double barRight = std::min(w - m.safe.right(), m.leftHand ? w - railBeside : w);
    placement.obstacles << QRectF(headerLeft + 10, m.safe.top() + 8, splitOffered && m.wide ? 144 : 96, 48);
    placement.obstacles << QRectF(barRight - 10 - headerWidth, m.safe.top() + 8, headerWidth, 48);
    return placement;
}

double zoomCapsuleTop(const EditorScreenState& editor, const ChromeMetrics& m, std::optional<QRectF> dockRect) {
    // The capsule starts lower while an object is being edited on an editor narrower than 1000.
    double y = m.safe.top() + (editor.textEdit().editedText() && m.size.width() < 1000 ? 124 : 66);
    if (dockRect) {
        // The capsule is 80 by 40 and centred, and the dock is widened by 10 on each side for the
        // test. With a safe top of 24 the capsule starts at 90; a dock across the middle from 80
        // to 132 reaches 142 when widened, so the capsule moves to 142.
        const QRectF inflated = dockRect->adjusted(-10, -10, 10, 10);
        const double left = m.size.width() / 2 - 40;
        const bool overlaps = inflated.left() < left + 80 && inflated.right() > left;
        if (overlaps && inflated.bottom() > y && y + 40 > inflated.top())
            y = dockRect->bottom() + 10;
    }
    return y;
}

EditorChromeLayer::EditorChromeLayer(EditorScreenState* editor, QWidget* parent, const series::SeriesMedia& media,
                                     std::optional<double> railWidth)
    : ChromeLayer(parent), editor_(editor), media_(media), railWidth_(railWidth) {
    setObjectName(QStringLiteral("editor-chrome"));
    // The first refresh() below reads size(), so the layer needs its geometry before any entry is
    // placed.
    setGeometry(QRect(QPoint(), media.size.isValid() ? media.size.toSize() : parent->size()));
    zoomMotion_ = new QVariantAnimation(this);
    zoomMotion_->setEasingCurve(series::SeriesCurves::easeOutCubic());
    // zoomTop_ holds where the capsule is now, not where it is going. refresh() places the capsule
    // from it, so a refresh in mid-motion does not make it jump, and a new motion starts from the
    // same value.
    connect(zoomMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        zoomTop_ = value.toDouble();
        if (QWidget* capsule = entry(QStringLiteral("zoom-percentage")))
            capsule->move(capsule->x(), qRound(zoomTop_));
    });
    // The editor's state changes place the entries again.
    connect(editor, &EditorScreenState::rebuilt, this, [this] { refresh(); });
    // A contact changes little of the chrome, so it gets the light pass rather than a full
    // refresh.
    connect(editor, &EditorScreenState::contactUpdated, this, [this] { refreshContact(); });
    refresh();
    show();
}

EditorChromeLayer::~EditorChromeLayer() {
    // Going with the layer: the entries are deleted now, the pen dock handed back.
    if (QWidget* dock = entries_.value(QStringLiteral("editor-pen-dock")); dock && editor_) {
        dock->hide();
        // The new parent keeps the dock from being destroyed with this layer, and its removal from
        // the map keeps it out of the loop below. Without an editor the dock stays in the map and
        // is deleted with the rest.
        dock->setParent(editor_);
        entries_.remove(QStringLiteral("editor-pen-dock"));
    }
    // The entries are held by QPointer, so one that is already gone reads as null and its delete
    // does nothing.
    for (const QPointer<QWidget>& widget : std::as_const(entries_))
        delete widget.data();
}

// No value means that the editor's own rail width is used, see ChromeMetrics::of. An equal width
// returns early, which saves a full layout.
void EditorChromeLayer::setRailWidth(std::optional<double> railWidth) {
    if (railWidth_ == railWidth)
        return;
    railWidth_ = railWidth;
    refresh();
}

// The keys come in stacking order, lowest first. isHidden() asks about the entry itself, so
// entries still count as shown while the whole layer is hidden.
QStringList EditorChromeLayer::keys() const {
    QStringList shown;
    for (const QString& key : order_) {
        const QWidget* widget = entries_.value(key);
        if (widget && !widget->isHidden())
            shown << key;
    }
    return shown;
}

void EditorChromeLayer::resizeEvent(QResizeEvent* event) {
    // The new size goes into media_ because the helpers hand media_ on to the editor. If the
    // resize arrives during a running pass, refresh() returns at once.
    ChromeLayer::resizeEvent(event);
    media_.size = QSizeF(size());
    refresh();
}

void EditorChromeLayer::clearEntries() {
    // The pen dock keeps its state with the editor while no chrome shows it.
    if (QWidget* dock = entries_.value(QStringLiteral("editor-pen-dock")); dock && editor_) {
        dock->hide();
        dock->setParent(editor_);
        dock->hide();
        // Taken out before the loop, which would otherwise retire the editor's dock along with the
        // entries that this layer made.
        entries_.remove(QStringLiteral("editor-pen-dock"));
    }
    for (const QPointer<QWidget>& widget : std::as_const(entries_))
        retire(widget.data());
    // The map and both key lists go together: a key left in order_ or modeKeys_ would make
    // makeLate() rank new entries against a mode that is no longer built. refresh() fills them
    // again straight afterwards.
    entries_.clear();
    order_.clear();
    modeKeys_.clear();
}

// Makes the entry for a key, hidden and last in order_; place() gives it a rectangle and shows it.
// An unknown key, or a builder that returns nothing, leaves no trace in the maps. Callbacks hold a
// guarded pointer, since a press may arrive after the editor is gone.
QWidget* EditorChromeLayer::make(const QString& key) {
    EditorScreenState* editor = editor_;
    QPointer<EditorScreenState> guard(editor);
    const ChromeMetrics& m = metrics_;
    QWidget* widget = nullptr;
    if (key == QLatin1String("page-selection-outside")) {
        widget = new PressLayer(this, Qt::transparent, false, [guard] {
            // While the editor is busy a press here leaves the rail's selection as it is.
            if (guard && !guard->busy())
                guard->setState([&] { guard->chromeState().clearRailSelection(); });
        });
    } else if (key == QLatin1String("page-rail")) {
        widget = new RailSurface(this, QColor());
    } else if (key == QLatin1String("page-rail-handle-layer")) {
        auto* handle = new PageRailHandle(this);
        handle->setCallbacks({.tap =
                                  [guard] {
                                      if (guard)
                                          guard->railHandleTap();
                                  },
                              .dragStart =
                                  [guard](const series::DragDetails&) {
                                      if (guard)
                                          guard->railDragStart();
                                  },
                              .dragUpdate =
                                  [guard](const series::DragDetails& details) {
                                      if (guard)
                                          guard->railDragUpdate(details.delta.x());
                                  },
                              .dragEnd =
                                  [guard](const series::DragDetails&) {
                                      if (guard)
                                          guard->railDragEnd();
                                  },
                              .dragCancel =
                                  [guard] {
                                      if (guard)
                                          guard->railDragCancel();
                                  }});
        widget = handle;
    } else if (key == QLatin1String("editor-header")) {
        widget = new QWidget(this);
        // Made with empty options: layoutHeader() sets the tooltip and the action at every layout,
        // because the action depends on whether the editor is busy.
        auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                       {}, widget);
        back->setObjectName(QStringLiteral("editor-back"));
        if (m.tablet && m.wide && editor->screen().onChooseSplit) {
            auto* split = new GlassButton(new NotesIcon(QStringLiteral("split-grid"), std::nullopt, false, 28),
                                          {.onPressed = [guard] {
                                               // Asked again at the press, because the screen's
                                               // callback may have been withdrawn since the button
                                               // was made.
                                               if (guard && guard->screen().onChooseSplit)
                                                   guard->screen().onChooseSplit();
                                           },
                                           .label = QStringLiteral("画面分割"),
                                           .destinationLabel = std::nullopt,
                                           .glass = true,
                                           .motion = true,
                                           .size = 48},
                                          widget);
            split->setObjectName(QStringLiteral("editor-split"));
        }
    } else if (key == QLatin1String("tablet-header-wrapper")) {
        // The builder runs at once inside onGlass(). The media passed on carries the measured size
        // of this layer, so the bar is built for the room it really has.
        widget = onGlass(this, [editor, m, this](QWidget* parent) {
            series::SeriesMedia media = media_;
            media.size = m.size;
            return editor->tabletActionBar(parent, media);
        });
    } else if (key == QLatin1String("exit-reading-mode")) {
        widget = new GlassButton(new series::SeriesGlyph(QStringLiteral("visibility_outlined")),
                                 {.onPressed =
                                      [guard] {
                                          if (guard)
                                              guard->toggleReadingMode();
                                      },
                                  .label = QStringLiteral("閲覧モードを終了"),
                                  .destinationLabel = std::nullopt,
                                  .glass = true,
                                  .motion = true,
                                  .size = 42},
                                 this);
    } else if (key == QLatin1String("study-timer-float")) {
        QPointer<EditorChromeLayer> layer(this);
        widget = EditorStudyTools::floatingTimer(this, [layer] {
            if (layer)
                layer->refreshMask();
        });
    } else if (key == QLatin1String("zoom-percentage")) {
        // The capsule is a child of the passive layer, like the PDF card, and not of this widget.
        // Entries therefore have two possible parents, and stacking one against another works only
        // between those that share one.
        widget = new ZoomCapsule(passiveLayer());
    } else if (key == QLatin1String("editor-footer")) {
        widget = onGlass(this, [editor](QWidget* parent) { return editor->toolbar(parent); });
    } else if (key == QLatin1String("pdf-opening-progress")) {
        widget = new PdfProgressCard(passiveLayer());
    } else if (key == QLatin1String("busy-layer")) {
        // Black at 51 of 255 dims the editor by a fifth. The empty callback is intended: the layer
        // only holds presses back.
        widget = new PressLayer(this, QColor(0, 0, 0, 51), true, {});
    }
    if (!widget)
        return nullptr;
    if (widget->objectName().isEmpty() || key != QLatin1String("zoom-percentage"))
        widget->setObjectName(key);
    // Hidden until place() has given it a rectangle, so it does not show at a default size in the
    // corner.
    widget->hide();
    entries_.insert(key, widget);
    order_ << key;
    if (editor)
        editor->chromeState().setChromeKey(key, widget);
    return widget;
}

// make() puts the key last, so it is taken out and inserted by rank. Example for the PDF card: the
// footer ranks before it, the pen dock is passed as well, and a busy layer ranks after it and ends
// the search, so the card lands between the dock and the busy layer.
QWidget* EditorChromeLayer::makeLate(const QString& key) {
    QWidget* widget = make(key);
    if (!widget)
        return nullptr;
    // Its place among the entries, as if made with the others: after every entry that comes
    // before it in the mode's list (the pen dock counts as the entry before it), directly
    // above the last of them that shares its parent.
    order_.removeOne(key);
    const qsizetype rank = modeKeys_.indexOf(key);
    qsizetype last = -1;
    qsizetype insertAt = 0;
    QWidget* below = nullptr;
    for (qsizetype i = 0; i < order_.size(); ++i) {
        // A key outside the mode's list, such as the pen dock, has no rank and keeps the one of
        // the entry before it, so a late entry is never put between the footer and its dock.
        if (const qsizetype r = modeKeys_.indexOf(order_[i]); r >= 0)
            last = r;
        if (last > rank)
            break;
        insertAt = i + 1;
        QWidget* entry = entries_.value(order_[i]);
        // Only a sibling can serve for stacking. `below` stays null when no earlier entry shares
        // the parent, and stackAbove() then puts the widget at the bottom.
        if (entry && entry->parentWidget() == widget->parentWidget())
            below = entry;
    }
    order_.insert(insertAt, key);
    stackAbove(widget, below);
    return widget;
}

// A key without a widget is ignored, so refresh() can place entries that the current form does not
// have. The exception is an entry made when first shown, which is built here if the mode lists it.
void EditorChromeLayer::place(const QString& key, bool shown, const QRectF& rect) {
    QWidget* widget = entries_.value(key);
    if (!widget && shown && madeWhenShown(key) && modeKeys_.contains(key))
        widget = makeLate(key);
    if (!widget)
        return;
    if (shown) {
        // Fractional places are rounded outwards to whole units, so a control is never cut. A
        // hidden entry keeps its old rectangle, and an unchanged one is not set again, which
        // spares needless layouts.
        const QRect target = rect.toAlignedRect();
        if (widget->geometry() != target)
            widget->setGeometry(target);
    }
    // True only when the wanted state differs from the present one. isHidden() is used because
    // isVisible() would also be false for a shown entry of a hidden layer.
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

void EditorChromeLayer::layoutHeader(QWidget* row) {
    const ChromeMetrics& m = metrics_;
    EditorScreenState* editor = editor_;
    // The row starts beside the page rail when the rail is on its side, so the back button
    // never covers the first tile; it glides with the rail as the rail slides.
    const double railBeside = m.leftHand ? 0.0 : m.panelRail() + m.railWidth;
    // On a right-handed phone the row keeps 16 from the safe edge, otherwise 8. With no safe inset
    // and a rail reaching to 200 the result is max(16, 208) = 208, so the rail decides as soon as
    // it is open far enough.
    const double left = std::max(m.safe.left() + (m.phone && !m.leftHand ? 16 : 8), railBeside + 8);
    const double right = m.safe.right() + (m.phone && m.leftHand ? 16 : 8);
    const double width = std::max(0.0, m.size.width() - left - right);
    double height = 48;
    double x = 0;
    QRegion hit;
    auto* back = row->findChild<series::SeriesGlassIconButton*>(QStringLiteral("editor-back"));
    if (back) {
        QPointer<EditorScreenState> guard(editor);
        series::SeriesGlassIconButton::Options options;
        options.tooltip = QStringLiteral("戻る");
        // Without an action while busy, the back button cannot leave the editor in the middle of
        // the work.
        if (!editor->busy())
            options.onPressed = [guard] {
                if (!guard)
                    return;
                // The text edit must end before the exit is asked for, so that the exit deals with
                // the finished text.
                guard->finishText();
                guard->confirmExit();
            };
        back->setOptions(options);
        const QSizeF hint = hintOf(back);
        height = std::max(height, hint.height());
        back->setGeometry(QRectF(QPointF(x, 0), hint).toAlignedRect());
        hit += back->geometry();
        x += hint.width();
    }
    if (auto* split = row->findChild<GlassButton*>(QStringLiteral("editor-split"))) {
        const QSizeF hint = hintOf(split);
        split->setGeometry(QRectF(QPointF(x, (height - hint.height()) / 2), hint).toAlignedRect());
        hit += split->geometry();
        x += hint.width();
    }
    if (m.phone) {
        if (QWidget* bar = phoneBar(row)) {
            const QSize size = bar->sizeHint();
            // The bar stands at the right end of the row and gives up width rather than run under
            // the buttons on the left; with no room left its width is 0.
            const double barWidth = std::min(double(size.width()), std::max(0.0, width - x));
            bar->setGeometry(QRectF(width - barWidth, (height - size.height()) / 2, barWidth, size.height()).toAlignedRect());
            bar->show();
            hit += bar->geometry();
        }
    }
    row->setGeometry(QRectF(left, m.safe.top() + 1, width, height).toAlignedRect());
    // The mask limits the row to its buttons, so presses between them reach the page. Qt treats an
    // empty mask as no mask, which would make the whole row take presses; a single unit outside
    // the widget stands for "nothing" instead.
    row->setMask(hit.isEmpty() ? QRegion(-1, -1, 1, 1) : hit);
}

QString EditorChromeLayer::phoneBarLook() const {
    series::SeriesMedia media = media_;
    media.size = metrics_.size;
    // The width is part of the signature, so a bar whose buttons are the same is still made again
    // when the header's width changes.
    return editor_->headerLook(true) + u':' + QString::number(editor_->headerWidth(media));
}

QWidget* EditorChromeLayer::phoneBar(QWidget* row) {
    EditorScreenState* editor = editor_;
    QWidget* bar = row->findChild<QWidget*>(QStringLiteral("phone-action-bar"), Qt::FindDirectChildrenOnly);
    const QString look = phoneBarLook();
    // The usual way out: the bar is kept while its look is the same, so a button is not destroyed
    // under the finger during a contact.
    if (editor->keepHeaderBar(bar, phoneLook_, look))
        return bar;
    // Made again with the editor's current buttons.
    retire(bar);
    series::SeriesMedia media = media_;
    media.size = metrics_.size;
    bar = editor->phoneActionBar(row, media);
    // Records what the new bar was built from; the next call compares against it. Without a bar
    // there is no look to keep.
    phoneLook_ = bar ? look : QString();
    if (bar)
        bar->setObjectName(QStringLiteral("phone-action-bar"));
    return bar;
}

void EditorChromeLayer::placeTabletBar() {
    EditorScreenState* editor = editor_;
    const ChromeMetrics& m = metrics_;
    const double w = m.size.width();
    auto* bar = static_cast<GlassForeground*>(entry(QStringLiteral("tablet-header-wrapper")));
    if (!bar)
        return;
    series::SeriesMedia media = media_;
    media.size = m.size;
    // The editor's own bar is brought up to date first, and the size hint is read after that, so
    // the place below fits the current buttons.
    if (bar->child() && bar->child() == editor->chromeState().tabletBar())
        editor->tabletActionBar(bar, media);
    const QSizeF hint = hintOf(bar->child());
    // Beside the page rail when the rail is on the right (left-handed writing).
    const double end = std::min(w - m.safe.right() - 1, m.leftHand ? w - m.panelRail() - m.railWidth - 1 : w);
    // The bar is aligned to its right end and grows to the left, but it does not start before the
    // safe edge.
    place(QStringLiteral("tablet-header-wrapper"), true,
          QRectF(std::max(m.safe.left(), end - hint.width()), m.safe.top() + 1, hint.width(), hint.height()));
}

void EditorChromeLayer::placePenDock() {
    EditorScreenState* editor = editor_;
    const ChromeMetrics& m = metrics_;
    // The header's left group the dock keeps clear of: wider where a split is offered
    // on a wide screen (the room the header width leaves it, too).
    const bool split = bool(editor->screen().onChooseSplit);
    series::SeriesMedia media = media_;
    media.size = m.size;
    // The editor makes and owns the dock and hands it over with this layer as parent; it may also
    // give none, and then nothing is registered.
    PenDock* dock = editor->penDock(this, penDockPlacement(*editor, m, editor->headerWidth(media), split));
    if (dock) {
        dock->setObjectName(QStringLiteral("editor-pen-dock"));
        if (!entries_.contains(QStringLiteral("editor-pen-dock"))) {
            entries_.insert(QStringLiteral("editor-pen-dock"), dock);
            // The dock is entered directly after the footer. It is not in modeKeys_, so makeLate()
            // treats it as part of the footer's rank.
            order_.insert(order_.indexOf(QStringLiteral("editor-footer")) + 1, QStringLiteral("editor-pen-dock"));
        }
        editor->chromeState().setChromeKey(QStringLiteral("editor-pen-dock"), dock);
        // Above the footer, beneath the progress and busy layers (where the busy layer
        // would lie while it is not made).
        if (QWidget* busyLayer = entry(QStringLiteral("busy-layer")))
            dock->stackUnder(busyLayer);
        else if (modeKeys_.contains(QStringLiteral("busy-layer")))
            stackAbove(dock, entry(QStringLiteral("editor-footer")));
    }
}

// A snapshot of what the dock and the line drawing panel show, compared by refreshContact(). The
// edited object goes in by address only, so typing in the same object leaves the snapshot as it
// was, while a change to another object alters it.
EditorChromeLayer::ToolsLook EditorChromeLayer::toolsLook() const {
    const EditorScreenState& editor = *editor_;
    const EditorTools& tools = editor.tools();
    return ToolsLook{.penKind = tools.penKind(),
                     .penColor = tools.penColor(),
                     .penWidth = tools.penWidth(),
                     .linePattern = tools.linePattern(),
                     .tool = tools.tool(),
                     .laserOn = tools.laserOn(),
                     .laserColor = tools.laserColor(),
                     .editedText = editor.textEdit().editedText().get(),
                     .panelOffset = editor.writingWidthPanelOffset()};
}

void EditorChromeLayer::refreshContact() {
    EditorScreenState* editor = editor_;
    if (!editor || refreshing_)
        return;
    // A chrome of the other mode is made again by the full refresh.
    if (readingBuilt_ != !editor->tools().editing()) {
        // Called before refreshing_ is set, since refresh() would otherwise return at once and
        // leave the old mode's controls standing.
        refresh();
        return;
    }
    refreshing_ = true;
    beginBatch();
    // The phone's action bar keeps its buttons while they show the same (keepHeaderBar);
    // else it is made again with the header row.
    if (QWidget* row = entry(QStringLiteral("editor-header")); row && metrics_.phone) {
        QWidget* bar = row->findChild<QWidget*>(QStringLiteral("phone-action-bar"), Qt::FindDirectChildrenOnly);
        // Laid out again if the bar is missing, hidden, or no longer shows the current look. In
        // all other cases the header row is left untouched.
        if (!bar || bar->isHidden() || !editor->keepHeaderBar(bar, phoneLook_, phoneBarLook())) {
            layoutHeader(row);
            place(QStringLiteral("editor-header"), true, row->geometry());
        }
    }
    // The tablet action bar likewise, while it is this chrome's; it keeps its place.
    auto* wrapper = static_cast<GlassForeground*>(entry(QStringLiteral("tablet-header-wrapper")));
    // Compared with the editor's current bar because a wrapper can hold a child that the editor
    // has since replaced; only the current one is measured and placed here.
    if (wrapper && wrapper->child() && wrapper->child() == editor->chromeState().tabletBar() &&
        !editor->keepHeaderBar(wrapper->child(), editor->chromeState().tabletBarLook(), editor->headerLook(false)))
        placeTabletBar();
    // The pen dock, the line drawing panel, the footer and the page rail show nothing of a
    // contact: they stay as they are, unless the tools changed since they were placed
    // without a rebuild to show it.
    if (editor->tools().editing() && placedTools_ != toolsLook()) {
        placePenDock();
        editor->placeLineDrawingPanel(this, metrics_);
        placedTools_ = toolsLook();
    }
    endBatch();
    refreshing_ = false;
}

// The full pass: measure, rebuild if the form changed, then place from the bottom of the stack
// upwards. A return after beginBatch() must first call endBatch() and clear refreshing_, or each
// later pass would stop at the guard.
void EditorChromeLayer::refresh() {
    EditorScreenState* editor = editor_;
    if (!editor || refreshing_)
        return;
    refreshing_ = true;
    media_.size = QSizeF(size());
    metrics_ = ChromeMetrics::of(*editor, media_, railWidth_);
    const ChromeMetrics& m = metrics_;
    const bool reading = !editor->tools().editing();
    const double w = m.size.width();
    const double h = m.size.height();
    beginBatch();

    // The entries of the mode, made once in the order they stack (later ones above).
    const QString splitSignature = QString::number(int(m.phone)) + QString::number(int(m.wide));
    if (readingBuilt_ != reading || property("chrome.form").toString() != splitSignature) {
        // The tablet action bar is the same bar in both modes (it narrows by itself).
        QPointer<QWidget> tabletBar = entries_.take(QStringLiteral("tablet-header-wrapper"));
        if (tabletBar && !m.tablet)
            retire(tabletBar.data());
        clearEntries();
        if (tabletBar)
            entries_.insert(QStringLiteral("tablet-header-wrapper"), tabletBar);
        readingBuilt_ = reading;
        setProperty("chrome.form", splitSignature);
        // The order matters twice: it is the stacking order, lowest first, and the rank by which
        // makeLate() inserts an entry. The busy layer stays last so that it covers the other
        // controls.
        const QStringList keys =
            reading ? QStringList{m.tablet ? QStringLiteral("tablet-header-wrapper") : QStringLiteral("exit-reading-mode")}
                    : QStringList{QStringLiteral("page-selection-outside"), QStringLiteral("page-rail"),
                                  QStringLiteral("page-rail-handle-layer"),  QStringLiteral("editor-header"),
                                  QStringLiteral("tablet-header-wrapper"),   QStringLiteral("study-timer-float"),
                                  QStringLiteral("zoom-percentage"),
                                  QStringLiteral("editor-footer"),           QStringLiteral("pdf-opening-progress"),
                                  QStringLiteral("busy-layer")};
        // Set before anything is placed, because place(), makeLate() and placePenDock() all look
        // keys up in it.
        modeKeys_ = keys;
        for (const QString& key : keys) {
            if (madeWhenShown(key))
                continue;
            if (key == QLatin1String("tablet-header-wrapper") && (!m.tablet || entries_.contains(key))) {
                // The tablet bar was carried over from the former mode, so only its position in
                // the order is entered again; making it anew would leave two.
                if (entries_.contains(key))
                    order_ << key;
                continue;
            }
            make(key);
        }
    }

    if (reading) {
        // In reading mode the form decides which control exists: the action bar on a tablet, the
        // exit button on a phone. The call for the other one finds no entry and does nothing.
        placeTabletBar();
        place(QStringLiteral("exit-reading-mode"), true,
              QRectF(w - m.safe.right() - 1 - 48, m.safe.top() + 1, 48, 48));
        endBatch();
        refreshing_ = false;
        return;
    }

    // The tap outside the rail's page selection.
    place(QStringLiteral("page-selection-outside"), !editor->chromeState().railSelection().isEmpty(), QRectF(0, 0, w, h));

    // The page rail, sliding in from its side as the width grows.
    const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
    const QColor railColor =
        series::Theme::of(this).isDark()
            ? QColor::fromRgba(0xFF141416)
            : QColor::fromRgba(scheme.surfaceContainerLow ? scheme.surfaceContainerLow : scheme.surface);
    if (auto* rail = static_cast<RailSurface*>(entry(QStringLiteral("page-rail")))) {
        rail->setColor(railColor);
        // The surface keeps its full width and slides: at width 0 the offset is kRail short of the
        // panel edge, so it lies wholly outside, and at full width it reaches that edge. The
        // thumbnails inside therefore need no new layout while the rail moves.
        const double offset = m.panelRail() + m.railWidth - kRail;
        place(QStringLiteral("page-rail"), m.railOpen, QRectF(m.railSideX(offset, kRail), 0, kRail, h));
        if (m.railOpen)
            editor->pageRail(rail)->setGeometry(rail->rect());
    }

    // The rail handle straddling the rail's inner edge.
    if (auto* handle = static_cast<PageRailHandle*>(entry(QStringLiteral("page-rail-handle-layer")))) {
        const bool dark = series::Theme::of(this).isDark();
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        handle->setBarColor(dark ? QColor(Qt::white)
                                 : QColor::fromRgba(scheme.outlineVariant ? scheme.outlineVariant : scheme.onSurface));
        handle->setBackground(railColor);
        handle->setOpen(m.railOpen);
        handle->setRailOnRight(m.leftHand);
        const double handleWidth = std::ceil(handle->handleWidth());
        // The column overlaps the rail's edge by 6.3: a rail 100 wide puts it at 93.7. The lower
        // bound keeps a closed rail's handle at the panel edge instead of outside it.
        const double offset = m.panelRail() + std::max(m.railWidth - 6.3, 0.0);
        place(QStringLiteral("page-rail-handle-layer"), true,
              QRectF(m.railSideX(offset, handleWidth), 0, handleWidth, h));
        // A handle placed while this layer is hidden lays its touch area out only when shown;
        // the hit area below reads that layout, so it is made now.
        layOutNow(handle);
        // Closed, only the touch area and the strip take presses; the rest of the column
        // lets them through to the page.
        QRegion hit;
        if (QWidget* resizer = handle->resizer())
            hit += resizer->geometry();
        if (PageRailGrip* grip = handle->grip())
            hit += grip->geometry();
        // With the rail open the whole column takes presses. An empty region also clears the mask,
        // so a handle without a known touch area stays usable.
        if (m.railOpen || hit.isEmpty())
            handle->clearMask();
        else
            handle->setMask(hit);
    }

    // The header row.
    if (QWidget* row = entry(QStringLiteral("editor-header"))) {
        layoutHeader(row);
        place(QStringLiteral("editor-header"), true, row->geometry());
    }

    // The tablet action bar at the top right.
    placeTabletBar();

    // The floating study timer over the canvas area: between the page rail and the far edge.
    if (QWidget* timer = entry(QStringLiteral("study-timer-float"))) {
        // Held to the editor's width, so that a very narrow editor gives the timer an empty area
        // and not one of negative width.
        const double railSide = std::min(w, m.panelRail() + m.railWidth);
        EditorStudyTools::setSafeTop(timer, m.safe.top());
        place(QStringLiteral("study-timer-float"), true,
              m.leftHand ? QRectF(0, 0, w - railSide, h) : QRectF(railSide, 0, w - railSide, h));
    }

    // The footer toolbar, centred clear of an open rail.
    if (QWidget* footer = entry(QStringLiteral("editor-footer"))) {
        const double railLeft = m.railOpen && !m.leftHand ? m.panel.left() + m.railWidth + 12 : 0;
        const double railRight = m.railOpen && m.leftHand ? m.panel.right() + m.railWidth + 12 : 0;
        const double left = std::max(m.safe.left() + (m.phone ? 16 : 8), railLeft);
        const double right = std::max(m.safe.right() + 8, railRight);
        const QSizeF hint = hintOf(footer);
        const double room = std::max(0.0, w - left - right);
        // The footer shrinks to the room beside the rail. In a width of 800 with a rail of 200 and
        // no insets, left is 212 and right is 8, which leaves 580: a footer wanting 600 gets 580,
        // one wanting 400 is centred at 302.
        const double fw = std::min(hint.width(), room);
        double bottom = m.safe.bottom() + 1;
        // A phone's footer may sink 18 into the bottom inset but stays 2 above the edge: an inset
        // of 34 gives 16, an inset of 0 gives 2.
        if (m.phone)
            bottom = std::max(m.safe.bottom() - 18, 2.0);
        place(QStringLiteral("editor-footer"), true,
              QRectF(left + (room - fw) / 2, h - bottom - hint.height(), fw, hint.height()));
    }

    // The zoom capsule, above the screen while hidden.
    if (auto* capsule = static_cast<ZoomCapsule*>(entry(QStringLiteral("zoom-percentage")))) {
        // Rounded to the nearest whole percent, so a zoom of 1.256 reads 126%.
        capsule->setPercent(int(std::lround(editor->viewport().lastZoom() * 100)));
        std::optional<QRectF> dock;
        if (const QPointer<QWidget> body = editor->chromeState().chromeKeys().value(QStringLiteral("pen-dock")); body && body->isVisible())
            dock = QRectF(mapFromGlobal(body->mapToGlobal(QPointF())), QSizeF(body->size()));
        // At -60 the capsule, 40 high, ends 20 above the top edge. It is hidden by its place and
        // not by its visibility, which lets it slide both in and out.
        const double target = editor->viewport().zoomIndicatorShown() ? zoomCapsuleTop(*editor, m, dock) : -60;
        // Only a new target starts a motion; otherwise each refresh during the slide would start
        // it again from the beginning of its curve.
        if (target != zoomTarget_) {
            zoomTarget_ = target;
            zoomMotion_->stop();
            const int ms = series::SeriesMotion::duration(220);
            // With motion turned off, or with the capsule not on screen yet, it takes the target
            // at once. The place() call below then applies it.
            if (ms == 0 || !capsule->isVisible()) {
                zoomTop_ = target;
            } else {
                zoomMotion_->setDuration(ms);
                zoomMotion_->setStartValue(zoomTop_);
                zoomMotion_->setEndValue(target);
                zoomMotion_->start();
            }
        }
        place(QStringLiteral("zoom-percentage"), true, QRectF(w / 2 - 40, zoomTop_, 80, 40));
    }

    placePenDock();

    // The line drawing panel: pen width and line patterns, while the laser is off.
    editor->placeLineDrawingPanel(this, m);
    // Noted only after the dock and the panel have been placed, so the next contact pass compares
    // with what is really on screen.
    placedTools_ = toolsLook();
    // The transcript card "文字起こし".
    EditorRecordingHooks::of(*editor).placeTranscriptPanel(this, m);

    // The PDF progress card, not while busy.
    const bool pdfOpening = editor->document().pdfLoading() && !editor->busy();
    // Made here rather than by place(), because the card's size hint is needed to work out its
    // centred rectangle. Once made it is kept and merely hidden.
    QWidget* card = entry(QStringLiteral("pdf-opening-progress"));
    if (!card && pdfOpening)
        card = makeLate(QStringLiteral("pdf-opening-progress"));
    if (card) {
        const QSizeF hint = hintOf(card);
        place(QStringLiteral("pdf-opening-progress"), pdfOpening,
              QRectF((w - hint.width()) / 2, (h - hint.height()) / 2, hint.width(), hint.height()));
    }

    // The busy layer.
    place(QStringLiteral("busy-layer"), editor->busy(), QRectF(0, 0, w, h));

    endBatch();
    refreshing_ = false;
}

}  // namespace notes
