// Scenes of form sheets and dialogs: the sheet dialog on a wide window and on a phone,
// a floating glass dialog, the image sheet and the kit's notes sheet.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesImageSheet.h"
#include "design/NotesSheetDialog.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesNotesSheet.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>

namespace {

using namespace gallery;

// A library page behind the sheets: a title and rows of notebook covers.
class Page : public QWidget {
protected:
    // The layout follows the widget's width alone; rows that do not fit the height are simply cut
    // off.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(28, 20, width() - 56, 40), QStringLiteral("ノート"), 26, 700,
             role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        // One column for each full 220 px, but at least two: 1280 px gives 5, a 440 px phone gives
        // 2.
        const int columns = std::max(2, width() / 220);
        // What remains after the 28 px side margins and the 20 px gaps is shared out evenly: at
        // 440 px with two columns, (440 - 56 - 20) / 2 = 182.
        const qreal w = (width() - 56 - (columns - 1) * 20) / qreal(columns);
        for (int i = 0; i < columns * 3; ++i) {
            // The integer division `i / columns` picks the row. Each row is a cover 1.3 times as
            // high as wide plus 48 px for its caption, so with `w` = 182 the second row starts at
            // 84 + 284.6 = 368.6.
            const QRectF cover(28 + (i % columns) * (w + 20), 84 + (i / columns) * (w * 1.3 + 48), w, w * 1.3);
            // Needed in every round, since paintText leaves its text colour as the pen and the
            // next cover would get an outline.
            p.setPen(Qt::NoPen);
            // Indices 0, 3, 6 and so on take the primary container colour, the others the neutral
            // one.
            p.setBrush(role(this, i % 3 ? &series::ColorScheme::surfaceContainerHigh : &series::ColorScheme::primaryContainer));
            p.drawRoundedRect(cover, 14, 14);
            // The caption's box runs from 6 to 36 px below the cover, inside the 48 px left
            // between rows.
            paintText(p, cover.adjusted(0, cover.height() + 6, 0, 36), QStringLiteral("ノート %1").arg(i + 1), 14, 600,
                 role(this, &series::ColorScheme::onSurfaceVariant), Qt::AlignLeft | Qt::AlignTop);
        }
    }
};

// A stadium button: filled (the primary colour) or outlined.
class StadiumButton : public QWidget {
public:
    StadiumButton(QString label, bool filled) : label_(std::move(label)), filled_(filled) {}
    QSize sizeHint() const override { return QSize(200, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset centres the 1 px outline on the pixels of the edge, so it is
        // neither cut off nor blurred.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor primary = role(this, &series::ColorScheme::primary);
        if (filled_) {
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
        } else {
            p.setPen(QPen(role(this, &series::ColorScheme::outline), 1));
            p.setBrush(Qt::NoBrush);
        }
        // A radius of half the height makes both ends semicircles: at 48 px high the shape is 47
        // px and the radius 23.5.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        paintText(p, r, label_, 15, 600, filled_ ? role(this, &series::ColorScheme::onPrimary) : role(this, &series::ColorScheme::onSurface),
             Qt::AlignCenter);
    }

private:
    QString label_;
    bool filled_;
};

// A text field look and a line of explanation: the body of a rename dialog.
class RenameBody : public QWidget {
public:
    // The painting uses the height from fixed offsets, the line of text at 0 to 24 and the field
    // from 40 to about 92, and only the width stretches.
    QSize sizeHint() const override { return QSize(396, 120); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = role(this, &series::ColorScheme::onSurface);
        paintText(p, QRectF(0, 0, width(), 24), QStringLiteral("新しい名前を入力してください。"), 15, 400, fg,
             Qt::AlignLeft | Qt::AlignVCenter);
        QColor fill = series::SeriesTheme::isDark(this) ? QColor::fromRgba(0x382E3540) : QColor::fromRgba(0x45FFFFFF);
        // A copy, so that thinning the border to 18 percent leaves `fg` opaque for the field's
        // text painted last.
        QColor border = fg;
        border.setAlphaF(0.18);
        p.setPen(QPen(border, 1));
        p.setBrush(fill.alpha() < 80 ? role(this, &series::ColorScheme::surfaceContainer) : fill);
        p.drawRoundedRect(QRectF(0.5, 40.5, width() - 1, 52), 22, 22);
        paintText(p, QRectF(16, 40, width() - 32, 52), QStringLiteral("数学ノート 2"), 16, 400, fg, Qt::AlignLeft | Qt::AlignVCenter);
    }
};

// Makes a new dialog with new children on each call, as it serves as the content builder of the
// form sheet.
QWidget* renameDialog() {
    return new notes::NotesSheetDialog(QStringLiteral("名前を変更"), new RenameBody,
                                       {new StadiumButton(QStringLiteral("キャンセル"), false),
                                        new StadiumButton(QStringLiteral("変更を保存"), true)});
}

// A page route on a navigator that fills `host`.
series::SeriesNavigator* pageNavigator(QWidget* host) {
    // Only parents the navigator to `host`; its size is set by the callers in their settle step.
    auto navigator = new series::SeriesNavigator(host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Page; });
    // Must come before the push: the page then has no entrance of its own, and the milliseconds a
    // scene advances measure only the sheet or dialog above it.
    page->settings().transitionMs = 0;
    navigator->push(page);
    return navigator;
}

// A phone-sized window in the middle of the scene, with media of its own.
QWidget* phoneWindow(QWidget* host, QSize size) {
    auto phone = new QWidget(host);
    // Centres the window from the host's current size, so the host must be resized first. A 440 by
    // 780 phone in a 1000 by 900 host lands at (280, 60).
    phone->setGeometry(QRect(QPoint((host->width() - size.width()) / 2, (host->height() - size.height()) / 2), size));
    series::SeriesMedia::track(phone);
    return phone;
}

QImage sampleImage() {
    QImage image(960, 640, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(0x8e, 0xc5, 0xfc));
    sky.setColorAt(1, QColor(0xe0, 0xc3, 0xfc));
    // A new QImage holds uninitialised pixels, so the gradient has to cover the whole image before
    // anything else is drawn.
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x6e, 0x4f));
    // The outline starts at the bottom left corner, runs along two joined curves to the right edge
    // and drops to the bottom right; filling closes it along the bottom.
    QPainterPath hills;
    hills.moveTo(0, 640);
    hills.cubicTo(200, 380, 420, 420, 560, 520);
    hills.cubicTo(700, 400, 860, 380, 960, 460);
    hills.lineTo(960, 640);
    p.drawPath(hills);
    p.setBrush(QColor(0xff, 0xd1, 0x66));
    p.drawEllipse(QPointF(740, 160), 70, 70);
    return image;
}

// The rename dialog in a form sheet over a page, `ms` into its entrance; the page fills
// the scene, or a phone window of the size given.
QWidget* formSheetScene(gallery::SceneContext& scene, std::optional<QSize> phone, int ms) {
    auto host = new QWidget;
    host->resize(scene.size);
    // The navigator is built on this frame, so the page and the sheet's anchor take the phone's
    // size when one is given and the scene's otherwise.
    QWidget* frame = phone ? phoneWindow(host, *phone) : host;
    series::SeriesNavigator* navigator = pageNavigator(frame);
    scene.settle = [frame, navigator, ms, driver = scene.driver] {
        navigator->setGeometry(frame->rect());
        notes::showNotesFormSheet(navigator->top()->content(), [] { return renameDialog(); });
        // The picture stays at this moment of the entrance: 400 ms is past its 320 ms and shows
        // the sheet at rest, while 60 ms catches it on the way.
        driver->advanceBy(ms);
    };
    return host;
}

}  // namespace

GALLERY_SCENE("form-sheet-wide") { return formSheetScene(scene, std::nullopt, 400); }

// At 440 px wide the page behind falls to its minimum of two columns.
GALLERY_SCENE("form-sheet-phone") { return formSheetScene(scene, QSize(440, 780), 400); }

// The wide dialog half way up its 320 ms entrance.
GALLERY_SCENE("form-sheet-sliding") { return formSheetScene(scene, std::nullopt, 60); }

GALLERY_SCENE("glass-dialog-floating") {
    // A glass dialog outside any form sheet: close button row, body, two actions.
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    scene.settle = [host, navigator, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        // Starts from the route's defaults and replaces only the barrier colour, which is looked
        // up from the host when the scene settles.
        series::RouteSettings settings = series::SeriesDialogRoute::defaultSettings();
        settings.barrierColor = notes::notesModalScrim(host);
        auto route = new series::SeriesDialogRoute(
            [](series::SeriesRoute&) -> QWidget* {
                // The options and their widgets are made inside the builder, so each dialog the
                // route builds gets its own body, close button and actions.
                notes::GlassDialogOptions options;
                options.title = QStringLiteral("ページを削除");
                options.content = new RenameBody;
                options.leading = notes::NotesSheetDialog::makeCloseButton(QStringLiteral("閉じる"));
                options.actions = {new StadiumButton(QStringLiteral("キャンセル"), false),
                                   new StadiumButton(QStringLiteral("削除"), true)};
                return new notes::GlassDialog(options);
            },
            settings);
        navigator->push(route);
        driver->advanceBy(400);
    };
    return host;
}

GALLERY_SCENE("image-sheet") {
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    // The navigator is sized before its top page is used as the anchor, so the sheet opens over a
    // page that already fills the host.
    scene.settle = [host, navigator, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        notes::showNotesImageSheet(navigator->top()->content(), sampleImage(), QStringLiteral("画像"));
        driver->advanceBy(400);
    };
    return host;
}

GALLERY_SCENE("series-notes-sheet") {
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    scene.settle = [host, navigator, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        // The closure builds the sheet's content when called and captures nothing, so it does not
        // depend on the scene's local variables.
        series::showSeriesNotesSheet(navigator->top()->content(), [] {
            auto column = new QWidget;
            // Constructed with `column`, the layout installs itself there and makes the buttons
            // added to it children of `column`.
            auto layout = new QVBoxLayout(column);
            layout->setContentsMargins(20, 20, 20, 28);
            layout->setSpacing(8);
            for (const QString& label : {QStringLiteral("PDF として書き出す"), QStringLiteral("画像として書き出す"),
                                         QStringLiteral("ノートファイルを共有")})
                layout->addWidget(new StadiumButton(label, false));
            return column;
        });
        driver->advanceBy(400);
    };
    return host;
}
