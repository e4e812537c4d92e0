// Scenes of the press feedback and the elastic surface: glass buttons at rest, pressed,
// held and dragged (usual and gentle strength), and elastic surfaces stretched toward a
// finger past their edge. Dashed outlines mark where each control rests; a dot marks
// the finger.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/design/NotesElasticSurface.h"
#include "corvelle_notes/design/SoftGlassPress.h"
#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/controls/SeriesNotesPress.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace gallery;
using namespace series;

// The dark colour for light mode is given as an ARGB value, so it needs fromRgba and carries its
// full alpha in the leading FF.
QColor foregroundOn(bool dark) { return dark ? QColor(Qt::white) : QColor::fromRgba(0xFF161B1A); }

// Keeps the presses' hold timers under the scene's control for the scene's life.
class ManualTimersHolder : public QObject {
public:
    using QObject::QObject;
    // The scene makes the holder before its first press and parents it to the root, so the timers
    // exist when the presses are built and go when the root is deleted. Time on them moves when
    // settle calls advance().
    series::testing::ManualGestureTimers timers;
};

// A step of a scene's settle: pointer input sent to a control after it is shown.
using Step = std::function<void()>;

// Red dots where the fingers are, above everything.
class Fingers : public QWidget {
public:
    // The dots lie over the controls, so mouse events have to pass through to whatever is beneath.
    Fingers() { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Takes a point in this widget's own coordinates. It asks for no repaint, since the scenes add
    // their points while they are being built, before anything is painted.
    void add(QPointF at) { m_fingers.push_back(at); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0xD6, 0x33, 0x4A, 200));
        // The two 9s are radii: with the 2 px pen centred on the edge, a dot comes out 20 px
        // across.
        for (QPointF f : m_fingers) p.drawEllipse(f, 9, 9);
    }

private:
    std::vector<QPointF> m_fingers;
};

// A colourful desk for the glass to blur, with the rest outlines of the controls above
// it and the fingers' dots.
class Desk : public QWidget {
public:
    explicit Desk(bool dark) : m_dark(dark) {}

    // The rectangle is in the desk's coordinates. The scenes pass the geometry of controls that
    // are children of the chrome layer, so outlines fit only while desk and chrome share the same
    // origin.
    void addRestOutline(QRectF rect, qreal radius) { m_outlines.push_back({rect, radius}); }
    // The first call creates the overlay as a sibling of the desk. A new child widget is stacked
    // above its older siblings, so the desk must already have its parent, and the chrome layer
    // must already exist, or the dots would end up beneath the controls. Later calls add to the
    // same overlay.
    void addFinger(QPointF at) {
        if (!m_fingers) {
            m_fingers = new Fingers;
            m_fingers->setParent(parentWidget());
        }
        m_fingers->add(at);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_dark ? QColor(0x1C, 0x22, 0x2B) : QColor(0xE9, 0xEC, 0xEF));
        // Coloured bands, so the blur under the glass shows.
        const QColor bands[] = {QColor(0xE8, 0x6F, 0x51), QColor(0x2A, 0x9D, 0x8F), QColor(0xE9, 0xC4, 0x6A),
                                QColor(0x26, 0x46, 0x53), QColor(0x8E, 0x7D, 0xBE)};
        // The bands start 70 px apart, from -400 to 1350, and lean to the right on their way down.
        // At 24 degrees a band has moved about 400 px right after 900 px of descent, so starting
        // well left of the desk keeps its lower left corner from staying bare.
        for (int i = 0; i < 26; ++i) {
            QColor c = bands[i % 5];
            c.setAlpha(m_dark ? 150 : 190);
            QPainterPath band;
            const double x = -400 + i * 70;
            band.addRect(QRectF(0, 0, 26, 1400));
            // Each band gets its own translation and rotation. Without save and restore they would
            // add up from band to band, and the outlines drawn after the loop would be turned as
            // well.
            p.save();
            p.translate(x, -100);
            p.rotate(-24);
            p.fillPath(band, c);
            p.restore();
        }
        QPen dash(m_dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 140), 1.2, Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        for (const auto& [r, radius] : m_outlines) p.drawRoundedRect(r, radius, radius);
    }

private:
    bool m_dark;
    std::vector<std::pair<QRectF, qreal>> m_outlines;
    // Null until the first finger is added. The desk's parent owns the overlay, not the desk.
    Fingers* m_fingers = nullptr;
};

// A round glass button: blurred backdrop under the glass gradient, a thin light border,
// a soft shadow 4 px down (painted in its own margin, so it moves with the button) and a
// kit icon in the foreground colour.
class GlassDisc : public QWidget {
public:
    static constexpr int kDiameter = 72;
    // Room around the circle for the shadow, which would otherwise be cut off at the widget's
    // edge. It makes the widget 72 + 2 × 14 = 100 px square, so code that places or outlines the
    // visible circle has to take the margin off again.
    static constexpr int kMargin = 14;

    // The size is fixed, so the shape and the tint can be set once here, both over the circle and
    // not over the whole widget. The 30 px icon starts at 14 + (72 - 30) / 2 = 35, which leaves 35
    // px on each side of it in the 100 px widget.
    GlassDisc(bool dark, const QString& icon) : m_dark(dark), m_backdrop(new SeriesBackdrop(this, 30)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kDiameter + 2 * kMargin, kDiameter + 2 * kMargin);
        const QRectF circle = disc();
        QPainterPath path;
        path.addEllipse(circle);
        m_backdrop->setShape(path);
        m_backdrop->setTint(QBrush(seriesNotesGlassGradient(dark).over(circle)));
        auto* glyph = new SeriesIcon(icon, foregroundOn(dark).rgba(), false, this);
        glyph->setGeometry(kMargin + (kDiameter - 30) / 2, kMargin + (kDiameter - 30) / 2, 30, 30);
    }

    QRectF disc() const { return QRectF(kMargin, kMargin, kDiameter, kDiameter); }

protected:
    // Painted from back to front: the shadow first, then the blurred glass over it, then the
    // border, which would be covered if it came earlier.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SeriesShadow::paint(p, ShadowStyle::roundedRect(disc(), kDiameter / 2.0,
                                                        QColor(0x26, 0x39, 0x4E, m_dark ? 61 : 26), QPointF(0, 4), 16));
        m_backdrop->paint(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x8C, 0xA0, 0xB8, 97), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inward, so the 1 px pen, centred on its path, stays within the disc.
        p.drawEllipse(disc().adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    bool m_dark;
    SeriesBackdrop* m_backdrop;
};

// A semi-bold label of the given pixel size in the foreground of the brightness.
QLabel* boldLabel(const QString& text, QWidget* parent, bool dark, int pixelSize, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, foregroundOn(dark));
    label->setPalette(pal);
    label->setAlignment(alignment);
    return label;
}

// A glass card with a line of text: what an elastic surface of ordinary controls holds.
class GlassCard : public QWidget {
public:
    GlassCard(bool dark, const QString& text) : m_dark(dark), m_backdrop(new SeriesBackdrop(this, 30)) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_label = boldLabel(text, this, dark, 17, Qt::AlignCenter);
    }

protected:
    // The shape, the gradient and the label all depend on the size, which the surface around the
    // card decides, so they are renewed at every resize. The label already exists by then, because
    // the constructor makes it.
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 22, 22);
        m_backdrop->setShape(path);
        m_backdrop->setTint(QBrush(seriesNotesGlassGradient(m_dark).over(QRectF(rect()))));
        m_label->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_backdrop->paint(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x8C, 0xA0, 0xB8, 97), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    }

private:
    bool m_dark;
    SeriesBackdrop* m_backdrop;
    QLabel* m_label = nullptr;
};

// A stadium-shaped filled button like the library's create button.
class CreatePill : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF3E5D83));
        // Half the height as radius makes the ends full semicircles: 26 px for the 52 px high pill
        // of the elastic scene.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QFont font = p.font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("＋  新規作成"));
    }
};

// The rectangle is in the parent's coordinates. Aligning to the top keeps the first line at the
// same height whether the text has one line or two.
QLabel* caption(const QString& text, QWidget* parent, bool dark, QRect at) {
    QLabel* l = boldLabel(text, parent, dark, 15, Qt::AlignHCenter | Qt::AlignTop);
    l->setGeometry(at);
    return l;
}

// The state chooses both the figure in a cell's caption and the list its touch goes to, and
// through the list the moment at which the finger comes down. Rest sends no touch.
enum class PressState { Rest, Pressed, Held, Dragged };

}  // namespace

// Builds two rows of four buttons, one row for each strength. No touch is sent while building:
// each one is stored as a step, and settle plays the steps once the controls are shown.
GALLERY_SCENE("press-glass-buttons") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    auto* holder = new ManualTimersHolder(root);
    auto* desk = new Desk(dark);
    desk->setParent(root);
    auto* chrome = new QWidget(root);
    chrome->setAttribute(Qt::WA_TranslucentBackground);
    SeriesBackdrop::markStratum(chrome);

    struct Cell {
        PressState state;
        const char* title;
    };
    const Cell cells[] = {{PressState::Rest, "静止"},
                          {PressState::Pressed, "押下"},
                          {PressState::Held, "長押し 280 ms"},
                          {PressState::Dragged, "ドラッグ 右へ 60 px"}};
    // A row's title sits 70 px above its top and the cell captions 16 px below the 100 px buttons.
    // The first row therefore reaches from 100 to 334, clear of the second row's title at 400.
    const struct {
        double strength;
        const char* name;
        int top;
    } rows[] = {{1, "強さ 1", 170}, {0.45, "強さ 0.45", 470}};

    // Three lists, because settle must put the held fingers down before it moves the timers and
    // the others afterwards. They are shared pointers so that settle's copies keep them alive
    // after this function has returned.
    auto holds = std::make_shared<std::vector<Step>>();
    auto presses = std::make_shared<std::vector<Step>>();
    auto drags = std::make_shared<std::vector<Step>>();
    const int cellWidth = 260;
    // Centres the cells in a 1280 px wide scene: (1280 - 1040) / 2 = 120. The buttons then start
    // at 200, 460, 720 and 980.
    const int left = (1280 - 4 * cellWidth) / 2;
    for (const auto& row : rows) {
        caption(QString::fromUtf8(row.name), chrome, dark, QRect(0, row.top - 70, 1280, 24));
        for (int i = 0; i < 4; ++i) {
            const Cell& cell = cells[i];
            auto* press = new notes::SoftGlassPress(new GlassDisc(dark, QStringLiteral("pen")), true, chrome);
            press->setStrength(row.strength);
            const int size = GlassDisc::kDiameter + 2 * GlassDisc::kMargin;
            const QRect at(left + i * cellWidth + (cellWidth - size) / 2, row.top, size, size);
            press->setGeometry(at);
            // Takes the transparent margin off, so that the outline follows the visible circle.
            const QRectF disc = QRectF(at).adjusted(GlassDisc::kMargin, GlassDisc::kMargin, -GlassDisc::kMargin,
                                                   -GlassDisc::kMargin);
            // One pixel outside the glass, with the radius raised from 36 to 37 to stay
            // concentric. The desk lies under the chrome, so a line further in would be covered by
            // the resting button.
            desk->addRestOutline(disc.adjusted(-1, -1, 1, 1), GlassDisc::kDiameter / 2.0 + 1);
            QString title = QString::fromUtf8(cell.title);
            // The figures below are worked out here and not read back from the press, so they must
            // be changed together with its response. A drag of 60 px gives 60 / 140 × 11.2 = 4.80
            // px at strength 1 and 2.16 px at 0.45.
            const double s = row.strength;
            if (cell.state == PressState::Pressed)
                title += QStringLiteral("\n×%1").arg(1 + 0.025 * s, 0, 'f', 4);
            else if (cell.state == PressState::Held)
                title += QStringLiteral("\n×%1").arg(1 + 0.16 * s, 0, 'f', 4);
            else if (cell.state == PressState::Dragged)
                title += QStringLiteral("\n%1 px 右へ").arg(60.0 / 140 * 11.2 * s, 0, 'f', 2);
            else
                title += QStringLiteral("\n×1");
            caption(title, chrome, dark, QRect(left + i * cellWidth, row.top + size + 16, cellWidth, 48));
            const QPointF centre(size / 2.0, size / 2.0);
            // Every cell but the resting ones adds exactly one step, so the total plus one gives
            // each finger its own id: 1 to 3 in the first row, 4 to 6 in the second. They must
            // differ because all the fingers stay down together.
            const int id = int(presses->size() + holds->size() + drags->size()) + 1;
            // Shared, because a std::function must be copyable and its copies have to use one
            // script. The stored step keeps the script alive until settle runs.
            auto script = std::make_shared<series::testing::PointerScript>(press);
            switch (cell.state) {
            case PressState::Rest: break;
            case PressState::Pressed:
                presses->push_back([script, id, centre] { script->touchDown(id, centre); });
                break;
            case PressState::Held:
                holds->push_back([script, id, centre] { script->touchDown(id, centre); });
                break;
            case PressState::Dragged:
                // The touch is in button coordinates and the dot in desk coordinates, hence the
                // added top left corner. In the first row the dot lands at (1090, 220).
                desk->addFinger(QPointF(at.topLeft()) + centre + QPointF(60, 0));
                // The finger goes right in two moves and ends 60 px from the centre, 24 px beyond
                // the disc's edge. It is never lifted, so the button stays displaced for the
                // picture.
                drags->push_back([script, id, centre] {
                    script->touchDown(id, centre);
                    script->touchMove(id, centre + QPointF(30, 0));
                    script->touchMove(id, centre + QPointF(60, 0));
                });
                break;
            }
        }
    }

    auto* driver = scene.driver;
    // The order makes the states differ. Only the held cells have a finger down when the timers
    // move by 280 ms; the pressed and dragged cells are touched after that, and the timers are not
    // advanced here again. The driver then moves the animations on, and the glass is settled a
    // second time because the buttons have changed place and size.
    scene.settle = [=] {
        settleGlass();
        for (const Step& step : *holds) step();
        holder->timers.advance(280);
        for (const Step& step : *presses) step();
        for (const Step& step : *drags) step();
        driver->advanceInSteps(600);
        settleGlass();
    };
    return root;
}

GALLERY_SCENE("elastic-surfaces") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    auto* desk = new Desk(dark);
    desk->setParent(root);
    auto* chrome = new QWidget(root);
    chrome->setAttribute(Qt::WA_TranslucentBackground);
    SeriesBackdrop::markStratum(chrome);

    struct Case {
        const char* title;
        double stretch;
        bool anchored;
        bool pill;
        QRect at;
        // Values below zero or beyond the surface's size lie outside it: (340, 32) on a 260 px
        // wide surface is 80 px past the right edge at mid-height.
        QPointF finger;  // surface coordinates
    };
    const Case cases[] = {
        {"伸縮 1 ・ 右端の 80 px 外\n5.6 px 右へ、横 ×1.08", 1, false, false, QRect(110, 170, 260, 64), {340, 32}},
        {"伸縮 2.4 ・ 右端の 80 px 外\n約 3.3 px 右へ", 2.4, false, true, QRect(530, 176, 180, 52), {260, 26}},
        {"固定 ・ 下端の 100 px 外\n上端はそのまま、下へ伸びる", 1, true, false, QRect(880, 170, 260, 64), {130, 164}},
        {"伸縮 1 ・ 上端の 100 px 外\n7 px 上へ、縦 ×1.1", 1, false, false, QRect(110, 560, 260, 64), {130, -100}},
        {"固定 ・ 上端の 100 px 外\n下端はそのまま、上へ伸びる", 1, true, false, QRect(880, 560, 260, 64), {130, -100}},
        {"指が内側 ・ 動かない", 1, false, false, QRect(530, 560, 180, 64), {150, 40}},
    };
    auto steps = std::make_shared<std::vector<Step>>();
    int id = 1;
    for (const Case& c : cases) {
        // The casts give both branches of the conditional the same type, as two unrelated widget
        // pointers have no common one.
        QWidget* content = c.pill ? static_cast<QWidget*>(new CreatePill)
                                  : static_cast<QWidget*>(new GlassCard(dark, QStringLiteral("ノートを探す")));
        auto* surface = new notes::NotesElasticSurface(content, c.stretch, c.anchored, chrome);
        surface->setGeometry(c.at);
        // One pixel outside the control, as in the button scene: 26 + 1 for the pill and 22 + 1
        // for the card.
        desk->addRestOutline(QRectF(c.at).adjusted(-1, -1, 1, 1), c.pill ? c.at.height() / 2.0 + 1 : 23);
        desk->addFinger(QPointF(c.at.topLeft()) + c.finger);
        // Keeps the caption on the side away from the finger. With the finger above, it goes 24 px
        // below the surface; otherwise it starts 90 px above the top and, being 48 px high, ends
        // 42 px short of the surface.
        const int captionTop = c.finger.y() < 0 ? c.at.bottom() + 24 : c.at.top() - 90;
        caption(QString::fromUtf8(c.title), chrome, dark, QRect(c.at.center().x() - 180, captionTop, 360, 48));
        auto script = std::make_shared<series::testing::PointerScript>(surface);
        const QPointF inside(c.at.width() / 2.0, c.at.height() / 2.0);
        const QPointF finger = c.finger;
        const int pointer = id++;
        // The touch begins in the middle of the surface and then leaves it by way of the halfway
        // point, in the first case from (130, 32) over (235, 32) to (340, 32). No step lifts the
        // finger, so the stretch remains while the picture is taken.
        steps->push_back([script, pointer, inside, finger] {
            script->touchDown(pointer, inside);
            script->touchMove(pointer, (inside + finger) / 2);
            script->touchMove(pointer, finger);
        });
    }
    auto* driver = scene.driver;
    // No hold timers are involved here, so the touches can follow one another directly before the
    // driver moves the animations on by 200 ms.
    scene.settle = [=] {
        settleGlass();
        for (const Step& step : *steps) step();
        driver->advanceInSteps(200);
        settleGlass();
    };
    return root;
}
