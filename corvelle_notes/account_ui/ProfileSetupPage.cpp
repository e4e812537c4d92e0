/*
 * Builds the form that completes a new account's profile, checks it and saves it through the
 * profile session. The handle, display name and invite code are filtered while typing, and
 * submit() checks the texts again before sending. refresh() copies the picture, grade and busy
 * state into the widgets, so code that changes them calls it afterwards. The saving and picture
 * flows are coroutines that report failures through one banner. Closing hands a value to the
 * sheet: true after a save, false for another account, nothing in preview; showProfileSetup() and
 * the login step turn it into their results.
 */
#include "account_ui/ProfileSetupPage.h"

#include "account_ui/AccountAvatarCard.h"

#include "account/AuthException.h"
#include "account/CampaignAvailability.h"
#include "account/NotesAccount.h"
#include "account_ui/AccountKit.h"
#include "account_ui/ThemedText.h"
#include "account_ui/AvatarCropPage.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/MatchingProfilePage.h"
#include "account_ui/NotesAccountSelect.h"
#include "account_ui/ProfileSetupIcon.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesIcon.h"
#include "engine/AsyncTask.h"
#include "engine/MethodChannel.h"
#include "model/AppClock.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <stdexcept>

namespace notes {

namespace {

QRgb inkColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFE7F0F1 : 0xFF14212C; }
QRgb mutedColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFA1B3BA : 0xFF7B8796; }

// Keeps the characters of a text that match a one-character pattern.
QString keepMatching(const QString& text, const QRegularExpression& allowed) {
    // The pattern is tried on one UTF-16 unit at a time. A character outside the basic plane
    // arrives as two surrogates, and neither matches the ASCII patterns used here, so it drops out
    // whole.
    QString kept;
    for (const QChar c : text)
        if (allowed.match(QString(c)).hasMatch())
            kept.append(c);
    return kept;
}

// The first `count` grapheme clusters of a text.
QString firstGraphemes(const QString& text, int count) {
    // Cutting at grapheme boundaries keeps a base letter together with its combining marks, which
    // a cut by QChar count could split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 once it has passed the end, so the text has fewer clusters than
        // asked for: "ab" with a count of 3 gives boundaries 1 and 2, then -1, and comes back
        // whole.
        if (next < 0)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

// "必須" in the accent colour on a tint of it, or "任意" in grey without a background.
class RequirementBadge : public QWidget {
public:
    RequirementBadge(bool required, QWidget* parent) : QWidget(parent), required_(required) {
        setObjectName(required ? QStringLiteral("profile-setup-required") : QStringLiteral("profile-setup-optional"));
        setAccessibleName(text());
        // The size is fixed by hand for the two texts: 46 px leaves room for the tinted background
        // around "必須", while "任意" has none and is drawn from the left edge.
        setFixedSize(required ? 46 : 30, 22);
    }
    QString text() const { return required_ ? QStringLiteral("必須") : QStringLiteral("任意"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        QColor color = QColor::fromRgba(required_ ? palette.accent() : (palette.dark ? 0xFF8E9AA6 : 0xFF8A94A0));
        if (required_) {
            QColor tint = color;
            tint.setAlphaF(palette.dark ? 0.22 : 0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        painter.setPen(color);
        painter.setFont(accountFont(this, 11, 700));
        painter.drawText(QRectF(rect()), required_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool required_;
};

// A field of the form: the prefix area with its glyph and the line edit on a rounded fill.
class FormField : public QWidget {
public:
    // Takes over both widgets by reparenting them, so callers may create them without a parent.
    // The event filter is there because the focus ring is painted by this widget and not by the
    // edit.
    FormField(QLineEdit* edit, QWidget* prefix, QWidget* parent) : QWidget(parent), edit_(edit), prefix_(prefix) {
        edit_->setParent(this);
        edit_->setFrame(false);
        edit_->installEventFilter(this);
        prefix_->setParent(this);
        setFixedHeight(54);
    }
    // Sets the edit's font and colours from the current palette. It runs at each show, since the
    // palette is looked up through the widget and the edit is not coloured anywhere else.
    void restyle() {
        edit_->setFont(accountFont(this, 16, 500));
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Text, QColor::fromRgba(inkColor(this)));
        palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(mutedColor(this)));
        palette.setColor(QPalette::Base, Qt::transparent);
        edit_->setPalette(palette);
        edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                 .arg(QColor::fromRgba(inkColor(this)).name()));
    }
    void setError(bool error) {
        error_ = error;
        update();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        restyle();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Gaining or losing focus changes the border that paintEvent() picks. Returning false lets
        // the edit handle the event as usual.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return false;
    }
    void resizeEvent(QResizeEvent*) override {
        // The prefix area is at least 54 px wide; the glyph sits centred in it.
        prefix_->move((54 - prefix_->width()) / 2, (height() - prefix_->height()) / 2);
        // The edit fills what the 54-px prefix and a 16-px right margin leave: 230 px in a 300-px
        // field. The lower bound of 0 keeps a very narrow field from getting a negative width.
        edit_->setGeometry(54, 0, std::max(0, width() - 54 - 16), height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x382E3540 : 0x66FFFFFF));
        QPen pen(QColor::fromRgba(palette.outline), 1);
        // An error wins over focus, so a rejected field keeps its error border while the user is
        // correcting it. The border goes back to normal when showError() next runs without a
        // message.
        if (error_)
            pen = QPen(QColor::fromRgba(palette.error), 1.5);
        else if (edit_->hasFocus())
            pen = QPen(QColor::fromRgba(palette.accent()), 1.5);
        painter.setPen(pen);
        painter.drawRoundedRect(box, 16, 16);
    }

private:
    QLineEdit* edit_;
    QWidget* prefix_;
    bool error_ = false;
};

// The gift-card glyph of the invite-code field, painted in the accent colour.
class GiftIcon : public QWidget {
public:
    explicit GiftIcon(QWidget* parent) : QWidget(parent) {
        setFixedSize(25, 25);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(AppPalette::of(this).accent()), 1.9);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(3, 9, 19, 5), 1.2, 1.2);
        painter.drawRoundedRect(QRectF(4.5, 14, 16, 8), 1.2, 1.2);
        painter.drawLine(QPointF(12.5, 9), QPointF(12.5, 22));
        QPainterPath bow;
        bow.moveTo(12.5, 9);
        bow.cubicTo(10, 3.5, 5.5, 5, 8, 9);
        bow.moveTo(12.5, 9);
        bow.cubicTo(15, 3.5, 19.5, 5, 17, 9);
        painter.drawPath(bow);
    }
};

// The picture button: the chosen picture (or the default one) in a 154-px circle with a
// ring, and the pen badge at its lower right.
class AvatarButton : public AuthPressButton {
public:
    static constexpr int kSide = 154;
    static constexpr int kBadge = 42;

    explicit AvatarButton(QWidget* parent) : AuthPressButton(false, parent) {
        setObjectName(QStringLiteral("profile-setup-avatar"));
        setAccessibleName(QStringLiteral("プロフィール画像を選択（任意）"));
        setToolTip(QStringLiteral("プロフィール画像を選択（任意）"));
        // The 8 extra pixels leave a 4-px margin around the circle, which paintFace() and
        // overlayShape() both place at (4, 4). Change all three together.
        setFixedSize(kSide + 8, kSide + 8);
        badge_ = new QWidget(this);
        badge_->setObjectName(QStringLiteral("profile-setup-avatar-edit"));
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The badge widget only holds the position and a name; paintFace() draws the badge itself
        // at this geometry. With these sizes it covers 118 to 160 in both directions of the 162-px
        // button. Being transparent for the mouse, it leaves clicks to the button.
        badge_->setGeometry(kSide - kBadge + 6, kSide - kBadge + 6, kBadge, kBadge);
    }
    void setPicture(const std::optional<QByteArray>& png) {
        // Starting from a null image means that both a missing picture and data that can't be
        // decoded end up as the default picture in paintFace().
        picture_ = QImage();
        if (png)
            picture_.loadFromData(*png, "png");
        update();
    }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const AppPalette palette = AppPalette::of(this);
        const QRectF circle(4, 4, kSide, kSide);
        QImage shown = picture_;
        if (shown.isNull()) {
            // Loaded once, at the first paint without a chosen picture, and shared by all later
            // ones. If the file can't be read, the image stays null and the circle gets a plain
            // fill.
            static const QImage fallback(NotesIcon::assetsFolder() + QStringLiteral("/images/default_profile_avatar.jpg"));
            shown = fallback;
        }
        painter.save();
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        if (!shown.isNull()) {
            // Cover-fitted: the largest centred square of the picture.
            const int side = std::min(shown.width(), shown.height());
            // A 400 x 300 picture gives a side of 300 and the source square (50, 0, 300, 300), so
            // 50 px are cut from the left and from the right.
            const QRectF source((shown.width() - side) / 2.0, (shown.height() - side) / 2.0, side, side);
            painter.drawImage(circle, shown, source);
        } else {
            painter.fillRect(circle, QColor::fromRgba(0xFFC9DEF0));
        }
        // Lifts the circular clip before the ring and the badge are drawn; the badge reaches
        // outside the circle and would otherwise be cut off.
        painter.restore();
        painter.setPen(QPen(QColor::fromRgba(palette.accent()), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        // The badge with its pen.
        const QRectF badge(badge_->geometry());
        painter.setPen(QPen(QColor::fromRgba(palette.dark ? 0xFF1B232B : 0xFFFFFFFF), 3));
        painter.setBrush(QColor::fromRgba(palette.accent()));
        painter.drawEllipse(badge.adjusted(1.5, 1.5, -1.5, -1.5));
        LicensedPostIcon::paint(painter, LicensedPostGlyph::Edit, QRectF(badge.center() - QPointF(10, 10), QSizeF(20, 20)),
                                0xFFFFFFFF);
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addEllipse(QRectF(4, 4, kSide, kSide));
        return path;
    }

private:
    QWidget* badge_;
    QImage picture_;
};

// The filled start button; a 22-px white ring while busy.
class StartButton : public AuthPressButton {
public:
    explicit StartButton(QWidget* parent) : AuthPressButton(true, parent) {
        setObjectName(QStringLiteral("profile-setup-start"));
        setText(QStringLiteral("はじめる"));
        setFixedHeight(54);
        spin_ = new QVariantAnimation(this);
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(1000);
        // A loop count of -1 repeats until stop(). Each value only asks for a repaint, and
        // paintFace() reads the current angle from the animation.
        spin_->setLoopCount(-1);
        connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Switches between the label and the turning ring. It doesn't disable the button; refresh()
    // does that separately.
    void setBusy(bool busy) {
        busy_ = busy;
        if (busy)
            spin_->start();
        else
            spin_->stop();
        update();
    }
    bool busy() const { return busy_; }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        QColor fill = QColor::fromRgba(palette.primary);
        // A busy button is disabled too, but keeps its full colour so that the white ring stands
        // out. Only a button disabled for another reason is faded.
        if (!isEnabled() && !busy_)
            fill.setAlphaF(0.55);
        const QRectF box(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        if (busy_) {
            const QRectF ring(box.center().x() - 11, box.center().y() - 11, 22, 22);
            QPen pen(Qt::white, 2.3);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // drawArc() counts in sixteenths of a degree and counter-clockwise, so the negated
            // start makes the ring turn clockwise. At 90 degrees the start is -1440. The span of
            // 270 * 16 leaves a quarter of the ring open.
            const int start = int(spin_->currentValue().toDouble() * 16);
            painter.drawArc(ring.adjusted(1.15, 1.15, -1.15, -1.15), -start, 270 * 16);
            return;
        }
        painter.setPen(QColor::fromRgba(palette.onPrimary));
        painter.setFont(accountFont(this, 18, 700));
        painter.drawText(box, Qt::AlignCenter, text());
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        const QRectF box(rect());
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        return path;
    }

private:
    bool busy_ = false;
    QVariantAnimation* spin_;
};

// The outlined button with accent text and a 1.3-px accent border.
class OutlinedButton : public AuthPressButton {
public:
    OutlinedButton(const QString& text, QWidget* parent) : AuthPressButton(false, parent) {
        setText(text);
        setFixedHeight(50);
    }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = QColor::fromRgba(AppPalette::of(this).accent());
        if (!isEnabled())
            accent.setAlphaF(0.4);
        const QRectF box = QRectF(rect()).adjusted(0.65, 0.65, -0.65, -0.65);
        painter.setPen(QPen(accent, 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(accent);
        painter.setFont(accountFont(this, 16, 700));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        const QRectF box(rect());
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        return path;
    }
};

// The grade control's own face: an outlined button (radius 16, 16 px inside) with the
// grade glyph, the chosen grade or "選択してください" and the expand mark.
class GradeFace : public AuthPressButton {
public:
    // The chosen grade and the open state are fixed for the life of a face; the builder given to
    // the grade select in build() makes a new face with new values instead of changing one.
    GradeFace(QString text, bool chosen, bool open, bool enabled, QWidget* parent)
        : AuthPressButton(false, parent), chosen_(chosen), open_(open) {
        setObjectName(QStringLiteral("profile-setup-grade"));
        setText(std::move(text));
        setEnabled(enabled);
        setFixedHeight(56);
        icon_ = new ProfileSetupIcon(ProfileSetupGlyph::Grade, 23, this);
        icon_->move(16, (56 - 23) / 2);
    }
    QSize sizeHint() const override { return {300, 56}; }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x382E3540 : 0x66FFFFFF));
        painter.setPen(QPen(QColor::fromRgba(open_ ? palette.accent() : palette.outline), open_ ? 1.5 : 1));
        painter.drawRoundedRect(box, 16, 16);
        QColor ink = QColor::fromRgba(chosen_ ? inkColor(this) : mutedColor(this));
        if (!isEnabled())
            ink.setAlphaF(0.5);
        painter.setPen(ink);
        painter.setFont(accountFont(this, 16, chosen_ ? 600 : 500));
        // The text starts after the 16-px margin, the 23-px glyph and a 12-px gap, and ends 44 px
        // before the right edge to keep clear of the expand mark. A 300-px face leaves 205 px, and
        // longer text is elided.
        const QRectF textBox = QRectF(rect()).adjusted(16 + 23 + 12, 0, -44, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        QPen pen(ink, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c(width() - 26, height() / 2.0);
        QPainterPath mark;
        mark.moveTo(c + QPointF(-6, -3));
        mark.lineTo(c + QPointF(0, 3));
        mark.lineTo(c + QPointF(6, -3));
        painter.drawPath(mark);
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        return path;
    }

private:
    bool chosen_;
    bool open_;
    ProfileSetupIcon* icon_;
};

// The banner at the top: an error mark, the message and "閉じる".
class MessageBanner : public QWidget {
public:
    MessageBanner(const QString& message, std::function<void()> onClose, QWidget* parent)
        : QWidget(parent), message_(message) {
        setObjectName(QStringLiteral("profile-setup-banner"));
        close_ = new OutlinedButton(QStringLiteral("閉じる"), this);
        close_->setObjectName(QStringLiteral("profile-setup-banner-close"));
        close_->setFixedSize(76, 36);
        // The banner doesn't remove itself. It calls onClose and leaves hiding and deletion to the
        // page, which also has to drop its message and timer.
        connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    }
    const QString& message() const { return message_; }
    int heightFor(int width) const {
        const QFontMetrics metrics(accountFont(this, 14.5, 600));
        // The 52 px on the left and 96 px on the right are the same margins that paintEvent() uses
        // for the text, so the measured wrapping matches the drawn one. A 560-px banner wraps at
        // 412 px. The 1000 is only a generous height to lay the text out in.
        const QRect text = metrics.boundingRect(QRect(0, 0, std::max(40, width - 52 - 96), 1000), Qt::TextWordWrap, message_);
        return std::max(60, text.height() + 28);
    }

protected:
    void resizeEvent(QResizeEvent*) override { close_->move(width() - close_->width() - 12, (height() - 36) / 2); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(QColor::fromRgba(palette.dark ? 0x33FFFFFF : 0x1F000000), 1));
        painter.setBrush(QColor::fromRgba(palette.dark ? 0xF2252D36 : 0xFAFFFFFF));
        painter.drawRoundedRect(box, 18, 18);
        const QColor error = QColor::fromRgba(palette.error);
        const QRectF mark(16, height() / 2.0 - 11, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(error);
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(mark.center().x(), mark.top() + 5.5), QPointF(mark.center().x(), mark.center().y() + 2));
        painter.drawPoint(QPointF(mark.center().x(), mark.bottom() - 5.5));
        painter.setPen(QColor::fromRgba(inkColor(this)));
        painter.setFont(accountFont(this, 14.5, 600));
        painter.drawText(QRectF(52, 0, width() - 52 - 96, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         message_);
    }

private:
    QString message_;
    QAbstractButton* close_;
};

// The label starts hidden, which fieldError() reads as "no error"; showError() makes it visible
// when there is a message.
QLabel* errorLabel(QWidget* parent, const QString& name) {
    auto* label = new ThemedText(QString(), QFont(), ThemedText::Role::Error, Qt::AlignLeft | Qt::AlignVCenter, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showError(QLabel* label, const std::optional<QString>& message) {
    // The invite code's label doesn't exist while its field isn't shown, so validate() may pass
    // null here.
    if (!label)
        return;
    label->setText(message.value_or(QString()));
    label->setFont(accountFont(label, 12.5, 600));
    label->setVisible(bool(message));
    // labelled() stored the field in this property, which lets one call set both the text and the
    // field's border. FormField declares no Q_OBJECT, hence dynamic_cast; anything that isn't a
    // FormField gives null and is left alone.
    if (auto* field = dynamic_cast<FormField*>(label->property("formField").value<QObject*>()))
        field->setError(bool(message));
}


}  // namespace

// --- The rules ----------------------------------------------------------------------------------

const QStringList& ProfileSetupPage::grades() {
    // These strings are not just labels: build() uses each one as the item's value too, and the
    // chosen one is what submit() puts into the form. Changing a text here therefore changes what
    // is sent.
    static const QStringList list{
        "小学1年生",       "小学2年生",       "小学3年生",       "小学4年生",       "小学5年生",
        "小学6年生",       "中学1年生",       "中学2年生",       "中学3年生",       "高校1年生",
        "高校2年生",       "高校3年生",       "高専1年生",       "高専2年生",       "高専3年生",
        "高専4年生",       "高専5年生",       "専門学校1年生",   "専門学校2年生",   "専門学校3年生",
        "専門学校4年生",   "短期大学1年生",   "短期大学2年生",   "大学1年生",       "大学2年生",
        "大学3年生",       "大学4年生",       "大学5年生",       "大学6年生",       "大学院 修士1年生",
        "大学院 修士2年生", "大学院 博士1年生", "大学院 博士2年生", "大学院 博士3年生", "浪人生",
        "社会人",          "教員",            "保護者",          "その他"};
    return list;
}

bool ProfileSetupPage::isEmojiCodePoint(char32_t c) {
    struct Range {
        char32_t from, to;
    };
    // Both ends of a range are included, and single code points are written as a range of one.
    // 0xFE0F and 0x20E3 are the emoji variation selector and the combining keycap: they catch
    // sequences such as a keycap digit, whose first character is an ordinary "1" and passes.
    static constexpr Range ranges[] = {
        {0x1F000, 0x1FAFF}, {0xFE0F, 0xFE0F}, {0x20E3, 0x20E3}, {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
        {0x23F3, 0x23F3},   {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693},
        {0x26A1, 0x26A1},   {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA},   {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705},
        {0x270A, 0x270B},   {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
        {0x2795, 0x2797},   {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
        {0x3030, 0x3030},   {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299}};
    for (const Range& range : ranges)
        if (c >= range.from && c <= range.to)
            return true;
    return false;
}

int ProfileSetupPage::graphemeCount(const QString& text) {
    // Counts the boundaries after the start, one per cluster, so an empty text gives 0 and a
    // letter with a combining accent gives 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

std::optional<QString> ProfileSetupPage::handleError(const QString& text) {
    // The ends are trimmed before checking, so a text of spaces alone counts as empty. "ab" fails
    // as too short, "ab_1" passes and "Ab1" fails on its capital.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("ハンドルネームを入力してください");
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9_.]{3,30}$"));
    if (!rule.match(trimmed).hasMatch())
        return QStringLiteral("半角英小文字・数字・_・.を3〜30文字で入力してください");
    return std::nullopt;
}

std::optional<QString> ProfileSetupPage::displayNameError(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("表示名を入力してください");
    // The length is measured in grapheme clusters, the same unit that filterDisplayName() cuts by,
    // so a name the filter let through is not refused here for its length.
    if (graphemeCount(trimmed) > kMaxDisplayName)
        return QStringLiteral("表示名は50文字以内で入力してください");
    // Whole code points are needed because most emoji lie outside the basic plane and would show
    // up in a QString as two surrogates, which match no range in isEmojiCodePoint().
    const QList<uint> codePoints = trimmed.toUcs4();
    for (const uint c : codePoints)
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
            return QStringLiteral("表示名に改行や制御文字は使用できません");
    for (const uint c : codePoints)
        if (isEmojiCodePoint(char32_t(c)))
            return QStringLiteral("表示名に絵文字は使用できません");
    return std::nullopt;
}

std::optional<QString> ProfileSetupPage::phoneError(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression rule(QStringLiteral("^[0-9+() -]{8,24}$"));
    // The number is optional, so an empty field passes. The pattern limits only the characters and
    // the length: "090-1234-5678" has 13 characters and passes, while "090-123" has 7 and fails.
    if (!trimmed.isEmpty() && !rule.match(trimmed).hasMatch())
        return QStringLiteral("電話番号を確認してください");
    return std::nullopt;
}

std::optional<QString> ProfileSetupPage::inviteCodeError(const QString& text) {
    // The code is optional, but once something is typed it must have its full length. The
    // characters aren't checked here, as filterInviteCode() has already dropped all but ASCII
    // letters and digits.
    if (!text.isEmpty() && text.size() != kInviteLength)
        return QStringLiteral("招待コードは12文字で入力してください");
    return std::nullopt;
}

QString ProfileSetupPage::filterHandle(const QString& text) {
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_.]$"));
    // Capitals are dropped and not lowered: "Ab-1" becomes "b1". Cutting comes after filtering, so
    // refused characters don't use up the length of a pasted text.
    return keepMatching(text, allowed).left(kMaxHandle);
}

QString ProfileSetupPage::filterDisplayName(const QString& text) { return firstGraphemes(text, kMaxDisplayName); }

QString ProfileSetupPage::filterInviteCode(const QString& text) {
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9]$"));
    // Unlike the handle filter, this one accepts both cases and raises them: "ab-3x" becomes
    // "AB3X". Only ASCII is left by then, so raising the case can't change the length.
    return keepMatching(text, allowed).left(kInviteLength).toUpper();
}

// --- The steps ----------------------------------------------------------------------------------

struct ProfileSetupSteps {
    static engine::AsyncTask<void> submit(ProfileSetupPage* page) {
        if (QWidget* focused = page->focusWidget())
            focused->clearFocus();
        // Validation runs before the busy check, so the error labels are brought up to date even
        // when a save is already running; the busy check then stops a second one from starting.
        const bool valid = page->validate();
        if (!valid || page->busy_)
            co_return;
        // Preview goes through the same validation but sends nothing. It closes the sheet without
        // a value, which showProfileSetup() reports as an empty result.
        if (page->preview_) {
            notesPopSheet(page, {});
            co_return;
        }
        // refresh() reads busy_, so the flag has to be set first; the call then locks the fields
        // and buttons until the save has finished.
        page->busy_ = true;
        page->refresh();
        ProfileForm form;
        form.picture = page->picture_;
        form.pictureMime = page->pictureMime_;
        form.displayName = page->displayName_->text();
        form.grade = page->grade_;
        form.handle = page->handle_->text();
        // The code is sent only while the campaign is active and its field exists; otherwise the
        // form gets an empty string.
        form.inviteCode = page->campaignActive_ && page->invite_ ? page->invite_->text() : QString();
        // An empty field leaves the form's phone unset, which keeps "not given" apart from an
        // empty number.
        if (!page->phone_->text().isEmpty())
            form.phone = page->phone_->text();
        const QFuture<void> saving = page->session_.completeProfile(form);
        // The failure is only recorded in the handlers, so that success and failure share the
        // lines that unlock the page before it either closes or shows the banner. An AuthException
        // brings its own message; anything else gets the general one.
        std::optional<QString> failure;
        try {
            co_await saving;
        } catch (const AuthException& error) {
            failure = error.message();
        } catch (...) {
            failure = ProfileSetupPage::kSaveFailure;
        }
        page->busy_ = false;
        page->refresh();
        if (!failure) {
            notesPopSheet(page, true);
            co_return;
        }
        page->showMessage(*failure);
    }

    // Runs from picking a file to cropping it. A user who cancels either step leaves quietly with
    // the old picture kept, while any exception on the way ends in one common message.
    static engine::AsyncTask<void> selectAvatar(ProfileSetupPage* page) {
        if (page->busy_)
            co_return;
        try {
            const QFuture<std::optional<QString>> picking = pickAccountPicture();
            const std::optional<QString> path = co_await picking;
            if (!path)
                co_return;
            const QFileInfo info(*path);
            // Refuses folders and files over the limit before opening anything. A file of exactly
            // the limit is accepted.
            if (!info.isFile() || info.size() > ProfileSetupPage::kMaxPictureFileBytes)
                throw std::runtime_error("picture file refused");
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("picture file unreadable");
            // Reads at most one byte more than the limit. That extra byte is enough to notice a
            // file that grew after the size check, without loading all of it.
            const QByteArray bytes = file.read(ProfileSetupPage::kMaxPictureFileBytes + 1);
            file.close();
            if (bytes.size() > ProfileSetupPage::kMaxPictureFileBytes)
                throw std::runtime_error("picture file refused");
            const QFuture<std::optional<QByteArray>> cropping = showAvatarCropPage(page, bytes);
            const std::optional<QByteArray> png = co_await cropping;
            if (!png)
                co_return;
            page->acceptPicture(*png);
        } catch (...) {
            page->showMessage(ProfileSetupPage::kPictureFailure);
        }
    }
};

// --- The page -----------------------------------------------------------------------------------

ProfileSetupPage::ProfileSetupPage(bool preview, NotesProfileSession profileSession, QWidget* parent)
    : QWidget(parent), preview_(preview), session_(std::move(profileSession)) {
    setObjectName(QStringLiteral("profile-setup-page"));
    build();
    series::SeriesNavigationHistory::namePage(this, QStringLiteral("アカウント初期設定"));
    // Must come after build(), since refresh() uses the widgets created there without checking
    // them for null. It also gives the grade select its change handler.
    refresh();
}

ProfileSetupPage::~ProfileSetupPage() = default;

QWidget* ProfileSetupPage::textField(QLineEdit*& edit, const QString& hint, QWidget* prefix) {
    // The edit is created without a parent and handed back through the reference; FormField then
    // takes it over together with the prefix.
    edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    return new FormField(edit, prefix, column_);
}

QWidget* ProfileSetupPage::labelled(const QString& label, bool required, QWidget* field, QLabel** error) {
    auto* box = new QWidget(column_);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* head = new QWidget(box);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(2, 0, 0, 0);
    headLayout->setSpacing(8);
    auto* title = new ThemedText(label, accountFont(this, 15, 800), ThemedText::Role::Ink, Qt::AlignLeft | Qt::AlignVCenter, head);
    auto* badge = new RequirementBadge(required, head);
    headLayout->addWidget(title);
    headLayout->addWidget(badge);
    headLayout->addStretch(1);
    layout->addWidget(head);
    layout->addSpacing(8);
    // The field was created under column_ and moves into the box here, so that the label, field
    // and error are placed and removed as one block.
    field->setParent(box);
    layout->addWidget(field);
    // Callers pass null for a field that has no check, such as the grade. Otherwise the label
    // remembers its field, which is how showError() finds the border to recolour.
    if (error) {
        *error = errorLabel(box, QStringLiteral("profile-setup-error"));
        (*error)->setContentsMargins(14, 6, 0, 0);
        (*error)->setProperty("formField", QVariant::fromValue(static_cast<QObject*>(field)));
        layout->addWidget(*error);
    }
    return box;
}

// Creates the widgets from top to bottom in one column of at most 560 px inside a scroll area.
// Values and the locked state are not set here but in refresh(), which the constructor calls next.
void ProfileSetupPage::build() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("profile-setup-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(24, 28, 24, 36);
    column_ = new QWidget(holder);
    column_->setMaximumWidth(560);
    holderLayout->addWidget(column_, 1, Qt::AlignTop);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_->setWidget(holder);

    auto* small = new ThemedText(QStringLiteral("プロフィールを設定"), accountFont(this, 14, 800), ThemedText::Role::Accent,
                                 Qt::AlignCenter, column_);
    column->addWidget(small);
    column->addSpacing(8);
    auto* large = new ThemedText(QStringLiteral("あなたのことを\n教えてください"), accountFont(this, 27, 800),
                                 ThemedText::Role::Ink, Qt::AlignCenter, column_);
    column->addWidget(large);
    column->addSpacing(24);

    auto* avatar = new AvatarButton(column_);
    avatar_ = avatar;
    connect(avatar_, &QAbstractButton::clicked, this, [this] { (void)selectAvatar(); });
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    column->addSpacing(28);

    // Handle.
    QWidget* handleBox = textField(handle_, QStringLiteral("例：corvelle_study"),
                                   new ProfileSetupIcon(ProfileSetupGlyph::User, 25));
    handle_->setObjectName(QStringLiteral("profile-setup-handle"));
    handle_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLowercase);
    // textEdited reports only the user's edits and not setText(), so correcting the text in here
    // doesn't start the handler again.
    connect(handle_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = filterHandle(text);
        if (kept != text) {
            // setText() moves the cursor to the end, so it is put back by the number of characters
            // removed. With "abCd" and the cursor after the C, the kept text is "abd" and the
            // cursor goes from 3 to 2.
            const int cursor = handle_->cursorPosition() - int(text.size() - kept.size());
            handle_->setText(kept);
            handle_->setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
        }
    });
    column->addWidget(labelled(QStringLiteral("ハンドルネーム"), true, handleBox, &handleError_));
    column->addSpacing(20);

    // Display name.
    QWidget* nameBox = textField(displayName_, QStringLiteral("例：コルヴェル"),
                                 new ProfileSetupIcon(ProfileSetupGlyph::Name, 25));
    displayName_->setObjectName(QStringLiteral("profile-setup-display-name"));
    connect(displayName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The text is written back only when it was cut, because setText() would otherwise send
        // the cursor to the end after every key.
        const QString kept = filterDisplayName(text);
        if (kept != text)
            displayName_->setText(kept);
    });
    column->addWidget(labelled(QStringLiteral("表示名"), true, nameBox, &displayNameError_));
    column->addSpacing(20);

    // Grade.
    QList<NotesAccountSelectItem> gradeItems;
    for (const QString& grade : grades())
        gradeItems.append({grade, grade});
    gradeSelect_ = new NotesAccountSelect(QVariant(), gradeItems, {}, column_);
    gradeSelect_->setObjectName(QStringLiteral("profile-setup-grade-select"));
    gradeSelect_->setScrollChoices(true);
    // Builds the select's face on request, reading grade_ at that moment. An empty `open` means
    // that the list can't be opened: the face is then disabled and gets no click handler.
    gradeSelect_->setFaceBuilder([this](QWidget* parent, std::function<void()> open, bool isOpen) -> QWidget* {
        auto* face = new GradeFace(grade_.value_or(NotesAccountSelect::kDefaultHint), bool(grade_), isOpen, bool(open),
                                   parent);
        if (open)
            connect(face, &QAbstractButton::clicked, face, [open] { open(); });
        return face;
    });
    column->addWidget(labelled(QStringLiteral("学年・所属"), false, gradeSelect_, nullptr));
    column->addSpacing(20);

    // Phone.
    QWidget* phoneBox = textField(phone_, QStringLiteral("例：090-1234-5678"),
                                  new ProfileSetupIcon(ProfileSetupGlyph::Phone, 25));
    phone_->setObjectName(QStringLiteral("profile-setup-phone"));
    phone_->setMaxLength(kMaxPhone);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(labelled(QStringLiteral("電話番号"), false, phoneBox, &phoneError_));

    // Return moves from the handle to the display name, then to the phone, and submits from there.
    // The grade is passed over because it is chosen from a list and has no line edit.
    connect(handle_, &QLineEdit::returnPressed, this, [this] { displayName_->setFocus(); });
    connect(displayName_, &QLineEdit::returnPressed, this, [this] { phone_->setFocus(); });
    connect(phone_, &QLineEdit::returnPressed, this, [this] { (void)submit(); });

    // The invite code, while the campaign runs.
    if (!preview_) {
        // This exists only outside preview. The builder makes the invite field or an empty
        // placeholder, depending on whether the campaign is active, and keeps campaignActive_,
        // invite_ and inviteError_ in step with that.
        campaign_ = new CampaignAvailability(
            session_.api(),
            [this](QWidget* parent, bool active) -> QWidget* {
                campaignActive_ = active;
                if (!active) {
                    // With both pointers cleared, validate() and refresh() skip the invite code
                    // and don't touch a field that is no longer in use.
                    invite_ = nullptr;
                    inviteError_ = nullptr;
                    auto* empty = new QWidget(parent);
                    empty->setFixedHeight(0);
                    return empty;
                }
                auto* box = new QWidget(parent);
                auto* layout = new QVBoxLayout(box);
                layout->setContentsMargins(0, 20, 0, 0);
                QLineEdit* edit = nullptr;
                QWidget* field = textField(edit, QStringLiteral("友達から届いた12文字のコード"), new GiftIcon(nullptr));
                edit->setObjectName(QStringLiteral("profile-setup-invite"));
                edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhPreferUppercase);
                // The edit is its own context object, so this connection ends together with the
                // field when it is replaced.
                connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                    const QString kept = filterInviteCode(text);
                    if (kept != text) {
                        const int cursor = edit->cursorPosition() - int(text.size() - kept.size());
                        edit->setText(kept);
                        edit->setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
                    }
                });
                QLabel* error = nullptr;
                QWidget* labelledBox = labelled(QStringLiteral("招待コード（任意・初回のみ）"), false, field, &error);
                // labelled() puts its box under column_; here it has to belong to the widget
                // returned to the campaign.
                labelledBox->setParent(box);
                layout->addWidget(labelledBox);
                invite_ = edit;
                inviteError_ = error;
                return box;
            },
            column_);
        campaign_->setObjectName(QStringLiteral("profile-setup-campaign"));
        column->addWidget(campaign_);
    }
    column->addSpacing(28);

    // The study goals.
    goals_ = new MatchingProfilePage(session_.api(), preview_, column_);
    goals_->setObjectName(QStringLiteral("profile-setup-inline-goals"));
    column->addWidget(goals_);
    column->addSpacing(32);

    start_ = new StartButton(column_);
    connect(start_, &QAbstractButton::clicked, this, [this] { (void)submit(); });
    column->addWidget(start_);
    column->addSpacing(14);
    another_ = new OutlinedButton(QStringLiteral("別のアカウントでログイン"), column_);
    another_->setObjectName(QStringLiteral("profile-setup-another-account"));
    connect(another_, &QAbstractButton::clicked, this, [this] { useAnotherAccount(); });
    column->addWidget(another_);
    column->addStretch(1);
}

// Brings the widgets in line with busy_, picture_ and grade_, and can be called again at any time
// after build(). While busy, text fields become read-only but stay readable, and buttons are
// disabled.
void ProfileSetupPage::refresh() {
    avatar_->setEnabled(!busy_);
    // AvatarButton is local to this source, so the member can only hold a more general type; the
    // cast relies on build() having created exactly this class. The same goes for the start button
    // below.
    static_cast<AvatarButton*>(avatar_)->setPicture(picture_);
    for (QLineEdit* edit : {handle_, displayName_, phone_})
        edit->setReadOnly(busy_);
    if (invite_)
        invite_->setReadOnly(busy_);
    // Taking the handler away while busy keeps a choice in the list from changing grade_ during a
    // save.
    if (busy_)
        gradeSelect_->setOnChanged({});
    else
        gradeSelect_->setOnChanged([this](const QVariant& value) { setGrade(value.toString()); });
    // An invalid QVariant stands for "nothing chosen", which keeps it apart from every real grade.
    gradeSelect_->setValue(grade_ ? QVariant(*grade_) : QVariant());
    static_cast<StartButton*>(start_)->setBusy(busy_);
    start_->setEnabled(!busy_);
    another_->setEnabled(!busy_);
    update();
}

void ProfileSetupPage::setGrade(std::optional<QString> grade) {
    grade_ = std::move(grade);
    refresh();
}

// Reads the error back from its label, so it reports the result of the last validate() and not of
// the text as it is now.
std::optional<QString> ProfileSetupPage::fieldError(Field field) const {
    const QLabel* label = nullptr;
    switch (field) {
    case Field::Handle:
        label = handleError_;
        break;
    case Field::DisplayName:
        label = displayNameError_;
        break;
    case Field::Phone:
        label = phoneError_;
        break;
    case Field::InviteCode:
        label = inviteError_;
        break;
    }
    // isHidden() tells whether the label itself was hidden, while isVisible() would also be false
    // for a shown error on a page that isn't on screen yet.
    if (!label || label->isHidden())
        return std::nullopt;
    return label->text();
}

bool ProfileSetupPage::validate() {
    // All checks are done and shown before the result is formed, so the user sees every wrong
    // field at once and fields that are now right lose their old message.
    const std::optional<QString> handle = handleError(handle_->text());
    const std::optional<QString> name = displayNameError(displayName_->text());
    const std::optional<QString> phone = phoneError(phone_->text());
    const std::optional<QString> invite = invite_ ? inviteCodeError(invite_->text()) : std::nullopt;
    showError(handleError_, handle);
    showError(displayNameError_, name);
    showError(phoneError_, phone);
    showError(inviteError_, invite);
    return !handle && !name && !phone && !invite;
}

QFuture<void> ProfileSetupPage::submit() { return ProfileSetupSteps::submit(this); }

QFuture<void> ProfileSetupPage::selectAvatar() { return ProfileSetupSteps::selectAvatar(this); }

void ProfileSetupPage::acceptPicture(const QByteArray& png) {
    // A picture over the limit is refused with a message and the earlier one stays in place. One
    // of exactly the limit is accepted.
    if (png.size() > kMaxPictureBytes) {
        showMessage(kPictureTooLarge);
        return;
    }
    picture_ = png;
    pictureMime_ = QStringLiteral("image/png");
    refresh();
}

void ProfileSetupPage::useAnotherAccount() {
    if (busy_)
        return;
    if (preview_) {
        notesPopSheet(this, {});
        return;
    }
    // The logout runs on by itself and the sheet closes without waiting for it. The value false
    // tells the caller that the profile wasn't completed.
    startDetached(NotesAccount::logout());
    notesPopSheet(this, false);
}

void ProfileSetupPage::showMessage(const QString& message) {
    // Removes the earlier banner and its timer first, so there is at most one banner at a time.
    hideMessage();
    message_ = message;
    // The button and the timer may call back after the page is gone; the QPointer is then null and
    // the call does nothing.
    const QPointer<ProfileSetupPage> self(this);
    banner_ = new MessageBanner(message, [self] {
        if (self)
            self->hideMessage();
    }, this);
    // The banner lies outside every layout, so it has to be placed by hand, and raised above the
    // scroll area that fills the page.
    placeBanner();
    banner_->show();
    banner_->raise();
    messageTimer_ = AppClock::current().startTimer(kMessageMs, [self] {
        if (self)
            self->hideMessage();
    });
}

void ProfileSetupPage::hideMessage() {
    messageTimer_.reset();
    message_.reset();
    if (banner_) {
        banner_->hide();
        // The close button's own click can lead here, so the banner must outlive that signal.
        // deleteLater() waits for the event loop, where a direct delete would destroy the button
        // while it is still emitting.
        banner_->deleteLater();
    }
    banner_ = nullptr;
}

void ProfileSetupPage::placeBanner() {
    if (!banner_)
        return;
    // Keeps 16 px free on each side up to a width of 560: a 400-px page gives 368 px at x = 16, an
    // 800-px page gives 560 px at x = 120. The height follows from the width, because the message
    // wraps.
    const int width = std::min(560, std::max(0, this->width() - 32));
    auto* banner = static_cast<MessageBanner*>(banner_.data());
    banner->setGeometry((this->width() - width) / 2, 12, width, banner->heightFor(width));
}

void ProfileSetupPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRgb background = NotesFormSheetScope::of(this) ? notesFormSheetColor(this).rgba() : settingsCanvas(this);
    painter.fillRect(rect(), QColor::fromRgba(background));
}

void ProfileSetupPage::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    placeBanner();
}

void ProfileSetupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The back action leaves the page only in preview.
    if (!guarded_) {
        // The route can only be looked up once the page sits inside one, hence here and not in the
        // constructor. If none is found, guarded_ stays false and the next show tries again; after
        // success the guard isn't set a second time.
        if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
            guarded_ = true;
            const QPointer<ProfileSetupPage> self(this);
            route->setPopGuard([self] { return !self || self->preview_; }, [] {});
        }
    }
}

// --- Opening ------------------------------------------------------------------------------------

QFuture<std::optional<bool>> showProfileSetup(QWidget* context, bool preview, NotesProfileSession session) {
    // The result has three states: true for a saved profile, false for a change of account, and
    // empty when the sheet closed without a bool or its future failed.
    auto promise = engine::startedPromise<std::optional<bool>>();
    const QFuture<QVariant> shown = showNotesAuthenticationSheet(
        context, [preview, session] { return new ProfileSetupPage(preview, session); }, preview);
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        std::optional<bool> result;
        try {
            const QVariant value = engine::takeResult(done);
            // Checking the type matters, because toBool() would turn a closing without a value
            // into false, the same as asking for another account.
            if (value.isValid() && value.typeId() == QMetaType::Bool)
                result = value.toBool();
        } catch (...) {
        }
        engine::finishWith(promise, result);
    });
    return promise->future();
}

void installProfileSetupStep() {
    // Registers the profile form as a step of the login. The step needs a plain yes or no, so
    // everything but a finished save counts as not completed.
    setLoginProfileSetup([](QWidget* context, QString accessToken) -> QFuture<bool> {
        auto promise = engine::startedPromise<bool>();
        const QFuture<std::optional<bool>> shown =
            showProfileSetup(context, false, NotesProfileSession(NotesProfileApi(accessToken)));
        engine::whenDone(shown, [promise](QFuture<std::optional<bool>> done) {
            bool completed = false;
            try {
                // An empty result and an exception both end as false, and the promise is finished
                // in each case, so the login that waits for it isn't left hanging.
                completed = engine::takeResult(done).value_or(false);
            } catch (...) {
            }
            engine::finishWith(promise, completed);
        });
        return promise->future();
    });
}

}  // namespace notes
