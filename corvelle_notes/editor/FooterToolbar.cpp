/*
 * Builds the editor's footer toolbar: four tool cells and nine action cells in a row that scrolls
 * sideways over a glass capsule. buildCells describes the cells and hands their widgets to a
 * FooterToolTrack, which places them and moves the disc. Afterwards refresh, run when the editor
 * is rebuilt or the appearance changes, asks the action cells again whether they are shown and
 * what they can do now, and passes a new Config to the track. A tap on a tool cell and a scrub
 * across the tools both end in chooseTool, while action buttons go through wrapped. The flag lists
 * for the track run in item order, tools first and then actions_, so that order has to stay the
 * same throughout.
 */
#include "editor/EditorStudyTools.h"
#include "editor/EditorComments.h"
#include "editor/FooterToolbar.h"
#include "editor/EditorPhotos.h"

#include "editor/EditorCoach.h"
#include "editor/EditorDocument.h"

#include "editor/EditorRecording.h"
#include "editor/EditorRecordingHooks.h"
#include "editor/EditorScreenState.h"
#include "editor/FooterToolTrack.h"
#include "editor/ToolbarGlyph.h"
#include "editor/ToolbarScrollHints.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "design/GlassButton.h"
#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/NotesElasticSurface.h"
#include "design/NotesIcon.h"
#include "design/NotesSpring.h"
#include "shell/NotesAppearance.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kCell = FooterToolTrack::kCell;

// The red dot and "REC" of the recording cell while the editor records; they take no
// pointers. The icon is 24 pixels in the middle of the 48-pixel cell.
class RecordingDot : public QWidget {
public:
    // In cell coordinates the icon covers 12 to 36 both ways, so the dot spans x 31 to 39 and y 9
    // to 17, reaching 3 pixels past the icon's right and top edges.
    explicit RecordingDot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recording-red-dot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // 3 px outside the icon's top right corner.
        setGeometry(12 + 24 + 3 - 8, 12 - 3, 8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(FooterToolbar::kRecordingRed));
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }
};

class RecordingLabel : public QWidget {
public:
    // The label's top is 12 + 24 + 10 - 12 = 34 and its bottom 46, which still fits the 48-pixel
    // cell. Its full cell width lets the text centre under the icon.
    explicit RecordingLabel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recording-rec-label"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // Centred under the icon, its bottom 10 px below the icon's bottom.
        setGeometry(0, 12 + 24 + 10 - 12, 48, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = this->font();
        font.setPixelSize(9);
        font.setWeight(QFont::ExtraBold);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(FooterToolbar::kRecordingRed));
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("REC"));
    }
};

// A finger or pen dragged sideways scrolls the row; a mouse uses the wheel, so that a
// click that moves a pixel still reaches its button.
class RowDrag : public series::DragRecognizer {
public:
    RowDrag() : DragRecognizer(Axis::Horizontal) {}
    // The mouse is turned away before the base class is asked; other pointers must still pass the
    // base class's own check.
    bool isPointerAllowed(const series::PointerEvent& event) const override {
        return event.kind != series::PointerKind::Mouse && DragRecognizer::isPointerAllowed(event);
    }
};

// The body of the toolbar: the glass capsule behind the scrolling row.
class FooterBody : public QWidget {
public:
    using QWidget::QWidget;
    // The toolbar sets this to layoutParts, so the glass and the row follow the body's own size
    // changes. It is empty while the parts are being built, hence the check before the call.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize)
            onResize();
    }
};

}  // namespace

// Tool cells --------------------------------------------------------------------------------

FooterToolButton::FooterToolButton(const QString& icon, const QString& label, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent), icon_(icon), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setToolTip(label);
    setAccessibleName(label);
    // Activation through assistive technology and the tap recogniser below both call press(), so
    // the two routes run the same action.
    series::SeriesAccessibleButton::attach(this, [] { return true; }, [this] { press(); });
    // Assistive technology reads the cell of the current tool as the checked one.
    setProperty(series::SeriesAccessibleButton::checkedProperty, false);
    auto* tap = new series::TapRecognizer;
    connect(tap, &series::TapRecognizer::tap, this, &FooterToolButton::press);
    series::PointerArea::attach(this)->addRecognizer(tap);
}

// refresh calls this for the tool cells on each run, so an unchanged state returns early and costs
// no repaint.
void FooterToolButton::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    setProperty(series::SeriesAccessibleButton::checkedProperty, selected);
    update();
}

// The colour is worked out at paint time and not stored, so a repaint is enough to pick up a
// changed backdrop.
QRgb FooterToolButton::iconColor() const {
    return GlassForeground::foregroundFor(GlassForeground::darkBackdropOf(this));
}

void FooterToolButton::press() {
    if (onTap_)
        onTap_();
}

void FooterToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    // The image is rendered for the screen's pixel ratio but drawn into a 24-pixel logical square,
    // which keeps it sharp on dense screens. In a 48-pixel cell that square starts at 12.
    const QImage image = NotesIcon::render(icon_, 24, iconColor(), false, dpr);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24), image);
}

// The scroll view -------------------------------------------------------------------------

FooterScrollView::FooterScrollView(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("footer-tool-scroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size that layoutParts gives it. If it were resized to the viewport
    // there would be no overflow and nothing to scroll.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    content->setAutoFillBackground(false);
    setWidget(content);
    QScrollBar* bar = horizontalScrollBar();
    // A new range can move the start of the row. In a reversed row the start is the bar's maximum:
    // if that grows from 0 to 100 while the value stays 0, the offset becomes 100, so a row that
    // stood at its start is put back there. The clip depends on the same widths and is renewed as
    // well.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (atStart_)
            setOffset(0);
        clipToCapsule();
    });
    drag_ = new RowDrag;
    // The row follows the finger: a move of 10 pixels to the left has a delta of -10 and raises
    // the bar's value by 10. atStart_ is updated here because this path sets the bar directly and
    // bypasses setOffset.
    connect(drag_, &series::DragRecognizer::dragUpdate, this, [this](const series::DragDetails& details) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - int(std::lround(details.delta.x())));
        atStart_ = offset() == 0;
    });
    series::PointerArea::attach(viewport())->addRecognizer(drag_);
}

// refresh passes the direction on each run, so the early return is what keeps the user's scroll
// position. A real change goes back to the start, because the same bar value means a different
// offset once the direction flips.
void FooterScrollView::setReversed(bool reversed) {
    if (reversed == reversed_)
        return;
    reversed_ = reversed;
    atStart_ = true;
    setOffset(0);
}

double FooterScrollView::maxOffset() const { return horizontalScrollBar()->maximum(); }

// The distance from the reading start of the row, whichever side that is. With a maximum of 300, a
// reversed row has offset 0 at bar value 300 and offset 200 at value 100.
double FooterScrollView::offset() const {
    const QScrollBar* bar = horizontalScrollBar();
    return reversed_ ? bar->maximum() - bar->value() : bar->value();
}

// Out-of-range offsets are clamped to the row's ends. atStart_ comes from the clamped value, so a
// negative offset counts as the start too.
void FooterScrollView::setOffset(double offset) {
    QScrollBar* bar = horizontalScrollBar();
    const int clamped = int(std::lround(std::clamp(offset, 0.0, double(bar->maximum()))));
    bar->setValue(reversed_ ? bar->maximum() - clamped : clamped);
    atStart_ = clamped == 0;
}

void FooterScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    clipToCapsule();
}

// A row that fits needs no mask. An overflowing one is cut to a capsule with a radius of half the
// viewport's height, so that cells scrolled to the ends do not show square corners there.
void FooterScrollView::clipToCapsule() {
    QWidget* view = viewport();
    if (!widget() || widget()->width() <= view->width()) {
        view->clearMask();
        return;
    }
    const QRectF box(view->rect());
    const double radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    view->setMask(QRegion(capsule.toFillPolygon().toPolygon()));
}

// The larger of the two axes decides, so a plain vertical wheel scrolls the row as well. Pixel
// deltas are used as they come; otherwise one notch of 120 moves one cell, so an angle of -120
// gives a step of -48 and raises the bar's value by 48.
void FooterScrollView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double step = 0;
    if (!pixels.isNull())
        step = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        step = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 120.0 * kCell;
    QScrollBar* bar = horizontalScrollBar();
    // With no movement, or a row that fits, the event is ignored so that a parent widget can still
    // use it.
    if (step == 0 || bar->maximum() <= 0) {
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - int(std::lround(step)));
    atStart_ = offset() == 0;
    event->accept();
}

// The toolbar ----------------------------------------------------------------------------------

FooterToolbar::FooterToolbar(EditorScreenState& editor, QWidget* parent) : QWidget(parent), editor_(&editor) {
    setObjectName(QStringLiteral("footer-toolbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    phone_ = series::notesPhone(this);

    auto* body = new FooterBody;
    body->setAttribute(Qt::WA_TranslucentBackground);
    body_ = body;
    glass_ = new GlassCapsule(999, std::nullopt, false, body_);
    glass_->setObjectName(QStringLiteral("footer-glass"));
    content_ = new QWidget;
    content_->setAttribute(Qt::WA_TranslucentBackground);
    buildCells();
    scroll_ = new FooterScrollView(content_);
    hints_ = new ToolbarScrollHints(scroll_);
    foreground_ = new GlassForeground(hints_, body_);
    // Set after all the parts exist, since layoutParts uses the track, content, glass, foreground
    // and hints without null checks.
    body->onResize = [this] { layoutParts(); };
    auto* elastic = new NotesElasticSurface(body_, NotesElasticSurface::usualStretch, false, this);
    elastic->setObjectName(QStringLiteral("footer-elastic"));

    connect(&editor, &EditorScreenState::rebuilt, this, &FooterToolbar::refresh);
    connect(&NotesAppearance::instance(), &NotesAppearance::changed, this, &FooterToolbar::refresh);
    // buildCells sets neither the checked state of the tool cells nor the recording mark; this
    // first refresh does.
    refresh();
    resize(sizeHint());
}

void FooterToolbar::buildCells() {
    EditorScreenState& state = *editor_;
    // The callbacks are stored in buttons and in the track and may run after the editor is gone,
    // so they hold a guarded pointer and check it before use.
    QPointer<EditorScreenState> editor = editor_;
    // The tool is looked up at the tap and not when the cell is built, so the pen cell picks
    // whatever penCellTool returns at that moment.
    auto choose = [editor](std::function<Tool(const EditorScreenState&)> which) {
        return [editor, which] {
            if (editor)
                editor->chooseTool(which(*editor));
        };
    };
    struct ToolCell {
        const char* icon;
        QString label;
        std::function<Tool(const EditorScreenState&)> tool;
    };
    // The order here must match kTools in trackConfig and kCellTools in refresh, and the number of
    // entries must equal FooterToolTrack::kToolCells. The select-tool key below also relies on the
    // lasso cell being at index 2.
    const QList<ToolCell> toolCells{
        {"pen", QStringLiteral("ペン"), [](const EditorScreenState& e) { return e.penCellTool(); }},
        {"text", QStringLiteral("テキスト"), [](const EditorScreenState&) { return Tool::text; }},
        {"select", QStringLiteral("投げ縄・選択移動"), [](const EditorScreenState&) { return Tool::select; }},
        {"hand", QStringLiteral("移動・拡大"), [](const EditorScreenState&) { return Tool::hand; }},
    };
    QList<QWidget*> items;
    for (const ToolCell& cell : toolCells) {
        auto* button = new FooterToolButton(QString::fromLatin1(cell.icon), cell.label, choose(cell.tool));
        tools_ << button;
        items << button;
    }
    tools_[2]->setObjectName(QStringLiteral("select-tool"));
    state.chromeState().setChromeKey(QStringLiteral("select-tool"), tools_[2]);

    struct Action {
        QString icon;
        bool glyph;
        double iconSize;
        QString label;
        QString key;
        bool commentCell;
        // A factory, not the action itself: it returns what a press should run now, or an empty
        // function when the cell can do nothing at the moment.
        std::function<std::function<void()>()> action;
        // Whether the cell's feature exists; without it the cell is hidden. Null: the
        // feature exists while the cell has an action now.
        std::function<bool()> shown = {};
    };
    // The actions of the cells. A cell whose feature is missing is hidden; a cell whose
    // action is only unavailable for the moment stays, disabled.
    auto always = [] { return true; };
    // The conditions are tested twice: here to decide whether the cell is enabled, and again at
    // the press, because the editor may have become busy since the last refresh.
    auto addPage = [editor]() -> std::function<void()> {
        if (!editor || editor->busy() || !EditorScreenState::pageCreationSheet)
            return {};
        return [editor] {
            if (editor && !editor->busy() && EditorScreenState::pageCreationSheet)
                editor->document().addPage();
        };
    };
    auto insertTools = [editor]() -> std::function<void()> {
        return [editor] {
            if (editor)
                (void)editor->insertToolsMenu();
        };
    };
    auto insertPhoto = [editor]() -> std::function<void()> {
        return [editor] {
            if (editor)
                (void)editor->photos().photoMenu();
        };
    };
    auto openCoach = [editor]() -> std::function<void()> {
        if (!EditorCoach::available())
            return {};
        return [editor] {
            if (editor)
                (void)EditorCoach::open(editor);
        };
    };
    // The button registered under study-web is looked up at the press, because makeCell may create
    // it long after this function was stored.
    auto chooseSite = [editor]() -> std::function<void()> {
        if (!EditorStudyTools::sitesAvailable())
            return {};
        return [editor] {
            if (editor)
                (void)EditorStudyTools::chooseSite(editor, editor->chromeState().chromeKeys().value(QStringLiteral("study-web")));
        };
    };
    auto recordingTap = [editor]() -> std::function<void()> {
        if (!editor || !editor->recordingSession())
            return {};
        return [editor] {
            if (editor)
                EditorRecordingHooks::of(*editor).recordingTap();
        };
    };
    auto writingTools = [editor]() -> std::function<void()> {
        return [editor] {
            if (editor)
                (void)editor->writingAidMenu();
        };
    };
    auto layers = [editor]() -> std::function<void()> {
        return [editor] {
            if (editor)
                (void)editor->showLayers();
        };
    };
    auto addComment = [editor]() -> std::function<void()> {
        return [editor] {
            if (editor)
                editor->comments().addObjectComment();
        };
    };
    // The insert cell must stay first: selectedIndexFor returns index 4 for a tool without a cell
    // of its own, which is the first item after the four tools. The page cell has its own shown
    // test, so while the editor is busy it stays visible but disabled. Its key is empty, so it
    // gets no object name and no chrome key.
    const QList<Action> actionCells{
        {QStringLiteral("category"), true, 24, QStringLiteral("直線・付箋・図形"), QStringLiteral("insert-tools"), false,
         insertTools, always},
        {QStringLiteral("drafting-entry"), false, 24, QStringLiteral("書くための道具"), QStringLiteral("writing-aids"), false,
         writingTools, always},
        {QStringLiteral("comment-add"), false, 24, QStringLiteral("オブジェクトにコメント"), QStringLiteral("comment-add"),
         true, addComment, always},
        {QStringLiteral("page-add"), false, 24, QStringLiteral("新しいページを追加"), {}, false, addPage,
         [] { return bool(EditorScreenState::pageCreationSheet); }},
        {QStringLiteral("photo"), false, 24, QStringLiteral("写真・カメラ"), QStringLiteral("photo"), false, insertPhoto,
         always},
        {QStringLiteral("globe"), true, 24, QStringLiteral("学習用Webサイト"), QStringLiteral("study-web"), false,
         chooseSite},
        {QStringLiteral("recording"), false, 24, QStringLiteral("録音・文字起こし"), QStringLiteral("recording"), false,
         recordingTap},
        {QStringLiteral("layers"), true, 24, QStringLiteral("レイヤー"), QStringLiteral("layers"), false, layers,
         always},
        {QStringLiteral("sagebloom"), true, 28, QStringLiteral("Sagebloom"), QStringLiteral("sagebloom"), false,
         openCoach},
    };
    for (const Action& cell : actionCells) {
        const std::function<void()> now = cell.action();
        std::function<bool()> shown = cell.shown;
        // Without a shown test of its own, a cell is visible exactly while its factory returns an
        // action. Such a cell disappears where others would be disabled.
        if (!shown)
            shown = [action = cell.action] { return bool(action()); };
        ActionCell spec{.button = nullptr,
                        .action = cell.action,
                        .shown = std::move(shown),
                        .commentCell = cell.commentCell,
                        .enabled = bool(now),
                        .icon = cell.icon,
                        .glyph = cell.glyph,
                        .iconSize = cell.iconSize,
                        .label = cell.label,
                        .key = cell.key};
        // The cell of a feature that is not there is made when the feature comes.
        QWidget* item = spec.shown() ? makeCell(spec, now) : nullptr;
        // makeCell has already written the button into spec, so the move takes it along. A null
        // item still fills its place, which keeps item kToolCells + i paired with actions_[i].
        actions_ << std::move(spec);
        items << item;
    }
    QList<bool> enabled(FooterToolTrack::kToolCells, true);
    for (const ActionCell& cell : std::as_const(actions_))
        enabled << cell.enabled;
    // The first build places the disc on the current tool at once.
    track_ = new FooterToolTrack(items, trackConfig(enabled, shownCells()), content_);
}

// Makes the button of a cell and returns the widget the track should place. The two differ for the
// recording cell, whose item is a holder around the button, while cell.button refers to the button
// itself so that updateActions can reach it.
QWidget* FooterToolbar::makeCell(ActionCell& cell, const std::function<void()>& now) {
    QWidget* icon = cell.glyph ? static_cast<QWidget*>(new ToolbarGlyph(cell.icon, cell.iconSize))
                               : new NotesIcon(cell.icon, std::nullopt, false, cell.iconSize);
    GlassButtonOptions options;
    options.onPressed = now ? wrapped(now, cell.commentCell) : std::function<void()>();
    options.label = cell.label;
    options.glass = false;
    options.motion = false;
    options.size = 42;
    auto* button = new GlassButton(icon, options);
    QWidget* item = button;
    if (cell.icon == QLatin1String("recording")) {
        // The recording mark lies over the button inside a cell of its own.
        auto* holder = new QWidget;
        holder->setAttribute(Qt::WA_TranslucentBackground);
        holder->setFixedSize(int(kCell), int(kCell));
        // Centres the button in the holder; a button 42 pixels wide sits at (48 - 42) / 2 = 3. The
        // dot and label are created after the button has joined the holder, so they stack above
        // it, and they stay hidden until refresh finds a recording running.
        button->setParent(holder);
        button->move((holder->width() - button->width()) / 2, (holder->height() - button->height()) / 2);
        recordingDot_ = new RecordingDot(holder);
        recordingText_ = new RecordingLabel(holder);
        recordingDot_->hide();
        recordingText_->hide();
        item = holder;
    }
    if (!cell.key.isEmpty()) {
        button->setObjectName(cell.key);
        if (editor_)
            editor_->chromeState().setChromeKey(cell.key, button);
    }
    cell.button = button;
    // Kept in step with the handler just given, so that the updateActions call that follows in
    // refresh does not set the same options again.
    cell.enabled = bool(now);
    return item;
}

// Creates the buttons of cells whose feature has appeared since the last refresh. A button once
// made is kept; if its feature goes away, the itemShown flag hides it. Indexes are shifted past
// the tools: the recording cell is actions_[6] and so track item 10.
void FooterToolbar::makeShownCells() {
    for (int i = 0; i < actions_.size(); ++i) {
        ActionCell& cell = actions_[i];
        if (cell.button || !cell.shown())
            continue;
        track_->setItem(FooterToolTrack::kToolCells + i, makeCell(cell, cell.action()));
    }
}

// Puts the comment clean-up in front of an action: a pending comment placement is left and an
// inline comment finished before the action runs. The comment cell skips this, since its action
// deals with comments itself. If the editor is gone, the action is not run.
std::function<void()> FooterToolbar::wrapped(std::function<void()> action, bool commentCell) {
    QPointer<EditorScreenState> editor = editor_;
    return [editor, action = std::move(action), commentCell] {
        if (!editor)
            return;
        if (!commentCell) {
            if (editor->comments().placingComment())
                editor->setState([&] { editor->leaveCommentPlacement(); });
            editor->finishInlineComment();
        }
        action();
    };
}

QList<FooterToolButton*> FooterToolbar::toolButtons() const { return tools_; }

// Entries match actions_ by position, so a cell whose button has not been made yet gives a null
// pointer that callers must expect.
QList<GlassButton*> FooterToolbar::actionButtons() const {
    QList<GlassButton*> buttons;
    for (const ActionCell& cell : actions_)
        buttons << cell.button.data();
    return buttons;
}

// A tool without a toolbar cell maps to the insert cell, index 4. Otherwise the indicator's offset
// less its 2-pixel inset is divided by the cell width: an offset of 98 gives 96 / 48 = 2.
// Truncation is towards zero, so an offset slightly below 2 still gives 0 and not -1.
int FooterToolbar::selectedIndexFor(const EditorScreenState& editor) {
    if (!editor.tools().toolbarCell())
        return FooterToolTrack::kToolCells;
    return int(std::trunc((editor.toolbarIndicatorOffset() - 2) / kCell));
}

// The shown tests are run afresh on each call, so the result can differ from the flags the track
// holds until refresh passes them on.
QList<bool> FooterToolbar::shownCells() const {
    QList<bool> shown(FooterToolTrack::kToolCells, true);
    for (const ActionCell& cell : actions_)
        shown << cell.shown();
    return shown;
}

int FooterToolbar::shownCellCount() const {
    const QList<bool> shown = shownCells();
    return int(std::count(shown.begin(), shown.end(), true));
}

// Asks the factories again and returns the enabled flags in item order. A button gets new options
// only when its action appears or goes away; otherwise the old handler stays, which works because
// the handlers read the editor's state when pressed.
QList<bool> FooterToolbar::updateActions() {
    QList<bool> enabled(FooterToolTrack::kToolCells, true);
    for (ActionCell& cell : actions_) {
        const std::function<void()> now = cell.action();
        const bool has = bool(now);
        if (cell.button && has != cell.enabled) {
            GlassButtonOptions options = cell.button->options();
            options.onPressed = has ? wrapped(now, cell.commentCell) : std::function<void()>();
            cell.button->setOptions(options);
        }
        cell.enabled = has;
        enabled << has;
    }
    return enabled;
}

FooterToolTrack::Config FooterToolbar::trackConfig(QList<bool> enabled, QList<bool> shown) const {
    QPointer<EditorScreenState> editor = editor_;
    FooterToolTrack::Config config;
    config.selectedIndex = editor_ ? selectedIndexFor(*editor_) : -1;
    // The scrub's route to the editor. Cell 0 asks penCellTool, as a tap on the pen cell does, so
    // both pick the same tool; the clamp keeps the index within the table.
    config.onSelect = [editor](int index) {
        if (!editor)
            return;
        static constexpr Tool kTools[] = {Tool::pen, Tool::text, Tool::select, Tool::hand};
        editor->chooseTool(index == 0 ? editor->penCellTool() : kTools[std::clamp(index, 0, 3)]);
    };
    config.curve = NotesSpring::curve();
    config.textDirection = editor_ ? editor_->writingDirection() : Qt::LeftToRight;
    config.itemEnabled = std::move(enabled);
    config.itemShown = std::move(shown);
    return config;
}

void FooterToolbar::refresh() {
    if (!editor_)
        return;
    // The form factor sets both the height hints and the padding in layoutParts, so a change needs
    // a new geometry and a new layout.
    const bool phone = series::notesPhone(this);
    if (phone != phone_) {
        phone_ = phone;
        updateGeometry();
        layoutParts();
    }
    // Comes before the flags are collected, so that a cell that has just become available has its
    // button in the track when the new configuration shows it.
    makeShownCells();
    FooterToolTrack::Config config = trackConfig(updateActions(), shownCells());
    const bool reversed = config.textDirection == Qt::RightToLeft;
    // Must be compared before setConfig, which replaces the flags the track holds. A different set
    // of visible cells changes the row's width and so the size hint.
    const bool resized = config.itemShown != track_->config().itemShown;
    track_->setConfig(std::move(config));
    if (resized) {
        updateGeometry();
        layoutParts();
    }
    // Comes after the layout, so that a change of direction goes to the start of the row at its
    // new width.
    scroll_->setReversed(reversed);

    static constexpr Tool kCellTools[] = {Tool::pen, Tool::text, Tool::select, Tool::hand};
    for (int i = 0; i < tools_.size(); ++i)
        tools_[i]->setSelected(editor_->tools().isChosen(kCellTools[i]));

    const bool recording = editor_->recordingSession() && editor_->recordingSession()->recording();
    // The recording cell may not have been made yet. The dot and the label are created together,
    // so one check covers both.
    if (recordingDot_) {
        recordingDot_->setVisible(recording);
        recordingText_->setVisible(recording);
    }
}

// The content is the track plus kEndRoom at both ends and, except on a phone, 2 pixels above and
// below, so a 48-pixel track gives a content height of 52. The glass and the foreground cover the
// whole body.
void FooterToolbar::layoutParts() {
    const int pad = phone_ ? 0 : 2;
    const QSize track = track_->sizeHint();
    content_->resize(track.width() + 2 * kEndRoom, track.height() + 2 * pad);
    track_->move(kEndRoom, pad);
    const QRect area = body_->rect();
    glass_->setGeometry(area);
    foreground_->setGeometry(area);
    hints_->setGeometry(foreground_->rect());
}

// Wide enough for the shown cells without scrolling: ten of them ask for 480 pixels plus the room
// at both ends.
QSize FooterToolbar::sizeHint() const {
    return QSize(int(shownCellCount() * kCell) + 2 * kEndRoom, phone_ ? kPhoneHeight : kTabletHeight);
}

// One cell is enough, because a toolbar narrower than its row scrolls.
QSize FooterToolbar::minimumSizeHint() const {
    return QSize(int(kCell) + 2 * kEndRoom, phone_ ? kPhoneHeight : kTabletHeight);
}

// The elastic surface is kept in no member, so it is found as a direct child. layoutParts is
// called here as well, so the parts are placed even when the body's own size has not changed.
void FooterToolbar::resizeEvent(QResizeEvent*) {
    if (auto* elastic = findChild<NotesElasticSurface*>(QString(), Qt::FindDirectChildrenOnly))
        elastic->setGeometry(rect());
    layoutParts();
}

}  // namespace notes
