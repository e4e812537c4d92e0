/*
 * Builds a chat input row whose buttons slide in and out with the draft. An edit goes from the
 * text box's textChanged signal to changed(), which calls relayout() when the draft turns blank or
 * stops being blank; relayout() then asks typing() which buttons belong on the row and drives the
 * width of each slot there. collapse() and expand() swap the text box for a one-line preview and
 * back, while the draft itself stays in the text box. The caller's settings and callbacks sit in
 * options_, which update() replaces and the click handlers read at the moment of the click.
 */
#include "coach/DmComposer.h"

#include "coach/CoachIcons.h"
#include "corvelle_ui/Theme.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVariantAnimation>

#include <cmath>

namespace notes {

namespace {

QColor onSurface(const QWidget* widget) { return QColor::fromRgba(series::Theme::of(widget).colorScheme.onSurface); }

// A 32 x 32 icon button; its action is dropped while the composer is disabled.
class ComposerButton : public QAbstractButton {
public:
    using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    ComposerButton(const QString& tooltip, Glyph glyph, bool filled, QWidget* parent)
        : QAbstractButton(parent), glyph_(std::move(glyph)), filled_(filled) {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
        QColor foreground = QColor::fromRgba(scheme.onSurface);
        if (filled_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(scheme.primary));
            painter.drawEllipse(QRectF(rect()));
            foreground = Qt::white;
        }
        // Only the glyph fades when disabled; the filled circle is already painted and keeps its
        // full colour.
        if (!isEnabled())
            foreground.setAlphaF(0.5);
        glyph_(painter, QRectF(6, 6, 20, 20), foreground);
    }

private:
    Glyph glyph_;
    bool filled_;
};

// The text box: grows from one to five lines.
class ComposerTextBox : public QPlainTextEdit {
public:
    explicit ComposerTextBox(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab leaves the field instead of typing a tab, so the buttons, which take Tab focus while
        // they are shown, can be reached from the keyboard.
        setTabChangesFocus(true);
        QFont f = font();
        f.setPixelSize(int(DmComposer::kFontSize));
        setFont(f);
        setAttribute(Qt::WA_TranslucentBackground);
        // The viewport would otherwise fill itself with the palette's base colour and cover the
        // rounded ground that InputBox paints behind it.
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(2);
        // The layout's signal also covers a line count that changes through wrapping, without an
        // edit.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        fit();
    }
    // Sets the height from the wrapped lines, not from the paragraphs: two paragraphs, one of them
    // wrapped into three lines, count as four. Beyond kMaxLines the height stays fixed and the
    // text scrolls without a bar.
    void fit() {
        const double line = DmComposer::kFontSize * DmComposer::kLineHeight;
        int lines = 0;
        // A paragraph that is not laid out yet reports zero lines, so each one counts as at least
        // one.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(lines, 1, DmComposer::kMaxLines);
        // The 2-pixel document margin at top and bottom plus 8 adds 12 pixels to the lines;
        // rounding up keeps the last line from being cut.
        setFixedHeight(int(std::ceil(lines * line + 2 * document()->documentMargin() + 8)));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPalette p = palette();
        const QColor text = onSurface(this);
        QColor placeholder = text;
        placeholder.setAlphaF(0.5);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::PlaceholderText, placeholder);
        // setPalette() asks for another repaint, so setting it unconditionally here would repaint
        // without end.
        if (p != palette())
            setPalette(p);
        QPlainTextEdit::paintEvent(event);
    }
};

// The one-line preview of a collapsed draft.
class DraftPreview : public QLabel {
public:
    DraftPreview(std::function<void()> onTap, QWidget* parent) : QLabel(parent), onTap_(std::move(onTap)) {
        QFont f = font();
        f.setPixelSize(int(DmComposer::kFontSize));
        setFont(f);
        setCursor(Qt::IBeamCursor);
        // An explicit minimum replaces the label's own, which is as wide as its text, so a long
        // draft cannot keep the row from shrinking.
        setMinimumWidth(20);
    }
    // Keeps the whole draft in full_ with line breaks turned to spaces ("a\nb" becomes "a b") and
    // shows only what fits. draft() returns this flattened text, not the shortened one on the
    // label.
    void setDraft(const QString& text) {
        full_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(20, width())));
    }
    QString draft() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Shortened again from full_, not from the shown text, so that widening the label brings
        // the hidden words back.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(20, width())));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent* event) override {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, onSurface(this));
        if (p != palette())
            setPalette(p);
        QLabel::paintEvent(event);
    }

private:
    std::function<void()> onTap_;
    QString full_;
};

// The rounded input box.
class InputBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::Theme theme = series::Theme::of(this);
        QColor border = QColor::fromRgba(theme.colorScheme.onSurface);
        border.setAlphaF(0.18);
        painter.setPen(QPen(border, 1));
        // The top byte is the alpha: 0x38 is 56 of 255, about 22 percent, and 0x45 is 69, about 27
        // percent, so whatever lies behind the composer shows through.
        painter.setBrush(QColor::fromRgba(theme.isDark() ? 0x382E3540u : 0x45FFFFFFu));
        // Half a pixel inwards on each side keeps the 1-pixel border wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A low box gets round ends and a tall one a fixed corner: 30 pixels high gives a radius
        // of 15, 80 pixels gives 20.
        painter.drawRoundedRect(box, std::min(20.0, box.height() / 2), std::min(20.0, box.height() / 2));
    }
};

}  // namespace

// The slots, text box, preview and gap must all exist before update() runs at the end, because it
// and relayout() use them without null checks. The order of the addWidget() calls is the order on
// screen.
DmComposer::DmComposer(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), margin_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("dm-composer-shell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 3 + 8);
    row->setSpacing(0);

    // Wraps a button in a holder whose width is animated between 0 and kSlotWidth. The button
    // keeps its size and its place, centred for the full width, so a narrow holder clips it rather
    // than squeezing it.
    auto makeSlot = [this, row](Slot& slot, const QString& name, QWidget* button, bool inBox) {
        slot.holder = new QWidget(this);
        slot.holder->setObjectName(QStringLiteral("dm-slot-") + name);
        slot.holder->setFixedSize(0, kSlotHeight);
        slot.button = button;
        button->setParent(slot.holder);
        button->setObjectName(QStringLiteral("dm-") + name);
        button->move((kSlotWidth - button->width()) / 2, (kSlotHeight - button->height()) / 2);
        slot.animation = new QVariantAnimation(this);
        slot.animation->setDuration(kAnimationMs);
        slot.animation->setEasingCurve(QEasingCurve::OutCubic);
        // The slot is captured by reference, so it has to be a member that lives as long as the
        // animation, never a local.
        connect(slot.animation, &QVariantAnimation::valueChanged, this, [&slot](const QVariant& value) {
            slot.value = value.toDouble();
            // A value of 0.5 gives half of kSlotWidth; at 0 the holder is hidden as well.
            slot.holder->setFixedWidth(int(std::round(slot.value * kSlotWidth)));
            slot.holder->setVisible(slot.value > 0);
        });
        // A slot inside the input box is left for the caller to add to that box's own layout.
        if (!inBox)
            row->addWidget(slot.holder, 0, Qt::AlignBottom);
    };
    auto* camera = new ComposerButton(QStringLiteral("カメラ"),
                                      [](QPainter& p, const QRectF& r, const QColor& c) {
                                          MediaPickerIcon::paintGlyph(p, r, true, c);
                                      },
                                      false, nullptr);
    // The callback is looked up in options_ on each click, so update() can exchange it without
    // connecting again.
    connect(camera, &QAbstractButton::clicked, this, [this] {
        if (options_.enabled && options_.onCamera)
            options_.onCamera();
    });
    auto* photo = new ComposerButton(QStringLiteral("写真"),
                                     [](QPainter& p, const QRectF& r, const QColor& c) {
                                         MediaPickerIcon::paintGlyph(p, r, false, c);
                                     },
                                     false, nullptr);
    connect(photo, &QAbstractButton::clicked, this, [this] {
        if (options_.enabled && options_.onPhoto)
            options_.onPhoto();
    });
    makeSlot(camera_, QStringLiteral("camera"), camera, false);
    makeSlot(photo_, QStringLiteral("photo"), photo, false);

    inputBox_ = new InputBox(this);
    inputBox_->setObjectName(QStringLiteral("dm-input-border"));
    auto* inside = new QHBoxLayout(inputBox_);
    inside->setContentsMargins(12, 4, 4, 4);
    inside->setSpacing(0);
    textBox_ = new ComposerTextBox(inputBox_);
    textBox_->setObjectName(QStringLiteral("dm-text"));
    preview_ = new DraftPreview([this] { expand(); }, inputBox_);
    preview_->setObjectName(QStringLiteral("dm-draft-preview"));
    preview_->hide();
    inside->addWidget(textBox_, 1, Qt::AlignVCenter);
    inside->addWidget(preview_, 1, Qt::AlignVCenter);
    auto* plus = new ComposerButton(QStringLiteral("添付を表示"),
                                    [](QPainter& p, const QRectF& r, const QColor& c) {
                                        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
                                        const QPointF m = r.center();
                                        p.drawLine(QPointF(m.x() - 7, m.y()), QPointF(m.x() + 7, m.y()));
                                        p.drawLine(QPointF(m.x(), m.y() - 7), QPointF(m.x(), m.y() + 7));
                                    },
                                    false, nullptr);
    connect(plus, &QAbstractButton::clicked, this, [this] {
        if (options_.enabled)
            collapse();
    });
    makeSlot(expand_, QStringLiteral("expand"), plus, true);
    inside->addWidget(expand_.holder, 0, Qt::AlignVCenter);
    row->addWidget(inputBox_, 1);

    margin_->setDuration(kAnimationMs);
    margin_->setEasingCurve(QEasingCurve::OutCubic);
    gap_ = new QWidget(this);
    gap_->setFixedSize(0, 1);
    row->addWidget(gap_);
    connect(margin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        marginValue_ = value.toDouble();
        gap_->setFixedWidth(int(std::round(marginValue_)));
    });

    // The glyph's 20-pixel square grows by 2 on each side, so this icon is drawn 24 pixels wide.
    auto* send = new ComposerButton(QStringLiteral("送信"), [](QPainter& p, const QRectF& r, const QColor& c) {
        SendIcon::paintGlyph(p, r.adjusted(-2, -2, 2, 2), c);
    }, true, nullptr);
    connect(send, &QAbstractButton::clicked, this, [this] {
        if (options_.enabled && options_.onSend)
            options_.onSend();
    });
    makeSlot(send_, QStringLiteral("send"), send, false);

    connect(textBox_, &QPlainTextEdit::textChanged, this, [this] {
        // At most maxLength characters.
        const QString now = textBox_->toPlainText();
        // A maxLength of 0 or less means no limit. With a limit of 5, "abcdefg" is cut to "abcde".
        if (options_.maxLength > 0 && now.size() > options_.maxLength) {
            // Without the blocker, setPlainText() would enter this handler again; changed() below
            // still runs once with the cut text.
            const QSignalBlocker block(textBox_);
            textBox_->setPlainText(now.left(options_.maxLength));
            // setPlainText() puts the cursor at the start, so it is moved back to the end for
            // further typing.
            textBox_->moveCursor(QTextCursor::End);
        }
        changed();
    });
    lastText_ = text();
    update(options_);
    // update() has just started the animations; this second pass stops them and sets the final
    // widths at once, so the first showing does not slide.
    relayout(false);
}

// options_ is replaced first because hint(), typing() and the textChanged handler all read it.
void DmComposer::update(const Options& options) {
    options_ = options;
    textBox_->setPlaceholderText(hint());
    // Read-only rather than disabled, so the draft can still be selected while the composer is
    // off.
    textBox_->setReadOnly(!options_.enabled);
    for (Slot* slot : {&camera_, &photo_, &expand_, &send_})
        slot->button->setEnabled(options_.enabled);
    // A lowered limit causes no edit by itself, so the existing draft is cut here.
    if (options_.maxLength > 0 && text().size() > options_.maxLength)
        setText(text().left(options_.maxLength));
    // Needed even when the text is unchanged, since hasAttachments may have flipped typing().
    relayout(true);
}

QString DmComposer::hint() const {
    if (options_.replyPreview)
        return QStringLiteral("返信: ") + *options_.replyPreview;
    return options_.hintText;
}

QString DmComposer::text() const { return textBox_->toPlainText(); }

void DmComposer::setText(const QString& text) {
    textBox_->setPlainText(text);
    textBox_->moveCursor(QTextCursor::End);
}

// Blanks alone do not count as a draft, but an attachment does even with no text. A collapsed
// composer is never typing, which brings the camera and photo buttons back although the draft is
// kept.
bool DmComposer::typing() const {
    return (!text().trimmed().isEmpty() || options_.hasAttachments) && !collapsed_;
}

QString DmComposer::previewText() const { return static_cast<DraftPreview*>(preview_)->draft(); }

// Answers with the state the slot is heading for, so the result is already final while the
// animation still runs. An unknown name gives false.
bool DmComposer::slotVisible(const QString& name) const {
    if (name == QLatin1String("camera"))
        return camera_.target;
    if (name == QLatin1String("photo"))
        return photo_.target;
    if (name == QLatin1String("expand"))
        return expand_.target;
    if (name == QLatin1String("send"))
        return send_.target;
    return false;
}

QWidget* DmComposer::button(const QString& name) const {
    if (name == QLatin1String("camera"))
        return camera_.button;
    if (name == QLatin1String("photo"))
        return photo_.button;
    if (name == QLatin1String("expand"))
        return expand_.button;
    if (name == QLatin1String("send"))
        return send_.button;
    return nullptr;
}

void DmComposer::collapse() {
    textBox_->clearFocus();
    collapsed_ = true;
    relayout(true);
}

void DmComposer::expand() {
    collapsed_ = false;
    relayout(true);
    // Focus comes after relayout(), which makes the text box visible again; a hidden one could not
    // take it at once.
    textBox_->setFocus(Qt::MouseFocusReason);
}

void DmComposer::changed() {
    const QString now = text();
    // textChanged also fires for changes of format, which leave the text equal.
    if (now == lastText_)
        return;
    // Read before lastText_ is overwritten, as the test below compares the old state with the new.
    const bool wasBlank = lastText_.trimmed().isEmpty();
    lastText_ = now;
    // From "" to "a" the buttons must change, from "a" to "ab" they need not. While collapsed, any
    // change goes on and opens the composer again, for instance one made through setText().
    if (!collapsed_ && wasBlank == now.trimmed().isEmpty())
        return;
    collapsed_ = false;
    relayout(true);
}

// Brings the widgets in line with collapsed_ and typing(). It can be called at any time, also in
// the middle of an animation.
void DmComposer::relayout(bool animate) {
    const bool typingNow = typing();
    textBox_->setVisible(!collapsed_);
    preview_->setVisible(collapsed_);
    if (collapsed_)
        static_cast<DraftPreview*>(preview_)->setDraft(text());
    auto drive = [animate](Slot& slot, bool visible) {
        slot.target = visible;
        // A button on its way out stops taking clicks and Tab focus at once, not when its slot has
        // finally closed.
        slot.button->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
        slot.button->setFocusPolicy(visible ? Qt::TabFocus : Qt::NoFocus);
        const double end = visible ? 1.0 : 0.0;
        slot.animation->stop();
        // A slot that is hidden and stays hidden is set directly; the animated path would show its
        // holder for nothing.
        if (!animate || (!slot.holder->isVisibleTo(slot.holder->parentWidget()) && !visible)) {
            slot.value = end;
            slot.holder->setFixedWidth(int(std::round(end * kSlotWidth)));
            slot.holder->setVisible(end > 0);
            return;
        }
        slot.holder->setVisible(true);
        // Starting from the current value lets a reversal continue smoothly: a slot caught at 0.4
        // while closing opens from 0.4, not from 0.
        slot.animation->setStartValue(slot.value);
        slot.animation->setEndValue(end);
        slot.animation->start();
    };
    drive(camera_, !typingNow);
    drive(photo_, !typingNow);
    drive(expand_, typingNow);
    drive(send_, typingNow);
    margin_->stop();
    margin_->setStartValue(marginValue_);
    // The gap between the input box and the send button is 10 pixels while typing and closes with
    // the button.
    margin_->setEndValue(typingNow ? 10.0 : 0.0);
    if (animate)
        margin_->start();
    else
        marginValue_ = typingNow ? 10.0 : 0.0, gap_->setFixedWidth(int(marginValue_));
}

}  // namespace notes
