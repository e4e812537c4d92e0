// Scenes of the library's animated grid: cards in columns at 1280 x 800, full-width
// rows, a narrow phone window with two columns, a pinch stretched past its largest size,
// and a notebook carried over the grid with the live order and the folder-drop badge.
// The cards are stand-ins (a coloured cover, a title and a date under it): the grid
// places what the screen builds.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/library/AnimatedNoteGrid.h"
#include "corvelle_notes/shell/ObservableText.h"
#include "corvelle_ui/context/SeriesMedia.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using namespace gallery;

const QRgb kCovers[] = {0xFF5B8DEF, 0xFFEF8F5B, 0xFF4FB38A, 0xFFB06FD8, 0xFFE0B43A, 0xFF5FB8C8,
                        0xFFD9667B, 0xFF7E8A97, 0xFF3F6FB5, 0xFF9BC25A, 0xFFC98A5E, 0xFF6C63C9};

const char* const kTitles[] = {"数学ノート", "英語の単語", "会議メモ", "旅行の計画", "読書記録", "化学 実験",
                               "日記 12月", "スケッチ", "歴史年表", "料理レシピ", "B", "b"};

// A stand-in card: the cover fills the square, the caption below holds the title and a date.
class DemoCard : public QWidget {
public:
    DemoCard(QString title, QColor cover, bool folder, bool list)
        : m_title(std::move(title)), m_cover(cover), m_folder(folder), m_list(list) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = role(this, &series::ColorScheme::onSurface);
        const QColor quiet = role(this, &series::ColorScheme::onSurfaceVariant);
        if (m_list) {
            p.setPen(Qt::NoPen);
            p.setBrush(role(this, &series::ColorScheme::surfaceContainerLow));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
            const QRectF thumb(14, 12, 56, height() - 24);
            paintCover(p, thumb, 10);
            paintText(p, QRectF(86, 20, width() - 100, 28), m_title, 17, 600, text, Qt::AlignLeft | Qt::AlignVCenter);
            paintText(p, QRectF(86, 50, width() - 100, 22), QStringLiteral("2026/12/16 更新"), 13, 400, quiet,
                      Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        const double caption = 72;
        const QRectF cover(0, 0, width(), std::max(0.0, height() - caption));
        paintCover(p, cover, 18);
        paintText(p, QRectF(4, cover.bottom() + 10, width() - 8, 24), m_title, 15, 600, text,
                  Qt::AlignLeft | Qt::AlignVCenter);
        paintText(p, QRectF(4, cover.bottom() + 36, width() - 8, 20),
                  m_folder ? QStringLiteral("4冊") : QStringLiteral("2026/12/16"), 12, 400, quiet,
                  Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    void paintCover(QPainter& p, const QRectF& r, double radius) {
        p.setPen(Qt::NoPen);
        if (m_folder) {
            QPainterPath tab;
            tab.addRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.06, r.width() * 0.45, r.height() * 0.2),
                               radius / 2, radius / 2);
            p.setBrush(m_cover.darker(115));
            p.drawPath(tab);
            p.setBrush(m_cover);
            p.drawRoundedRect(r.adjusted(0, r.height() * 0.12, 0, 0), radius, radius);
            return;
        }
        p.setBrush(m_cover);
        p.drawRoundedRect(r, radius, radius);
        p.setBrush(QColor(255, 255, 255, 70));
        p.drawRoundedRect(QRectF(r.left() + r.width() * 0.12, r.top(), r.width() * 0.05, r.height()), 2, 2);
    }

    QString m_title;
    QColor m_cover;
    bool m_folder;
    bool m_list;
};

QString titleOf(const QString& id) {
    if (id.startsWith(QLatin1String("folder:")))
        return id.mid(7) == QLatin1String("a") ? QStringLiteral("学校") : QStringLiteral("仕事");
    return QString::fromUtf8(kTitles[id.mid(1).toInt() % 12]);
}

QColor coverOf(const QString& id) {
    if (id.startsWith(QLatin1String("folder:")))
        return id.mid(7) == QLatin1String("a") ? QColor(0xE8, 0xB8, 0x4A) : QColor(0x8C, 0xA3, 0xB8);
    return QColor::fromRgba(kCovers[id.mid(1).toInt() % 12]);
}

notes::AnimatedNoteGridConfig demoConfig(bool list, int notebooks = 12) {
    notes::AnimatedNoteGridConfig config;
    config.items << QStringLiteral("folder:a") << QStringLiteral("folder:b");
    for (int i = 0; i < notebooks; ++i)
        config.items << QStringLiteral("n%1").arg(i);
    config.listLayout = list;
    config.bottomPadding = 24;
    config.itemBuilder = [list](const QString& id) -> QWidget* {
        return new DemoCard(titleOf(id), coverOf(id), id.startsWith(QLatin1String("folder:")), list);
    };
    config.feedbackBuilder = config.itemBuilder;
    config.onReorder = [](const QStringList&) { return QtFuture::makeReadyFuture(); };
    return config;
}

// The grid, settled: the cells finish their move to the size the scene gives them.
notes::AnimatedNoteGrid* gridWith(gallery::SceneContext& scene, notes::AnimatedNoteGridConfig config) {
    auto* grid = new notes::AnimatedNoteGrid;
    grid->setConfig(std::move(config));
    scene.settle = [&scene] {
        scene.driver->advanceBy(400);
        settleGlass();
    };
    return grid;
}

}  // namespace

GALLERY_SCENE("note-grid-cards") { return gridWith(scene, demoConfig(false)); }

GALLERY_SCENE("note-grid-list") { return gridWith(scene, demoConfig(true)); }

// A window 420 wide and taller than wide: two columns, whatever the width would allow.
GALLERY_SCENE("note-grid-phone") {
    auto* host = new QWidget;
    auto* phone = new QWidget(host);
    phone->setGeometry(430, 0, 420, scene.size.height());
    series::SeriesMedia::track(phone);
    auto* grid = gridWith(scene, demoConfig(false));
    grid->setParent(phone);
    grid->setGeometry(phone->rect());
    return host;
}

// Two fingers spread 72 beyond the widest card: the cards take the whole width and the
// area stretches from its top centre.
GALLERY_SCENE("note-grid-pinch") {
    auto* grid = gridWith(scene, demoConfig(false, 6));
    scene.settle = [grid, &scene] {
        scene.driver->advanceBy(400);
        grid->pinchDown(1, QPointF(500, 300));
        grid->pinchDown(2, QPointF(600, 300));
        const double start = grid->currentLayout().cellWidth;
        const double widest = grid->currentLayout().maximumWidth;
        grid->pinchMove(2, QPointF(500 + 100 * (widest + 72) / start, 300));
        settleGlass();
    };
    return grid;
}

// Halfway through a pinch between three and four columns.
GALLERY_SCENE("note-grid-pinch-between") {
    auto* grid = gridWith(scene, demoConfig(false));
    scene.settle = [grid, &scene] {
        scene.driver->advanceBy(400);
        grid->pinchDown(1, QPointF(500, 300));
        grid->pinchDown(2, QPointF(600, 300));
        const double cw = grid->currentLayout().contentWidth;
        const double target = (cw + 16) / 3.5 - 16;
        grid->pinchMove(2, QPointF(500 + 100 * target / grid->currentLayout().cellWidth, 300));
        settleGlass();
    };
    return grid;
}

// A notebook lifted from the first row and carried to the second: the live order has
// made room for it, its own cell is empty, and the copy shows the badge of a folder row.
GALLERY_SCENE("note-grid-drag") {
    auto* grid = gridWith(scene, demoConfig(false));
    auto* hover = new notes::ObservableText(grid);
    auto config = grid->config();
    config.dropHover = hover;
    grid->setConfig(config);
    scene.settle = [grid, hover, &scene] {
        scene.driver->advanceBy(400);
        const QRectF from = *grid->cellTarget(QStringLiteral("n1"));
        const QPointF grab(from.width() / 2, from.height() / 3);
        const QPointF start = grid->mapTo(grid->window(), (from.topLeft() + grab).toPoint());
        grid->startDrag(QStringLiteral("n1"), start, grab);
        const QRectF over = *grid->cellTarget(QStringLiteral("n5"));
        const QPointF to = grid->mapTo(grid->window(), over.center().toPoint() + QPoint(int(over.width() / 4), 0));
        grid->dragUpdate(start + QPointF(20, 20));
        grid->dragUpdate(to);
        hover->setValue(QStringLiteral("n1"));
        scene.driver->advanceBy(400);
        settleGlass();
    };
    return grid;
}
