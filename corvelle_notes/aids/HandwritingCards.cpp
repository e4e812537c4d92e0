/*
 * Shows the cards for turning handwriting into text and for setting up automatic conversion, each
 * in a popover with a future. Both cards list the same font tiles, built by addTiles(); a tap goes
 * to the card, which stores the key and marks the matching tile. The review card hands text and
 * font back as the popover's result. The settings card reports changes at once through a callback,
 * so its future only tells that it closed. Its switch and tiles are enabled only while it is idle
 * and its flags say the recognition service is available and ready.
 */
#include "aids/HandwritingCards.h"

#include "corvelle_ui/Theme.h"
#include "design/NotesCardHeader.h"
#include "design/NotesSwitchRow.h"
#include "design/ToolBubble.h"
#include "shell/NotesActionButton.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace notes {

namespace {

// opacity multiplies the colour's own alpha instead of replacing it: 0.16 on an opaque colour
// gives 0.16, on one with alpha 0.5 it gives 0.08.
QColor themed(const QWidget* widget, QRgb series::ColorScheme::*role, double opacity = 1) {
    QColor color = QColor::fromRgba(series::Theme::of(widget).colorScheme.*role);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QLabel* label(const QString& text, int pixelSize, QWidget* parent, const QString& name = {}) {
    auto* made = new QLabel(text, parent);
    made->setWordWrap(true);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    made->setFont(font);
    if (!name.isEmpty())
        made->setObjectName(name);
    return made;
}

QFont fontOf(const QString& key, int pixelSize) {
    QFont font;
    font.setFamilies({handwritingFontFamily(key)});
    font.setPixelSize(pixelSize);
    return font;
}

QList<HandwritingFontTile*> addTiles(QWidget* card, QVBoxLayout* layout, std::function<void(const QString&)> tapped) {
    QList<HandwritingFontTile*> tiles;
    for (const HandwritingFont& font : handwritingFonts()) {
        auto* tile = new HandwritingFontTile(font, card);
        // The key is copied into the handler, so it doesn't depend on the list being iterated. The
        // card is the connection's context, so the connection ends with it.
        QObject::connect(tile, &QAbstractButton::clicked, card, [tapped, key = font.key] { tapped(key); });
        layout->addWidget(tile);
        tiles.append(tile);
    }
    return tiles;
}

}  // namespace

// HandwritingFontTile ----------------------------------------------------------------------

const QString HandwritingFontTile::kSample = QStringLiteral("今日の学び ABC abc 0123456789");

HandwritingFontTile::HandwritingFontTile(HandwritingFont font, QWidget* parent)
    : QAbstractButton(parent), font_(std::move(font)) {
    setObjectName(QStringLiteral("handwriting-font-") + font_.key);
    setAccessibleName(font_.label);
    setCursor(Qt::PointingHandCursor);
    // A tile keeps its height; the card scrolls or grows instead.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HandwritingFontTile::setChosen(bool chosen) {
    if (chosen_ == chosen)
        return;
    chosen_ = chosen;
    update();
}

// The height fits the two lines painted below: 64 less the insets of 2.5 and 1 pixel at top and
// bottom leaves 57, and the sample line ends at 30 + 26 = 56.
QSize HandwritingFontTile::sizeHint() const { return QSize(360, 64); }

void HandwritingFontTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(this, &series::ColorScheme::primary, chosen_ ? 0.16 : 0.04));
    painter.drawRoundedRect(box, 12, 12);
    painter.setPen(themed(this, &series::ColorScheme::onSurface));
    painter.setFont(fontOf(font_.key, 23));
    // The 44 pixels on the right are for the tick, whose circle lies 13 to 35 pixels from the box
    // edge. They stay free on a tile that isn't chosen, so the text isn't cut differently after a
    // tap.
    const QRectF text = box.adjusted(14, 1, -44, -1);
    painter.drawText(QRectF(text.left(), text.top(), text.width(), 31), Qt::AlignLeft | Qt::AlignVCenter, font_.label);
    painter.setFont(fontOf(font_.key, 18));
    painter.setPen(themed(this, &series::ColorScheme::onSurfaceVariant));
    painter.drawText(QRectF(text.left(), text.top() + 30, text.width(), 26), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(kSample, Qt::ElideRight, text.width()));
    if (chosen_) {
        const QPointF c(box.right() - 24, box.center().y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(themed(this, &series::ColorScheme::primary));
        painter.drawEllipse(c, 11, 11);
        QPainterPath tick;
        tick.moveTo(c + QPointF(-5, 0.5));
        tick.lineTo(c + QPointF(-1.5, 4));
        tick.lineTo(c + QPointF(5.5, -3.5));
        painter.setPen(QPen(themed(this, &series::ColorScheme::onPrimary), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
}

// HandwritingReviewCard --------------------------------------------------------------------

HandwritingReviewCard::HandwritingReviewCard(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("handwriting-review-card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);
    const QPointer<HandwritingReviewCard> self(this);
    layout->addWidget(new NotesCardHeader(QStringLiteral("手書きを文字に"), [self] {
        if (self)
            popToolBubble(self);
    }, QStringLiteral("設定を閉じる"), this));
    layout->addWidget(label(QStringLiteral("認識した文字（編集できます）"), 13, this));
    field_ = new QPlainTextEdit(text, this);
    field_->setObjectName(QStringLiteral("handwriting-text"));
    QFont fieldFont = field_->font();
    fieldFont.setPixelSize(16);
    field_->setFont(fieldFont);
    const double line = QFontMetricsF(fieldFont).lineSpacing();
    // The field is two to five lines high plus a fixed 24 pixels, and longer text scrolls inside
    // it. A line spacing of 24 gives 72 to 144 pixels.
    field_->setMinimumHeight(int(2 * line + 24));
    field_->setMaximumHeight(int(5 * line + 24));
    styleField();
    layout->addWidget(field_);
    tiles_ = addTiles(this, layout, [self](const QString& key) {
        if (self)
            self->choose(key);
    });
    layout->addWidget(label(QStringLiteral("認識精度は文字の形や端末で変わります。置き換え後も取り消しで筆跡へ戻せます。"), 12, this));
    auto* accept = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("確認した文字に置き換える"), this);
    accept->setObjectName(QStringLiteral("handwriting-accept"));
    connect(accept, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->accept();
    });
    layout->addWidget(accept);
    // Must follow addTiles(), since choose() marks the tile through tiles_. It also gives font_ a
    // value before accept() can send it.
    choose(kDefaultHandwritingFont);
}

void HandwritingReviewCard::styleField() {
    // The colours become text inside the style sheet and don't follow the theme on their own,
    // which is why showEvent() calls this again. The comparison below spares the field a new
    // styling pass when nothing changed.
    const QString style = QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 6px;"
                                         " background: transparent; color: %2; }")
                              .arg(themed(this, &series::ColorScheme::outline).name(),
                                   themed(this, &series::ColorScheme::onSurface).name());
    if (field_->styleSheet() != style)
        field_->setStyleSheet(style);
}

void HandwritingReviewCard::showEvent(QShowEvent* event) {
    styleField();
    QWidget::showEvent(event);
}

void HandwritingReviewCard::choose(const QString& font) {
    font_ = font;
    for (HandwritingFontTile* tile : tiles_)
        tile->setChosen(tile->key() == font);
}

void HandwritingReviewCard::accept() {
    // Trimming only serves to detect blank text, which keeps the card open; the text handed back
    // keeps its spaces and line breaks. The order in the list, text then font, is what
    // showHandwriting() reads by index.
    const QString text = field_->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    popToolBubble(this, QStringList{text, font_});
}

QFuture<std::optional<HandwritingResult>> showHandwriting(QWidget* context, const QString& text) {
    auto promise = engine::startedPromise<std::optional<HandwritingResult>>();
    engine::whenDone(showToolBubble(context, [text](QWidget* parent) { return new HandwritingReviewCard(text, parent); }),
                     [promise](QFuture<QVariant> closed) {
                         std::optional<HandwritingResult> result;
                         // accept() delivers a QStringList, so the type tells it from a close by
                         // the header button, which ends with none. The failure test comes first,
                         // because result() would rethrow a stored exception.
                         if (!engine::failureOf(closed) && closed.result().metaType() == QMetaType::fromType<QStringList>()) {
                             const QStringList values = closed.result().toStringList();
                             if (values.size() == 2)
                                 result = HandwritingResult{values[0], values[1]};
                         }
                         engine::finishWith(promise, result);
                     });
    return promise->future();
}

// AutoHandwritingSettingsCard --------------------------------------------------------------

const QString AutoHandwritingSettingsCard::kUnavailable = QStringLiteral("この端末ではこの機能を使えません");
const QString AutoHandwritingSettingsCard::kNotReady = QStringLiteral("モデルの準備ができませんでした。再度お試しください。");
const QString AutoHandwritingSettingsCard::kDownloadFailed =
    QStringLiteral("モデルを取得できませんでした。通信状態を確認してください。");
const QString AutoHandwritingSettingsCard::kDownloading = QStringLiteral("日本語モデルを取得しています…");

// A font that is empty or "ink" is replaced by the default key, so the switch has a font to pass
// on even if no tile was tapped. The callback doesn't hear of the replacement until apply() runs.
AutoHandwritingSettingsCard::AutoHandwritingSettingsCard(bool enabled, const QString& font,
                                                         std::function<void(bool, const QString&)> changed, QWidget* parent)
    : QWidget(parent), changed_(std::move(changed)), enabled_(enabled),
      font_(font == QLatin1String("ink") || font.isEmpty() ? kDefaultHandwritingFont : font) {
    setObjectName(QStringLiteral("auto-handwriting-settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);
    const QPointer<AutoHandwritingSettingsCard> self(this);
    layout->addWidget(new NotesCardHeader(QStringLiteral("美文字補正"), [self] {
        if (self)
            popToolBubble(self);
    }, QStringLiteral("設定を閉じる"), this));
    switch_ = new NotesSwitchRow(QStringLiteral("美文字補正"), enabled_, [self](bool on) {
        if (self)
            self->apply(on, self->font_);
    }, this);
    switch_->setObjectName(QStringLiteral("auto-handwriting-switch"));
    layout->addWidget(switch_);
    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("auto-handwriting-progress"));
    progress_->setFixedHeight(3);
    progress_->setAutoFillBackground(true);
    QPalette bar = progress_->palette();
    bar.setColor(QPalette::Window, themed(this, &series::ColorScheme::primary));
    progress_->setPalette(bar);
    layout->addWidget(progress_);
    layout->addWidget(label(QStringLiteral("新しく書いた文字を、書き終えて約1秒後に選んだ書体へ変換します。"), 14, this));
    layout->addWidget(label(QStringLiteral("認識は端末内で行います。変換できないときは筆跡を残します。変換直後の「確認・訂正」から"
                                           "文字の訂正や元の筆跡への復元ができます。「取り消す」でも戻せます。"),
                            12, this));
    messageLine_ = label(QString(), 13, this, QStringLiteral("auto-handwriting-message"));
    layout->addWidget(messageLine_);
    downloadRow_ = new QWidget(this);
    auto* downloadLayout = new QVBoxLayout(downloadRow_);
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    downloadLayout->addWidget(label(QStringLiteral("初回のみ日本語モデルをWi-Fiでダウンロードします。"), 13, downloadRow_));
    download_ = new NotesActionButton(NotesActionButton::Kind::Outlined, QStringLiteral("日本語モデルを取得"), downloadRow_);
    download_->setObjectName(QStringLiteral("auto-handwriting-download"));
    connect(download_, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->download();
    });
    downloadLayout->addWidget(download_);
    layout->addWidget(downloadRow_);
    tiles_ = addTiles(this, layout, [self](const QString& key) {
        if (!self)
            return;
        self->apply(true, key);
        popToolBubble(self);
    });
    // Sets the first look from the flags before the service has answered. The widgets it touches,
    // tiles_ included, must exist by now.
    refresh();

    // Two questions follow in sequence: whether the service is available and, only after a yes,
    // whether its model is ready. The service is captured by copy because this local ends with the
    // constructor. Without a yes to the first, available_ is not set and the message explains the
    // disabled controls.
    const HandwritingService service;
    engine::whenDone(service.available(), self, [self, service](QFuture<bool> asked) {
        if (!engine::answeredYes(asked)) {
            self->busy_ = false;
            self->message_ = kUnavailable;
            self->refresh();
            return;
        }
        engine::whenDone(service.ready(), self, [self](QFuture<bool> ready) {
            self->available_ = true;
            self->ready_ = engine::answeredYes(ready);
            self->busy_ = false;
            self->refresh();
        });
    });
}

void AutoHandwritingSettingsCard::apply(bool enabled, const QString& font) {
    enabled_ = enabled;
    font_ = font;
    refresh();
    if (changed_)
        changed_(enabled, font);
}

void AutoHandwritingSettingsCard::download() {
    // A repeated click, or one when nothing needs fetching, is ignored. busy_ is set before the
    // request starts, and refresh() hides the row, so one download runs at a time.
    if (busy_ || !available_ || ready_)
        return;
    busy_ = true;
    message_ = kDownloading;
    refresh();
    const HandwritingService service;
    const QPointer<AutoHandwritingSettingsCard> self(this);
    engine::whenDone(service.download(), self, [self, service](QFuture<void> fetched) {
        if (engine::failureOf(fetched)) {
            self->message_ = kDownloadFailed;
            self->busy_ = false;
            self->refresh();
            return;
        }
        // A finished download doesn't prove the model usable, so the service is asked again. A
        // failed query shows the download error, a no shows kNotReady, and a yes clears the
        // message and enables the switch and tiles. After the first two the download row returns
        // for another try.
        engine::whenDone(service.ready(), self, [self](QFuture<bool> asked) {
            if (engine::failureOf(asked)) {
                self->message_ = kDownloadFailed;
            } else {
                self->ready_ = engine::answeredYes(asked);
                self->message_ = self->ready_ ? QString() : kNotReady;
            }
            self->busy_ = false;
            self->refresh();
        });
    });
}

void AutoHandwritingSettingsCard::refresh() {
    // The controls and the download row exclude each other. Available, idle but not ready shows
    // the row and disables switch and tiles; once ready, the row goes and they work. While busy,
    // neither can be used and the progress strip shows.
    const bool usable = !busy_ && available_ && ready_;
    switch_->setOn(enabled_);
    switch_->setEnabled(usable);
    progress_->setVisible(busy_);
    messageLine_->setText(message_);
    messageLine_->setVisible(!message_.isEmpty());
    downloadRow_->setVisible(available_ && !ready_ && !busy_);
    for (HandwritingFontTile* tile : tiles_) {
        // With the conversion off no tile is marked, although font_ still remembers the choice.
        tile->setChosen(enabled_ && tile->key() == font_);
        tile->setEnabled(usable);
    }
}

QFuture<void> showAutoHandwritingSettings(QWidget* context, QWidget* anchor, bool enabled, const QString& font,
                                          std::function<void(bool, const QString&)> changed) {
    // The popover's result is ignored, failures included, so the future ends whenever the
    // popover's does. Settings the user changed have gone out through the callback by then.
    auto promise = engine::startedPromise<void>();
    ToolBubbleOptions options;
    options.anchorGap = 0;
    options.anchorKey = anchor;
    options.tail = true;
    engine::whenDone(showToolBubble(context,
                                    [enabled, font, changed](QWidget* parent) {
                                        return new AutoHandwritingSettingsCard(enabled, font, changed, parent);
                                    },
                                    options),
                     [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
