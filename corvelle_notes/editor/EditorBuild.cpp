// The screen build of the editor: the page canvas at the bottom, the chrome above it and
// the transient layers on top (page action column, pull-to-add-page indicator, eyedropper
// overlay), the animation of the page rail's width, and the bookkeeping of every
// pointer-down on the editor.

#include "editor/EditorScreenState.h"
#include "editor/EditorComments.h"
#include "editor/EditorDocument.h"

#include "editor/ChromeLayer.h"
#include "editor/EditorChromeLayer.h"
#include "editor/PageCanvas.h"
#include "editor/WritingZoom.h"
#include "model/NoteText.h"
#include "shell/NextFrame.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "design/GlassCapsule.h"
#include "design/NotesIcon.h"
#include "design/SafeInsets.h"
#include "shell/NotesAppearance.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace notes {

namespace {

struct PageActionEntry {
    const char* value;
    const char* label;
    const char* tooltip;
    const char* icon;
};

const PageActionEntry kPageActions[] = {
    {"paper-style", "用紙を編集", "用紙・罫線の設定", "paper-settings"},
    {"duplicate", "ページを複製", "ページを複製", "copy"},
    {"delete", "ページを削除", "このページを削除", "trash"},
};

// One button of the page action column: a 30 x 30 icon above its label.
class PageActionButton : public QWidget {
public:
    PageActionButton(const PageActionEntry& entry, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        const QString value = QString::fromUtf8(entry.value);
        setObjectName(QStringLiteral("page-action-") + value);
        setToolTip(QString::fromUtf8(entry.tooltip));
        setAccessibleName(QString::fromUtf8(entry.tooltip));
        setFixedSize(72, 62);
        icon_ = new NotesIcon(QString::fromUtf8(entry.icon), std::nullopt, false, 30, this);
        icon_->setGeometry(21, 4, 30, 30);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        label_ = new QLabel(QString::fromUtf8(entry.label), this);
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont font = label_->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        label_->setFont(font);
        label_->setGeometry(0, 38, 72, 22);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (isEnabled() && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::EnabledChange) {
            icon_->setColor(isEnabled() ? std::nullopt : std::optional<QRgb>(0x61000000));
            update();
        }
    }

private:
    std::function<void()> onTap_;
    NotesIcon* icon_;
    QLabel* label_;
};

// The pull-to-add-page indicator: an arrow (or an add icon at full progress), a progress
// ring around a new-page icon, and the text; it never takes a pointer.
class PullIndicator : public QWidget {
public:
    explicit PullIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("page-pull-indicator"));
    }
    void setProgress(double progress) {
        if (progress != progress_) {
            progress_ = progress;
            update();
        }
    }
    QString text() const {
        return progress_ >= 1 ? EditorScreenState::kPullRelease : EditorScreenState::kPullHint;
    }
    static constexpr int kHeight = 24 + 8 + 52 + 8 + 20;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::Theme theme = series::Theme::of(this);
        const QColor primary = QColor::fromRgba(theme.colorScheme.primary);
        const double cx = width() / 2.0;
        const QImage arrow = NotesIcon::render(progress_ >= 1 ? QStringLiteral("add_circle")
                                                              : QStringLiteral("arrow_upward"),
                                               24, primary.rgba(), false, devicePixelRatioF());
        painter.drawImage(QRectF(cx - 12, 0, 24, 24), arrow);
        const QRectF ring(cx - 26, 32, 52, 52);
        painter.setPen(QPen(primary.lighter(170), 2.5));
        painter.drawEllipse(ring.adjusted(1.25, 1.25, -1.25, -1.25));
        painter.setPen(QPen(primary, 2.5, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring.adjusted(1.25, 1.25, -1.25, -1.25), 90 * 16,
                        -int(std::clamp(progress_, 0.0, 1.0) * 360 * 16));
        const QImage page = NotesIcon::render(QStringLiteral("page-add"), 24, primary.rgba(), false,
                                              devicePixelRatioF());
        painter.drawImage(QRectF(cx - 12, 32 + 14, 24, 24), page);
        painter.setPen(QColor::fromRgba(theme.colorScheme.onSurface));
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.drawText(QRectF(0, 92, width(), 20), Qt::AlignCenter, text());
    }

private:
    double progress_ = 0;
};

// The eyedropper's sampling layer: a screen-filling listener that takes every pointer and
// hands its position to the page colour sampler, the loupe once a pixel was sampled, and
// the instruction capsule with its cancel button.
class EyedropperOverlay : public QWidget {
public:
    explicit EyedropperOverlay(EditorScreenState* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
        setObjectName(QStringLiteral("eyedropper-overlay"));
        setAttribute(Qt::WA_AcceptTouchEvents);
        cancel_ = new QWidget(this);
        cancel_->setObjectName(QStringLiteral("eyedropper-cancel"));
        cancel_->setToolTip(EditorScreenState::kEyedropperCancel);
        cancel_->setAccessibleName(EditorScreenState::kEyedropperCancel);
        cancel_->installEventFilter(this);
    }

    QRectF capsuleRect() const {
        const double top = deviceSafeInsets(this).top() + 76;
        const QFontMetrics metrics(font());
        const double wanted = 24 + metrics.horizontalAdvance(EditorScreenState::kEyedropperHint) + 8 + 40 + 8;
        const double room = std::max(0.0, width() - 160.0);
        const double w = std::min(wanted, room);
        return QRectF(80 + (room - w) / 2, top, w, 56);
    }

    void relayout() {
        const QRectF capsule = capsuleRect();
        cancel_->setGeometry(QRectF(capsule.right() - 48, capsule.top() + 8, 40, 40).toAlignedRect());
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == cancel_ && event->type() == QEvent::MouseButtonRelease && editor_) {
            finish(true);
            return true;
        }
        if (watched == cancel_ && event->type() == QEvent::MouseButtonPress)
            return true;
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void mousePressEvent(QMouseEvent* event) override { pick(event->globalPosition()); }
    void mouseMoveEvent(QMouseEvent* event) override { pick(event->globalPosition()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pick(event->globalPosition());
        finish(false);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::TouchCancel) {
            finish(true);
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (editor_) {
            ColorSampler& sampler = editor_->colorSampler();
            if (sampler.loupePosition() && sampler.samplePoint()) {
                const QPointF at = mapFrom(editor_.data(), sampler.loupePosition()->toPoint());
                const QRectF loupe =
                    ColorSampler::loupeRect(at, QSizeF(size()), deviceSafeInsets(this).top());
                ColorSampler::paintLoupe(painter, loupe, sampler.sampleImage(), *sampler.samplePoint(),
                                         sampler.sampledColor().value_or(0xFF000000));
            }
        }
        const QRectF capsule = capsuleRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 240));
        painter.drawRoundedRect(capsule, 28, 28);
        painter.setPen(Qt::black);
        painter.drawText(capsule.adjusted(24, 0, -56, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         EditorScreenState::kEyedropperHint);
        const QRectF close = QRectF(cancel_->geometry()).adjusted(12, 12, -12, -12);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(close.topLeft(), close.bottomRight());
        painter.drawLine(close.topRight(), close.bottomLeft());
    }

private:
    void pick(QPointF global) {
        if (!editor_)
            return;
        editor_->colorSampler().pickPagePixel(global);
        update();
    }
    void finish(bool cancel) {
        if (!editor_)
            return;
        ColorSampler& sampler = editor_->colorSampler();
        sampler.finishColorSample(cancel ? std::nullopt : sampler.sampledColor());
    }

    QPointer<EditorScreenState> editor_;
    QWidget* cancel_;
};

// The page action column's capsule with its three buttons, centred vertically.
QWidget* makePageActionColumn(EditorScreenState* editor, QWidget* parent) {
    auto* capsule = new GlassCapsule(999, std::nullopt, false, parent);
    capsule->setObjectName(QStringLiteral("page-actions"));
    auto* column = new QWidget(capsule);
    column->setObjectName(QStringLiteral("page-actions-column"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    QPointer<EditorScreenState> guard(editor);
    for (const PageActionEntry& entry : kPageActions) {
        const QString value = QString::fromUtf8(entry.value);
        layout->addSpacing(8);
        auto* button = new PageActionButton(
            entry,
            [guard, value] {
                if (guard)
                    guard->pageAction(value);
            },
            column);
        layout->addWidget(button);
        layout->addSpacing(8);
        editor->chromeState().setPageActionKey(value, button);
    }
    capsule->setChild(nullptr);
    column->adjustSize();
    return capsule;
}

}  // namespace

double EditorScreenState::targetRailWidth() const {
    if (screen_.hostedChrome)
        return 0;
    return chromeState_.chromeRailWidth();
}

double EditorScreenState::shownRailWidth() const {
    return chromeState_.screenBuilt() ? chromeState_.railShown() : targetRailWidth();
}

QRect EditorScreenState::canvasRect(double railWidth) const {
    QRect area = rect();
    if (screen_.hostedChrome || width() <= kRailInsetMinWidth)
        return area;
    const int inset = int(std::lround(railWidth * 1.09375));
    if (leftWritingHand())
        area.setRight(area.right() - inset);
    else
        area.setLeft(area.left() + inset);
    return area;
}

bool EditorScreenState::lassoBarShown() const {
    return tools_.editing() && selection_.selectionRect() && !router_.contactPointer() &&
           (selection_.hasItems() || selection_.lassoPath().size() >= 3);
}

bool EditorScreenState::pageActionColumnShown() const {
    if (!tools_.editing() || !chromeState_.pageActionsShown() || screen_.hostedChrome)
        return false;
    const series::SeriesMedia media = editorMedia(this);
    if (std::min(media.size.width(), media.size.height()) >= 600)
        return true;
    const bool keyboard = QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible();
    return !comments_->editingCommentId() && !textEdit_.editedText() && !keyboard && media.viewInsets.bottom() == 0;
}

void EditorScreenState::initialiseRail() {
    if (chromeState_.railInitialised())
        return;
    // Closed in a split (the workspace draws the chrome), else open on a screen at least
    // 650 wide: the width of the nearest carried screen, else of the window.
    chromeState_.setRailInitialised(true);
    const QSizeF screen = series::SeriesMedia::of(this).size;
    chromeState_.setRailOpen(!screen_.hostedChrome && screen.width() >= EditorChromeState::kRailOpenMinWidth);
}

void EditorScreenState::build() {
    if (!mounted())
        return;
    // The back controls of the next screen name this one after the notebook.
    series::SeriesNavigationHistory::namePage(this, note()->title);
    scheduleViewportUpdate();

    QVariantAnimation* railAnimation = chromeState_.railAnimation();
    if (!railAnimation) {
        railAnimation = new QVariantAnimation(this);
        chromeState_.setRailAnimation(railAnimation);
        railAnimation->setStartValue(0.0);
        railAnimation->setEndValue(1.0);
        railAnimation->setEasingCurve(series::SeriesCurves::easeInOutCubic());
        connect(railAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { buildEditor(chromeState_.stepRail(value.toDouble())); });
        // Each state change builds the screen again, which makes a waiting contact pass unnecessary.
        connect(this, &EditorScreenState::rebuilt, this, [this] {
            router_.dropContactPass();
            build();
        });
        // Every pointer going down on the editor, the chrome's buttons included: the router
        // asks the editor only while something claims (claimedPointerDown).
        router_.watchEditorPointers(*this);
    }

    // The rail's first state is decided at the first showing (a pane in a split starts
    // closed; else it opens on a screen at least 650 wide).
    if (isVisible())
        initialiseRail();

    const double target = targetRailWidth();
    if (!chromeState_.screenBuilt()) {
        chromeState_.buildScreen(target);
        buildEditor(target);
        return;
    }
    const int ms = chromeState_.railDragging() ? 0 : series::SeriesMotion::duration(kRailAnimationMs);
    if (ms == 0 || chromeState_.railShown() == target) {
        railAnimation->stop();
        chromeState_.showRailWidth(target);
        buildEditor(target);
        return;
    }
    if (railAnimation->state() == QAbstractAnimation::Running && chromeState_.railTarget() == target) {
        buildEditor(chromeState_.railShown());
        return;
    }
    railAnimation->stop();
    chromeState_.aimRail(target);
    railAnimation->setDuration(ms);
    railAnimation->start();
    buildEditor(chromeState_.railShown());
}

void EditorScreenState::buildEditor(double railWidth) {
    if (!mounted())
        return;
    const series::SeriesMedia media = editorMedia(this);
    const double w = width();
    const double h = height();

    // The canvas, inset beside an open rail on a wide screen.
    if (canvas()) {
        const QRect place = canvasRect(railWidth);
        if (canvas()->geometry() != place)
            canvas()->setGeometry(place);
        chromeState_.setChromeKey(QStringLiteral("canvas-boundary"), canvas());
    }
    chromeState_.setChromeKey(QStringLiteral("editor-stack"), this);

    // The chrome, drawn by the workspace in a split.
    if (screen_.hostedChrome) {
        // The pane may become hosted through a tap on its own chrome (the split button).
        if (chromeState_.ownChrome()) {
            QObject::disconnect(this, nullptr, chromeState_.ownChrome(), nullptr);
            ChromeLayer::retire(chromeState_.ownChrome());
            chromeState_.setOwnChrome(nullptr);
        }
    } else {
        if (!chromeState_.ownChrome())
            chromeState_.setOwnChrome(chrome(this, media, railWidth));
        if (auto* layer = qobject_cast<EditorChromeLayer*>(chromeState_.ownChrome())) {
            if (layer->geometry() != rect())
                layer->setGeometry(rect());
            layer->setRailWidth(railWidth);
        }
        if (chromeState_.ownChrome())
            chromeState_.ownChrome()->raise();
    }

    // The page action column.
    if (pageActionColumnShown()) {
        if (!chromeState_.pageActionColumn())
            chromeState_.setPageActionColumn(makePageActionColumn(this, this));
        const double x = !leftWritingHand() && railWidth > 0 ? railWidth + 20 : 12;
        chromeState_.pageActionColumn()->setGeometry(QRectF(x, 0, 104, h).toAlignedRect());
        if (QWidget* column = chromeState_.pageActionColumn()->findChild<QWidget*>(QStringLiteral("page-actions-column"))) {
            const QSize hint = column->sizeHint();
            column->setGeometry(QRect((104 - hint.width()) / 2, int((h - hint.height()) / 2), hint.width(),
                                      hint.height()));
        }
        for (const QPointer<QWidget>& button : std::as_const(chromeState_.pageActionKeys()))
            if (button)
                button->setEnabled(!busy());
        chromeState_.pageActionColumn()->show();
        chromeState_.pageActionColumn()->raise();
        chromeState_.setChromeKey(QStringLiteral("page-actions"), chromeState_.pageActionColumn());
    } else if (chromeState_.pageActionColumn()) {
        // Closed by a tap on one of its own buttons, too.
        ChromeLayer::retire(chromeState_.pageActionColumn());
        chromeState_.setPageActionColumn(nullptr);
        chromeState_.clearPageActionKeys();
    }

    // The pull-to-add-page indicator.
    const double pullProgress = router_.viewGestures().pullProgress();
    if (pullProgress > 0) {
        if (!chromeState_.pullIndicator())
            chromeState_.setPullIndicator(new PullIndicator(this));
        static_cast<PullIndicator*>(chromeState_.pullIndicator())->setProgress(pullProgress);
        const double y = pagePullIndicatorTop();
        chromeState_.pullIndicator()->setGeometry(QRectF(0, y, w, PullIndicator::kHeight).toAlignedRect());
        chromeState_.pullIndicator()->show();
        chromeState_.pullIndicator()->raise();
    } else if (chromeState_.pullIndicator()) {
        delete chromeState_.pullIndicator();
    }

    // The eyedropper's overlay while a colour request waits.
    if (colorSampler().sampling()) {
        if (!chromeState_.eyedropperOverlay())
            chromeState_.setEyedropperOverlay(new EyedropperOverlay(this, this));
        chromeState_.eyedropperOverlay()->setGeometry(rect());
        static_cast<EyedropperOverlay*>(chromeState_.eyedropperOverlay())->relayout();
        chromeState_.eyedropperOverlay()->show();
        chromeState_.eyedropperOverlay()->raise();
    } else if (chromeState_.eyedropperOverlay()) {
        // Ended by a tap on its own cancel button, too.
        ChromeLayer::retire(chromeState_.eyedropperOverlay());
        chromeState_.setEyedropperOverlay(nullptr);
    }
}

bool EditorScreenState::event(QEvent* event) {
    if (event->type() == PointerRouter::contactPassEvent()) {
        runContactPass();
        return true;
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show && !chromeState_.screenBuilt())
        build();
    return handled;
}

void EditorScreenState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (chromeState_.screenBuilt())
        buildEditor(chromeState_.railShown());
}

void EditorScreenState::claimedPointerDown(std::optional<qint64> pointer, QPointF windowPosition, bool owned) {
    if (!mounted())
        return;
    // Whether this pointer belongs to another gesture of the editor (owned: a page control,
    // a drafting aid or a comment view holds it), as the claims held tell.
    const bool chrome = router_.claimed(PointerClaim::chrome);
    if (chrome)
        chromeState_.setPageActionsDismissed(false);
    // The selection's controls (the select tool button, the frame with its handles, the
    // rotate bar and the bars that register themselves) keep a shown selection.
    const bool shown = router_.claimed(PointerClaim::selection);
    const bool onControl = owned || (shown && selection_.hitsSelectionControl(windowPosition));
    if (chrome || onControl)
        chromeState_.setPointerOnControl(onControl);
    // A press outside the page action buttons closes the column.
    if (chrome && chromeState_.pageActionsShown()) {
        bool onButton = false;
        for (const QPointer<QWidget>& button : std::as_const(chromeState_.pageActionKeys())) {
            if (!button || !button->isVisible())
                continue;
            const QRect global(button->mapTo(window(), QPoint()), button->size());
            onButton = onButton || global.contains(windowPosition.toPoint());
        }
        if (!onButton) {
            chromeState_.setPageActionsDismissed(true);
            setState([this] { chromeState_.setPageActionsShown(false); });
        }
    }
    if (shown) {
        // A stale selection is dropped, unless this pointer draws the lasso or drags it.
        const bool drawingLasso =
            tools_.selects() && pointer && router_.contactPointer() == pointer && !selection_.hasItems();
        // While a control of the selection holds a pointer (a drag), other pointers leave it.
        if (selection_.selectionRect() && !drawingLasso && !onControl && selection_.selectionPointers().isEmpty())
            setState([this] { selection_.clear(); });
    }
}

void EditorScreenState::wirePointerClaims() {
    selection_.setClaimWatch([this](bool shown) { router_.setClaim(PointerClaim::selection, shown); });
    comments_->setClaimWatch([this](bool held) { router_.setClaim(PointerClaim::commentPointers, held); });
    textEdit_.setClaimWatch([this](bool edited) { router_.setClaim(PointerClaim::editedText, edited); });
    zoom_->setClaimWatch([this](bool writing) { router_.setClaim(PointerClaim::zoomPanePointer, writing); });
    chromeState_.setClaimWatch([this](bool held) { router_.setClaim(PointerClaim::chrome, held); });
    viewport_.setClaimWatch([this](bool held) { router_.setClaim(PointerClaim::viewport, held); });
}

void EditorScreenState::pageAction(const QString& value) {
    if (busy())
        return;
    setState([this] { chromeState_.setPageActionsShown(false); });
    (void)settings(value);
}

// ---------------------------------------------------------------------------------------
// The chrome overlay: the page actions and the audio review closing, the colour sampler,
// the writing hand, the line drawing panel's offset, the rail handle and the chrome layer.

void EditorScreenState::closePageActions() { chromeState_.setPageActionsShown(false); }

void EditorScreenState::closeAudioReview() { chromeState_.setAudioReview(false); }

QFuture<std::optional<quint32>> EditorScreenState::samplePageColor() { return colorSampler_->samplePageColor(); }

bool EditorScreenState::leftWritingHand() const { return NotesAppearance::instance().leftHanded(); }

double EditorScreenState::writingWidthPanelOffset() const {
    if (!tools_.laserOn() && (tools_.drawsStraightLines() || selection_.hasWidthSelection()))
        return 12;
    const double zoom = viewport().viewTransform() ? std::max(std::abs(viewport().viewTransform()->value().m11()),
                                                 std::abs(viewport().viewTransform()->value().m22()))
                                      : 1.0;
    const double w = viewport().pageScale() * 20 * zoom * (tools_.writesBroad() ? 6 : 1) + 24;
    return -std::max(w, 52.0) - 12;
}

double EditorScreenState::chromeRailWidth() const { return chromeState_.chromeRailWidth(); }

void EditorScreenState::railHandleTap() { setState([this] { chromeState_.toggleRail(); }); }

void EditorScreenState::railDragStart() { setState([this] { chromeState_.startRailDrag(shownRailWidth()); }); }

void EditorScreenState::railDragUpdate(double dx) { setState([&] { chromeState_.dragRail(dx, leftWritingHand()); }); }

void EditorScreenState::railDragEnd() { settleRail(); }

void EditorScreenState::railDragCancel() { setState([this] { chromeState_.cancelRailDrag(); }); }

void EditorScreenState::settleRail() { setState([this] { chromeState_.settleRail(); }); }

QWidget* EditorScreenState::chrome(QWidget* parent, const series::SeriesMedia& media, std::optional<double> railWidth) {
    if (!parent)
        return nullptr;
    return new EditorChromeLayer(this, parent, media, railWidth);
}

// ---------------------------------------------------------------------------------------
// The pass after a contact's pen-down or pen-up, which the router posts (the canvas's live
// stroke it brought up to date inside the event): the canvas's other nodes, the controls
// that follow a contact, the viewport, the chrome's contact part and the writing signal.

void EditorScreenState::runContactPass() {
    const std::optional<bool> strokesOnly = router_.takeContactPass();
    if (!strokesOnly || !mounted())
        return;
    settleContactCanvas(*strokesOnly);
    // A written stroke holds the page; once it ends the viewport may settle again.
    scheduleViewportUpdate();
    Q_EMIT contactUpdated();
    // The writing signal (and the settling of the contact's page); a workspace that hosts
    // the chrome has nothing to refresh: the chrome brings its contact part up to date by
    // itself.
    live_.syncInkActivity();
}

}  // namespace notes
