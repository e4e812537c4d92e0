/*
 * Runs the login sheet, which signs in by email, by a provider or by a code approved on another
 * device, and also registers accounts. The coroutines in LoginSteps do the work on the screen's
 * private state: the sign-in paths ask about an unfinished study timer, raise busy_, and meet in
 * signIn and then finishLogin, which swaps the account and puts the previous one back if the swap
 * fails. State reaches the controls and the message banner through refresh; layoutPage redoes the
 * geometry for the mode and size and ends in refresh. showNotesLogin opens the sheet and turns its
 * result into the answer for the callers.
 */
#include "account_ui/LoginScreen.h"

#include "account/DeviceLoginRequest.h"
#include "account/LoginDevicePayload.h"
#include "account/NotesAccount.h"
#include "account/NotesNotifications.h"
#include "account/NotesProfileApi.h"
#include "account/NotesSocialLogin.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountKit.h"
#include "account_ui/SeriesDeviceLoginPage.h"
#include "coach/NotesStudy.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetDialog.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "shell/NextFrame.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "shell/LegalDocument.h"
#include "shell/NotesActionButton.h"
#include "shell/SeriesOnboardingArt.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace notes {

namespace {

const QString kProductName = QStringLiteral("Quillvane");

// A function-local static is built on first use, so the setter may run early without depending on
// the start-up order of other files. An empty function means that finishLogin skips the profile
// step.
LoginProfileSetup& profileSetup() {
    static LoginProfileSetup setup;
    return setup;
}

// The message of a failure when it is a FormatError.
std::optional<QString> formatMessage(const std::exception_ptr& failure) {
    // An exception_ptr can only be examined by rethrowing it. The pointer must not be null, since
    // rethrowing a null one is undefined; the callers here pass it from a catch block or after
    // testing it.
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError& error) {
        return error.message();
    } catch (...) {
    }
    return std::nullopt;
}

// Text for the user: a FormatError carries its own sentence, such as the one the service sent,
// while any other exception is replaced by the caller's sentence so that technical wording does
// not reach the page.
QString messageOr(const std::exception_ptr& failure, const QString& otherwise) {
    return formatMessage(failure).value_or(otherwise);
}

// Changes the caller's object in place. A key that is already in the body is overwritten by the
// device's value.
void appendDevicePayload(boost::json::object& body) {
    for (const auto& entry : notesLoginDevicePayload())
        body[entry.key()] = entry.value();
}

// An empty string counts as no token, just like a missing member.
bool hasAccessToken(const boost::json::object& reply) {
    const std::optional<QString> token = servicejson::textMember(reply, "access_token");
    return token && !token->isEmpty();
}

// --- Small views ------------------------------------------------------------------------------

// The page's text colours.
QRgb inkColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFE7F0F1 : 0xFF14212C; }
QRgb mutedColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFA1B3BA : 0xFF7B8796; }

// The header: the onboarding illustration and the product name.
class CorvelleHeader : public QWidget {
public:
    explicit CorvelleHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("login-header"));
        setFixedHeight(160);
        art_ = new SeriesOnboardingArt(this);
    }

protected:
    // The illustration covers y 24 to 124, and paintEvent's text band runs from 120 to 160, the
    // fixed height of the header. A change to one of these numbers needs the others checked.
    void resizeEvent(QResizeEvent*) override { art_->setGeometry(0, 24, width(), 100); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(accountFont(this, 25, 600, -1.1));
        painter.setPen(QColor::fromRgba(inkColor(this)));
        painter.drawText(QRectF(0, 120, width(), 40), Qt::AlignHCenter | Qt::AlignTop, kProductName);
    }

private:
    SeriesOnboardingArt* art_;
};

// A text field of the page: the leading glyph, the line edit and an optional trailing
// control on a rounded fill.
class AuthField : public QWidget {
public:
    // The edit and the glyphs are created without a parent and become children of the field here,
    // so the field owns them from now on. Only the trailing control may be null. The event filter
    // is needed because the focus border is painted by the field, not by the edit.
    AuthField(QLineEdit* edit, QWidget* leading, QWidget* trailing, QWidget* parent)
        : QWidget(parent), edit_(edit), leading_(leading), trailing_(trailing) {
        edit_->setParent(this);
        edit_->setFrame(false);
        edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
        edit_->installEventFilter(this);
        leading_->setParent(this);
        if (trailing_)
            trailing_->setParent(this);
        setFixedHeight(50);
        restyle();
    }
    // Can be called as often as needed. It changes only the children, not the field's own font or
    // palette, so the changeEvent that calls it is not set off again by its work.
    void restyle() {
        edit_->setFont(accountFont(this, 17, 400));
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Text, QColor::fromRgba(inkColor(this)));
        palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(mutedColor(this)));
        palette.setColor(QPalette::Base, Qt::transparent);
        edit_->setPalette(palette);
        edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                 .arg(QColor::fromRgba(inkColor(this)).name()));
        if (auto* icon = qobject_cast<LicensedPostIcon*>(leading_))
            icon->setColor(AppPalette::of(this).accent());
    }

protected:
    // The theme is known once the field sits in the page.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        restyle();
    }
    // Repaints the border when the focus moves and returns false, so that the edit still handles
    // the event itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return false;
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
            restyle();
    }
    void resizeEvent(QResizeEvent*) override {
        // A 23 px glyph gives 15 + 23 + 10 = 48, which the minimum raises to 50. In a field 300 px
        // wide the edit then gets 300 - 50 - 46 = 204 px beside a trailing control, or 236 px
        // without one.
        const int prefix = 15 + leading_->width() + 10;
        leading_->move(15, (height() - leading_->height()) / 2);
        const int trailingWidth = trailing_ ? 46 : 14;
        if (trailing_)
            trailing_->setGeometry(width() - 46, (height() - 46) / 2, 46, 46);
        edit_->setGeometry(std::max(prefix, 50), 0, std::max(0, width() - std::max(prefix, 50) - trailingWidth), height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const bool focused = edit_->hasFocus();
        // The inset is half of the 1.5 px focus pen; without it the outer half of the stroke would
        // be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x382E3540 : 0x45FFFFFF));
        painter.setPen(focused ? QPen(QColor::fromRgba(palette.accent()), 1.5) : QPen(QColor::fromRgba(palette.outline), 1));
        painter.drawRoundedRect(box, 22, 22);
    }

private:
    QLineEdit* edit_;
    QWidget* leading_;
    QWidget* trailing_;
};

// The filled submit button: a stadium in the primary colour with the label, or a
// progress ring while busy.
class SubmitButton : public AuthPressButton {
public:
    explicit SubmitButton(QWidget* parent) : AuthPressButton(true, parent) {
        setObjectName(QStringLiteral("login-submit"));
        spin_ = new QVariantAnimation(this);
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(1000);
        // A loop count of -1 repeats without end, one turn a second, until setBusy stops it.
        spin_->setLoopCount(-1);
        connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // With reduced motion the ring is still painted but does not turn. Calling this again while
    // busy does no harm, because starting an animation that already runs has no effect; refresh
    // relies on that, since it passes the flag on at every call.
    void setBusy(bool busy) {
        busy_ = busy;
        if (busy && !series::SeriesMotion::reduced())
            spin_->start();
        else
            spin_->stop();
        update();
    }
    bool busy() const { return busy_; }

protected:
    void paintFace(QPainter& painter) override {
        const AppPalette palette = AppPalette::of(this);
        QColor fill = QColor::fromRgba(palette.primary);
        if (!isEnabled())
            fill.setAlphaF(0.55);
        const QRectF box(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QColor onPrimary = QColor::fromRgba(palette.onPrimary);
        if (busy_) {
            const QRectF ring(box.center().x() - 11.5, box.center().y() - 11.5, 23, 23);
            QPen pen(onPrimary, 2.3);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The animation value is in degrees and drawArc wants sixteenths of a degree. The
            // start is negated below so that the ring turns clockwise, and the inset of 1.15 is
            // half the pen width.
            const int start = int(spin_->currentValue().toDouble() * 16);
            painter.drawArc(ring.adjusted(1.15, 1.15, -1.15, -1.15), -start, 270 * 16);
            return;
        }
        painter.setPen(onPrimary);
        painter.setFont(accountFont(this, 19, 700));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    bool busy_ = false;
    QVariantAnimation* spin_;
};

// A text button in the accent colour (the forgot-password link, the mode switch).
class LinkButton : public AuthPressButton {
public:
    LinkButton(const QString& text, double pixelSize, int weight, QWidget* parent)
        : AuthPressButton(false, parent), pixelSize_(pixelSize), weight_(weight) {
        setText(text);
        setMinimumSize(48, 48);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(accountFont(this, pixelSize_, weight_));
        // 8 px of room on either side of the text, and at least a 48 px square to press even for a
        // short label.
        return {std::max(48, metrics.horizontalAdvance(text()) + 16), 48};
    }

protected:
    void paintFace(QPainter& painter) override {
        QColor color = QColor::fromRgba(AppPalette::of(this).accent());
        if (!isEnabled())
            color.setAlphaF(0.38);
        painter.setPen(color);
        painter.setFont(accountFont(this, pixelSize_, weight_));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        return path;
    }

private:
    double pixelSize_;
    int weight_;
};

// The eye button of a password field.
class EyeButton : public AuthPressButton {
public:
    explicit EyeButton(QWidget* parent) : AuthPressButton(true, parent) { setFixedSize(46, 46); }
    // Changes only how the button looks and is announced; the tooltip names what a click will do.
    // The echo mode of the field is set by LoginScreen::refresh from the same flag.
    void setObscured(bool obscured) {
        obscured_ = obscured;
        setToolTip(obscured ? QStringLiteral("パスワードを表示") : QStringLiteral("パスワードを隠す"));
        setAccessibleName(toolTip());
        update();
    }
    bool obscured() const { return obscured_; }

protected:
    void paintFace(QPainter& painter) override {
        if (!isEnabled())
            painter.setOpacity(0.38);
        LicensedPostIcon::paint(painter, obscured_ ? LicensedPostGlyph::Eye : LicensedPostGlyph::Inappropriate,
                                QRectF((width() - 23) / 2.0, (height() - 23) / 2.0, 23, 23), mutedColor(this));
    }
    QColor overlayBase() const override { return QColor::fromRgba(AppPalette::of(this).primary); }

private:
    bool obscured_ = true;
};

// The close control of the sheet: a round glass-coloured button with a cross.
class CloseButton : public AuthPressButton {
public:
    explicit CloseButton(QWidget* parent) : AuthPressButton(false, parent) {
        setObjectName(QStringLiteral("login-close"));
        setToolTip(QStringLiteral("閉じる"));
        setAccessibleName(QStringLiteral("閉じる"));
        setFixedSize(40, 40);
    }

protected:
    void paintFace(QPainter& painter) override {
        const AppPalette palette = AppPalette::of(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x33FFFFFF : 0x14000000));
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        QPen pen(QColor::fromRgba(inkColor(this)), 2);
        pen.setCapStyle(Qt::RoundCap);
        if (!isEnabled())
            painter.setOpacity(0.38);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        painter.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        return path;
    }
};

// "または" between two lines.
class OrDivider : public QWidget {
public:
    explicit OrDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont font = accountFont(this, 14, 400);
        painter.setFont(font);
        const QString label = QStringLiteral("または");
        const int textWidth = QFontMetrics(font).horizontalAdvance(label);
        // The lines stop 15 px short of the label. At a width of 300 and a label of 42 px they run
        // from 0 to 114 and from 186 to 300.
        const double middle = width() / 2.0;
        const double y = height() / 2.0;
        const QColor line = QColor::fromRgba(AppPalette::of(this).dark ? 0xFF303030 : 0xFFE5EBED);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(0, y), QPointF(middle - textWidth / 2.0 - 15, y));
        painter.drawLine(QPointF(middle + textWidth / 2.0 + 15, y), QPointF(width(), y));
        painter.setPen(QColor::fromRgba(mutedColor(this)));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, label);
    }
};

// Opens a legal document on the nearest navigator.
void openLegal(QWidget* context, LegalDocument document) {
    // The nearest navigator is preferred, then the root one; with neither, the link does nothing.
    // The document is captured by value because the route builds its page through the lambda.
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(context);
    if (!navigator)
        navigator = series::SeriesNavigator::root(context);
    if (!navigator)
        return;
    (void)navigator->push(
        new series::SeriesPageRoute([document](series::SeriesRoute&) { return new LegalDocumentPage(document); }));
}

// The compact checkbox of the agreement: a rounded box in the primary colour with an
// on-primary check mark when checked, an outline otherwise.
class AgreementBox : public QCheckBox {
public:
    explicit AgreementBox(QWidget* parent) : QCheckBox(parent) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Makes the whole 32 px square react. QCheckBox would otherwise go by the style's own
    // indicator area, which does not match the box painted here.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        // An 18 px box with 7 px on each side, which fills the fixed 32 px and leaves room for the
        // focus halo around it.
        const QRectF box(7, 7, 18, 18);
        if (hasFocus()) {
            painter.setPen(Qt::NoPen);
            QColor halo = QColor::fromRgba(palette.primary);
            halo.setAlphaF(0.12);
            painter.setBrush(halo);
            painter.drawEllipse(QRectF(rect()));
        }
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(palette.primary));
            painter.drawRoundedRect(box, 3, 3);
            QPen check(QColor::fromRgba(palette.onPrimary), 2);
            check.setCapStyle(Qt::RoundCap);
            check.setJoinStyle(Qt::RoundJoin);
            painter.setPen(check);
            painter.drawPolyline(QPolygonF({box.topLeft() + QPointF(4, 9.5), box.topLeft() + QPointF(7.5, 13),
                                            box.topLeft() + QPointF(14, 5.5)}));
        } else {
            painter.setPen(QPen(QColor::fromRgba(mutedColor(this)), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        }
    }
};

// The agreement row: a checkbox and the line with the two legal links.
class AgreementRow : public QWidget {
public:
    AgreementRow(std::function<void(bool)> changed, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("auth-agreement-cluster"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        box_ = new AgreementBox(this);
        box_->setObjectName(QStringLiteral("auth-agreement"));
        box_->setAccessibleName(QStringLiteral("利用規約とプライバシーポリシーに同意します"));
        // The toggled signal also fires when the box is changed from code, so the callback runs
        // for setChecked as well as for clicks.
        QObject::connect(box_, &QCheckBox::toggled, this, [changed](bool on) { changed(on); });
        column->addWidget(box_, 0, Qt::AlignHCenter);
        line_ = new QLabel(this);
        line_->setObjectName(QStringLiteral("auth-agreement-text"));
        line_->setWordWrap(true);
        line_->setAlignment(Qt::AlignCenter);
        line_->setTextFormat(Qt::RichText);
        // The link text is the href that restyle writes: "terms" opens the terms, and anything
        // else opens the privacy policy. A third link would need a case of its own here.
        QObject::connect(line_, &QLabel::linkActivated, this, [this](const QString& link) {
            openLegal(this, link == QLatin1String("terms") ? LegalDocument::Terms : LegalDocument::Privacy);
        });
        column->addWidget(line_);
        restyle();
    }
    QCheckBox* box() const { return box_; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        restyle();
    }

public:
    void restyle() {
        line_->setFont(accountFont(this, 13, 400));
        const QString ink = QColor::fromRgba(inkColor(this)).name();
        const QString accent = QColor::fromRgba(AppPalette::of(this).accent()).name();
        auto link = [&](const QString& key, const QString& label) {
            return QStringLiteral("<a href=\"%1\" style=\"color:%2; font-weight:700; text-decoration:underline\">%3</a>")
                .arg(key, accent, label);
        };
        // The colours are written into the markup, so a new theme needs the whole text built
        // again; setting a palette on the label would not recolour the links.
        line_->setText(QStringLiteral("<span style=\"color:%1\">").arg(ink) + link(QStringLiteral("terms"), QStringLiteral("利用規約")) +
                       QStringLiteral("と") + link(QStringLiteral("privacy"), QStringLiteral("プライバシーポリシー")) +
                       QStringLiteral("に同意します</span>"));
    }

private:
    QCheckBox* box_;
    QLabel* line_;
};

// A fixed vertical gap.
QWidget* gap(QWidget* parent) {
    // Has no height of its own yet; layoutPage sets it for the current mode and size. Mouse events
    // pass through to what lies behind.
    auto* spacer = new QWidget(parent);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spacer;
}

// The widget that holds the column, centred at a width.
class Column : public QWidget {
public:
    explicit Column(QWidget* parent) : QWidget(parent) {
        layout_ = new QVBoxLayout(this);
        layout_->setSpacing(0);
    }
    QVBoxLayout* layout() const { return layout_; }

private:
    QVBoxLayout* layout_;
};

// The login sheet that is open now, if any. The screen pointer turns null by itself when the
// screen is destroyed, and the wait is what later callers subscribe to; showNotesLogin needs both
// before it shares a sheet.
struct OpenLogin {
    QPointer<LoginScreen> screen;
    std::optional<engine::SharedWait<std::optional<bool>>> wait;
};

OpenLogin& openLogin() {
    static OpenLogin open;
    return open;
}

}  // namespace

// Empty by default, and openDeviceLoginPage then uses the real service. Setting an empty function
// brings that default back.
static LoginScreen::DeviceLoginTransport& deviceLoginTransport() {
    static LoginScreen::DeviceLoginTransport transport;
    return transport;
}

void LoginScreen::setDeviceLoginTransportForTesting(DeviceLoginTransport transport) {
    deviceLoginTransport() = std::move(transport);
}

void setLoginProfileSetup(LoginProfileSetup setup) { profileSetup() = std::move(setup); }
bool hasLoginProfileSetup() { return bool(profileSetup()); }

// --- The steps ----------------------------------------------------------------------------------

struct LoginSteps {
    static AsyncTask<boost::json::object> request(LoginScreen* self, QString endpoint, boost::json::object body) {
        // Thrown as a FormatError so that the calling step shows it as an ordinary message; in
        // preview nothing is sent.
        if (self->options_.preview)
            throw FormatError(LoginScreen::kPreviewSend);
        // A connection of its own for every call, closed whatever the outcome.
        auto client = std::make_shared<ServiceHttpClient>();
        // A guard object, because this coroutine can end by a return, by one of the throws below
        // or by a failed wait, and its destructor runs in each of those cases.
        struct Closer {
            std::shared_ptr<ServiceHttpClient> client;
            ~Closer() { client->close(); }
        } closer{client};
        const QUrl url = ServiceAddress::endpoint(endpoint);
        const HttpHeaders headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
        const QByteArray payload = servicejson::encode(body);
        const QFuture<HttpReply> posting = client->post(url, headers, payload, LoginScreen::kRequestTimeoutMs);
        const HttpReply reply = co_await posting;
        // The body is read as JSON whatever the status; anything else is one plain sentence.
        const std::optional<boost::json::object> object = servicejson::parseObject(reply.body);
        // A reply that is not a JSON object, such as an HTML error page, fails here even with
        // status 200.
        if (!object)
            throw FormatError(LoginScreen::kGenericFailure);
        if (reply.status >= 200 && reply.status <= 299)
            co_return *object;
        // Written before the throw because the exception carries only text. For a refused login
        // with the code email_not_verified, this flag makes login offer to send the mail again
        // instead of showing the message. A refusal with another code sets it back to false.
        self->unverifiedEmail_ = servicejson::textMember(*object, "code") == QStringLiteral("email_not_verified");
        throw FormatError(servicejson::textMember(*object, "message").value_or(LoginScreen::kGenericFailure));
    }

    // True only when no study timer is left unfinished. Otherwise the user is asked to end it, and
    // a refusal, a failed load or a failed finish answers false. The failures set an error on the
    // screen; a refusal stays silent.
    static AsyncTask<bool> timerAllowsLogin(LoginScreen* self) {
        if (self->options_.preview) {
            self->setNotice(LoginScreen::kPreviewNotice);
            co_return false;
        }
        NotesStudy* study = NotesStudy::instance();
        // If the timer's state cannot be read, the login is refused: going on could change the
        // account while a timer is still open.
        try {
            const QFuture<void> loading = study->load();
            co_await loading;
        } catch (...) {
            self->setError(QStringLiteral("タイマーの保存状態を確認できません。もう一度お試しください。"));
            co_return false;
        }
        if (!study->hasUnfinishedTimer())
            co_return true;
        const QFuture<std::optional<bool>> asking =
            self->askSheet(QStringLiteral("学習タイマーを終了してください"),
                           QStringLiteral("一時停止中のタイマーも終了してからログインできます。記録は元のアカウントに保存します。"),
                           QStringLiteral("戻る"), QStringLiteral("終了して続ける"), QStringLiteral("login-timer-dialog"));
        const std::optional<bool> answer = co_await asking;
        // The answer is optional: false is the back button and empty is a sheet closed without a
        // choice. Comparing with true treats both as a no.
        if (answer != true)
            co_return false;
        try {
            const QFuture<void> finishing = study->finish();
            co_await finishing;
        } catch (...) {
            self->setError(QStringLiteral("タイマーを終了できませんでした。もう一度お試しください。"));
            co_return false;
        }
        // Asked again instead of assumed, so a timer that is still unfinished after finish keeps
        // the login from starting.
        co_return !study->hasUnfinishedTimer();
    }

    // Whether an action may start: nothing runs, and a running study timer was ended (or
    // there is none), with nothing started meanwhile.
    static AsyncTask<bool> mayStart(LoginScreen* self) {
        if (self->busy_)
            co_return false;
        // busy_ stays false while the timer question is open, so another action may have raised it
        // by the time this resumes. That is why it is tested again after the wait and not only
        // before it.
        const QFuture<bool> checking = self->timerAllowsLogin();
        const bool allowed = co_await checking;
        co_return allowed && !self->busy_;
    }

    // Sends the sign-in body with the device's keys to `endpoint` and completes the login
    // with the reply; a reply without an access token fails with `noToken`.
    static AsyncTask<void> signIn(LoginScreen* self, QString endpoint, boost::json::object body, QString noToken) {
        // The body is this coroutine's own copy, so the caller's object stays as it was. The
        // device's keys go in first and the installation id after them, so the id set here is the
        // one that counts.
        appendDevicePayload(body);
        LocalStore store;
        const QFuture<QString> identifying = store.installationId();
        const QString installation = co_await identifying;
        body["device_installation_id"] = servicejson::string(installation);
        const QFuture<boost::json::object> asking = self->request(endpoint, body);
        const boost::json::object reply = co_await asking;
        // Checked before finishLogin, so that a reply without a token fails while the current
        // account is still untouched.
        if (!hasAccessToken(reply))
            throw FormatError(noToken);
        const QFuture<void> finishing = self->finishLogin(reply);
        co_await finishing;
    }

    static AsyncTask<void> login(LoginScreen* self) {
        // Returns without a message when a field is empty, which makes pressing Enter in an empty
        // form harmless. The email is trimmed; the password is taken exactly as typed, spaces
        // included.
        if (self->busy_ || self->trimmedEmail().isEmpty() || self->password_->text().isEmpty())
            co_return;
        const QFuture<bool> starting = mayStart(self);
        const bool start = co_await starting;
        if (!start)
            co_return;
        self->busy_ = true;
        self->error_.reset();
        // Cleared for each attempt. A failure that does not come from a refused reply, such as a
        // lost connection, leaves the flag alone, and an old value would open the wrong dialog.
        self->unverifiedEmail_ = false;
        self->refresh();
        std::exception_ptr failure;
        try {
            boost::json::object body;
            body["email"] = servicejson::string(self->trimmedEmail());
            body["password"] = servicejson::string(self->password_->text());
            const QFuture<void> signingIn = signIn(self, QStringLiteral("login.php"), body,
                                                   QStringLiteral("メールアドレス・パスワードとメール認証状況を確認してください。"));
            co_await signingIn;
        } catch (...) {
            // Kept for later because C++ does not allow co_await inside a catch block, and the
            // failure path below has to wait for a sheet.
            failure = std::current_exception();
        }
        if (failure) {
            if (self->unverifiedEmail_) {
                // Must be lowered before the question is asked: emailAction returns at once while
                // busy_ is set, so the resend would silently do nothing.
                self->busy_ = false;
                self->error_.reset();
                self->refresh();
                const QFuture<std::optional<bool>> asking =
                    self->askSheet(QStringLiteral("メール確認が必要です"),
                                   QStringLiteral("登録時に届いたメール内のリンクを開いてください。"), QStringLiteral("閉じる"),
                                   QStringLiteral("再送する"), QStringLiteral("login-verify-dialog"));
                const std::optional<bool> resend = co_await asking;
                if (resend == true) {
                    const QFuture<void> resending = self->emailAction(QStringLiteral("resend-verification.php"));
                    co_await resending;
                }
                // No setBusy here: busy_ is already down, and emailAction has lowered its own by
                // the time it ends.
                co_return;
            }
            self->error_ = messageOr(failure, QStringLiteral("ログインできませんでした。通信状態を確認して再試行してください。"));
        }
        self->setBusy(false);
    }

    static AsyncTask<void> registerAccount(LoginScreen* self) {
        const QFuture<bool> starting = mayStart(self);
        const bool start = co_await starting;
        if (!start)
            co_return;
        // ASCII letters and digits only; full-width digits or kana do not meet the rule. Both
        // patterns are built once and reused.
        static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
        static const QRegularExpression digit(QStringLiteral("[0-9]"));
        const QString password = self->password_->text();
        std::optional<QString> problem;
        // The checks run in the order of the form and stop at the first problem, so one message is
        // shown at a time. "abcdefg1" passes with 8 characters; "abcdefgh" fails for want of a
        // digit.
        if (!self->validEmail())
            problem = QStringLiteral("正しいメールアドレスを入力してください。");
        else if (password.size() < 8 || password.size() > 128 || !password.contains(letter) || !password.contains(digit))
            problem = QStringLiteral("パスワードは英字と数字を含む8〜128文字にしてください。");
        else if (self->confirmation_->text() != password)
            problem = QStringLiteral("パスワードが一致しません。");
        else if (!self->agreed_)
            problem = QStringLiteral("利用規約とプライバシーポリシーへの同意が必要です。");
        if (problem) {
            self->setError(problem);
            co_return;
        }
        self->busy_ = true;
        self->error_.reset();
        self->notice_.reset();
        self->refresh();
        try {
            boost::json::object body;
            body["email"] = servicejson::string(self->trimmedEmail());
            body["password"] = servicejson::string(password);
            const QFuture<boost::json::object> asking = self->request(QStringLiteral("register.php"), body);
            const boost::json::object reply = co_await asking;
            // Only the title depends on mail_sent. The account request was accepted in either
            // case, since request throws for a status outside 200 to 299.
            const QString title = servicejson::isTrue(reply, "mail_sent") ? QStringLiteral("確認メールを送りました")
                                                                         : QStringLiteral("登録を受け付けました");
            const QString text = servicejson::memberAsText(reply, "message").value_or(QStringLiteral("登録状況をご確認ください。"));
            // An empty cancel text leaves the sheet with the OK button alone, and its answer is
            // ignored. busy_ is still set, so the form behind stays disabled until the sheet
            // closes.
            const QFuture<std::optional<bool>> telling =
                self->askSheet(title, text, QString(), QStringLiteral("OK"), QStringLiteral("login-registered-dialog"));
            co_await telling;
            self->notice_.reset();
            // Back to the login form for the new account: the email stays filled in, while both
            // passwords are emptied and hidden again. layoutPage must follow, because the mode
            // decides which rows are visible.
            self->registering_ = false;
            self->password_->clear();
            self->confirmation_->clear();
            self->hidePassword_ = self->hideConfirmation_ = true;
            self->layoutPage();
        } catch (...) {
            self->error_ = messageOr(std::current_exception(), QStringLiteral("登録できませんでした。通信状態を確認してください。"));
        }
        self->setBusy(false);
    }

    static AsyncTask<void> emailAction(LoginScreen* self, QString endpoint) {
        // Only the busy check and not mayStart: this sends an email address and takes no new
        // session, so an unfinished study timer does not matter. login also calls it to resend the
        // confirmation mail.
        if (self->busy_)
            co_return;
        if (!self->validEmail()) {
            self->setError(QStringLiteral("メールアドレスを入力してください。"));
            co_return;
        }
        self->busy_ = true;
        self->error_.reset();
        self->notice_.reset();
        self->refresh();
        try {
            boost::json::object body;
            body["email"] = servicejson::string(self->trimmedEmail());
            const QFuture<boost::json::object> asking = self->request(endpoint, body);
            const boost::json::object reply = co_await asking;
            // Success is reported as a notice, which shares the banner with errors but gives way
            // to an error if both are set.
            self->notice_ = servicejson::textMember(reply, "message").value_or(QStringLiteral("メールをご確認ください。"));
        } catch (...) {
            self->error_ = messageOr(std::current_exception(), QStringLiteral("通信できませんでした。もう一度お試しください。"));
        }
        self->setBusy(false);
    }

    static AsyncTask<void> socialLogin(LoginScreen* self, QString provider) {
        const QFuture<bool> starting = mayStart(self);
        const bool start = co_await starting;
        if (!start)
            co_return;
        self->busy_ = true;
        self->error_.reset();
        self->notice_.reset();
        self->refresh();
        try {
            // While this is set the close button, the back action and Escape work although busy_
            // is up, and leaving cancels the browser step. It covers only the wait for the
            // browser.
            self->browserWait_ = true;
            self->refresh();
            const QFuture<boost::json::object> authorizing = NotesSocialLogin::authorize(provider);
            boost::json::object body = co_await authorizing;
            // Lowered before signIn, because from here on the session is being exchanged and the
            // page must not be left halfway.
            self->browserWait_ = false;
            self->refresh();
            const QFuture<void> signingIn = signIn(self, QStringLiteral("oauth-exchange.php"), body,
                                                   QStringLiteral("ログイン情報を確認できませんでした。"));
            co_await signingIn;
        } catch (...) {
            self->error_ = messageOr(std::current_exception(),
                                     QStringLiteral("ログインを完了できませんでした。キャンセルした場合は再度お試しください。"));
        }
        // Needed for the failure path: when authorize throws, the line that lowers the flag above
        // is skipped.
        self->browserWait_ = false;
        self->setBusy(false);
    }

    static AsyncTask<void> passkeyLogin(LoginScreen* self) {
        const QFuture<bool> starting = mayStart(self);
        const bool start = co_await starting;
        if (!start)
            co_return;
        self->busy_ = true;
        self->error_.reset();
        self->refresh();
        if (!NativePasskeys::supported())
            self->error_ = QStringLiteral("この端末ではパスキーを利用できません。メールアドレスまたは他の方法でログインしてください。");
        self->setBusy(false);
    }

    static AsyncTask<void> deviceLogin(QPointer<LoginScreen> self) {
        // The screen comes as a guarded pointer and is tested again after each wait, since the
        // code page can stay open for a long time and the sheet may be gone when the coroutine
        // resumes.
        if (!self || self->busy_ || self->options_.preview)
            co_return;
        const QFuture<bool> checking = self->timerAllowsLogin();
        const bool allowed = co_await checking;
        // The timer question may have taken a while: the screen can be gone or hidden, or another
        // call may already have opened the code page. Opening a second one would replace a promise
        // that someone still waits on.
        if (!allowed || !self || !self->isVisible() || self->pendingDeviceLogin_)
            co_return;
        if (QWidget* focused = QApplication::focusWidget(); focused && self->isAncestorOf(focused))
            focused->clearFocus();
        // The promise stands for the open code page. closeDeviceLogin finishes it with an approval
        // or with nothing, and the destructor finishes it with nothing, so the wait below ends
        // even when the screen is destroyed.
        auto pending = engine::startedPromise<std::optional<boost::json::object>>();
        // Stored before the page opens, because closeDeviceLogin does nothing without it and an
        // approval would then be lost.
        self->pendingDeviceLogin_ = pending;
        self->openDeviceLoginPage();
        const QFuture<std::optional<boost::json::object>> waiting = pending->future();
        std::optional<boost::json::object> approval;
        try {
            approval = co_await waiting;
        } catch (...) {
        }
        // Empty when the page was closed without an approval. It is tested before the screen,
        // which may be in the middle of its destruction when the destructor is what ended the
        // wait.
        if (!approval || !self)
            co_return;
        // A study session may have started meanwhile.
        const QFuture<bool> again = self->timerAllowsLogin();
        const bool stillAllowed = co_await again;
        if (!stillAllowed || !self || self->busy_)
            co_return;
        self->busy_ = true;
        self->error_.reset();
        self->notice_.reset();
        self->refresh();
        try {
            // The approval itself is the body of the exchange; signIn adds the device's keys to
            // its copy.
            const QFuture<void> signingIn = signIn(self.data(), QStringLiteral("oauth-exchange.php"), *approval,
                                                   LoginScreen::kDeviceLoginFailed);
            co_await signingIn;
        } catch (...) {
            // One fixed sentence whatever went wrong, even when the exception carries a message of
            // its own.
            if (self)
                self->error_ = LoginScreen::kDeviceLoginFailed;
        }
        if (self)
            self->setBusy(false);
    }

    // Not owned by the screen: once the new session is taken, the steps run to their end
    // even when the screen goes away meanwhile.
    static AsyncTask<void> finishLogin(QPointer<LoginScreen> screen, boost::json::object reply) {
        // Taken before anything changes. It is what both ways back restore: a declined profile
        // setup and a failure after the token was taken.
        const boost::json::object snapshot = NotesAccount::snapshot();
        const QFuture<void> keeping = NotesAccount::saveSnapshot(snapshot);
        co_await keeping;
        // Raised here and lowered near the end. Failures in between are caught and rethrown only
        // after that, so an early co_return added in this stretch would leave the flag up.
        NotesAccount::setLoginFlowActive(true);
        bool notificationsWere = false;
        bool tokenTaken = false;
        std::exception_ptr failure;
        // Set when a declined setup has already restored the old account. It skips the success
        // steps without counting as a failure, so nothing is rethrown and the page stays open.
        bool undone = false;
        try {
            const QFuture<bool> preparing = NotesNotifications::instance()->prepareAccountChange();
            // Remembers whether notifications have to be turned on again, for the new account on
            // success or for the old one after a way back.
            notificationsWere = co_await preparing;
            const std::optional<QString> token = servicejson::textMember(reply, "access_token");
            if (!token || token->isEmpty())
                throw FormatError(QStringLiteral("ログイン情報を確認できませんでした。"));
            NotesAccount::takeLoginToken(*token);
            // From here on the new token is in force, and a failure has something to undo. A throw
            // before this point leaves the old account alone and restores only its notifications.
            tokenTaken = true;
            if (screen)
                screen->password_->clear();
            const QFuture<void> remembering = NotesAccount::remember(reply);
            co_await remembering;
            // Whether there is still a page to continue on. It is read again after each longer
            // wait, because the sheet can go away while the account steps run on.
            bool completed = bool(screen);
            // Runs only if no profile is known after the reply was stored. The profile is fetched
            // with the new token and put under the key "profile", so that remember takes it in the
            // same way as a reply.
            if (completed && !NotesAccount::profile()) {
                const NotesProfileApi api(*token);
                const QFuture<boost::json::object> fetching = api.fetchProfile();
                const boost::json::object profile = co_await fetching;
                boost::json::object update;
                update["profile"] = profile;
                const QFuture<void> storing = NotesAccount::remember(update);
                co_await storing;
                completed = bool(screen);
            }
            // Needs a live screen to open over, a profile that is still incomplete and an
            // installed setup function. If one of them is missing, the login goes on without this
            // step.
            if (completed && NotesAccount::needsProfileSetup() && profileSetup()) {
                screen->busy_ = false;
                screen->refresh();
                const QFuture<bool> setting = profileSetup()(screen.data(), *token);
                bool done = false;
                // A setup that fails is treated like one that was declined, so it leads to the
                // restore below and not to the general failure path.
                try {
                    done = co_await setting;
                } catch (...) {
                    done = false;
                }
                // Being told that the setup is done is not enough: the stored profile must also be
                // complete and a token must still be there. Otherwise the login is taken back.
                if (!(done && !NotesAccount::needsProfileSetup() && NotesAccount::token())) {
                    // Declined: the account that was signed in before comes back.
                    if (NotesAccount::needsProfileSetup()) {
                        const QFuture<void> leaving = NotesAccount::logout();
                        co_await leaving;
                    }
                    const QFuture<void> restoring = NotesAccount::restoreSnapshot(snapshot);
                    co_await restoring;
                    // Turned on again only if they were on before and the old state had a token;
                    // somebody who was signed out before has no account to enable them for.
                    if (notificationsWere && servicejson::textMember(snapshot, "token"))
                        startDetached(NotesNotifications::instance()->enable(*servicejson::textMember(snapshot, "token")));
                    undone = true;
                    completed = false;
                } else {
                    completed = bool(screen);
                }
            }
            if (!undone) {
                // Started without waiting, so a slow refresh does not hold the sheet open.
                startDetached(NotesStudy::instance()->refresh());
                if (notificationsWere && NotesAccount::token())
                    startDetached(NotesNotifications::instance()->enable(*NotesAccount::token()));
                // The true passed here travels through the sheet's result to showNotesLogin, which
                // answers its callers with it.
                if (completed && screen)
                    notesPopSheet(screen.data(), true);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Undoes the account change. An exception from the undo itself is swallowed, so that
            // the first failure is the one the user hears about.
            if (tokenTaken) {
                try {
                    const QFuture<void> leaving = NotesAccount::logout();
                    co_await leaving;
                    const QFuture<void> restoring = NotesAccount::restoreSnapshot(snapshot);
                    co_await restoring;
                } catch (...) {
                }
            }
            if (notificationsWere && servicejson::textMember(snapshot, "token"))
                startDetached(NotesNotifications::instance()->enable(*servicejson::textMember(snapshot, "token")));
        }
        // Lowered before the changes are raised and before a failure is rethrown, so both paths
        // leave the flag down.
        NotesAccount::setLoginFlowActive(false);
        NotesAccount::raiseChanges();
        // Passed on to signIn and from there to the step that called it, which turns it into a
        // message on the form.
        if (failure)
            std::rethrow_exception(failure);
    }
};

// --- The screen ---------------------------------------------------------------------------------

LoginScreen::LoginScreen(LoginScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(options), registering_(options.registering) {
    setObjectName(QStringLiteral("login-screen"));
    setFocusPolicy(Qt::ClickFocus);
    notificationTimer_ = new QTimer(this);
    notificationTimer_->setSingleShot(true);
    connect(notificationTimer_, &QTimer::timeout, this, &LoginScreen::closeNotification);
    // build must come first: layoutPage and the refresh at its end use the widgets that it
    // creates.
    build();
    layoutPage();
}

LoginScreen::~LoginScreen() {
    // Ends the wait in deviceLogin, which returns on the empty value without touching the screen.
    // The exchange clears the member first, so the promise cannot be finished a second time.
    if (auto pending = std::exchange(pendingDeviceLogin_, nullptr))
        engine::finishWith(pending, std::optional<boost::json::object>());
    if (browserWait_)
        NotesSocialLogin::cancel();
    // The banner is a child of the window, not of this screen, so it would stay visible after the
    // screen is gone.
    closeNotification();
}

void LoginScreen::build() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("login-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its content are left unfilled so that the background from
    // LoginScreen::paintEvent shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    content_ = new Column(scroll_);
    content_->setAutoFillBackground(false);
    scroll_->setWidget(content_);

    header_ = new CorvelleHeader(content_);
    authBlock_ = new QWidget(content_);
    authBlock_->setObjectName(QStringLiteral("login-auth-block"));

    const AppPalette palette = AppPalette::of(this);
    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("login-email"));
    email_->setPlaceholderText(QStringLiteral("メールアドレス"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    auto* emailRow = new AuthField(email_, new CorvelleMailIcon(palette.accent(), 23), nullptr, authBlock_);
    // Enter walks through the form: email to password, then to the confirmation when registering,
    // and from the last field it submits. The steps check the input themselves, so no test is
    // needed here.
    connect(email_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });

    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("login-password"));
    password_->setPlaceholderText(QStringLiteral("パスワード"));
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    passwordEye_ = makeEyeButton(false);
    auto* passwordRow =
        new AuthField(password_, new LicensedPostIcon(LicensedPostGlyph::Lock, 23, palette.accent()), passwordEye_, authBlock_);
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (registering_)
            confirmation_->setFocus();
        else
            (void)login();
    });

    confirmation_ = new QLineEdit;
    confirmation_->setObjectName(QStringLiteral("login-confirmation"));
    confirmation_->setPlaceholderText(QStringLiteral("パスワードを再入力"));
    confirmation_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    confirmationEye_ = makeEyeButton(true);
    confirmationRow_ = new AuthField(confirmation_, new LicensedPostIcon(LicensedPostGlyph::Lock, 23, palette.accent()),
                                     confirmationEye_, authBlock_);
    connect(confirmation_, &QLineEdit::returnPressed, this, [this] { (void)registerAccount(); });

    // Stores the choice only. Nothing is enabled or disabled by it; registerAccount reads agreed_
    // and reports a missing agreement as a message.
    auto* agreement = new AgreementRow([this](bool on) { agreed_ = on; }, authBlock_);
    agreementRow_ = agreement;
    agreementBox_ = agreement->box();

    submit_ = new SubmitButton(authBlock_);
    connect(submit_, &QAbstractButton::clicked, this, [this] {
        if (registering_)
            (void)registerAccount();
        else
            (void)login();
    });
    forgot_ = new LinkButton(QStringLiteral("パスワードをお忘れですか？"), 15, 600, authBlock_);
    forgot_->setObjectName(QStringLiteral("login-forgot"));
    connect(forgot_, &QAbstractButton::clicked, this, [this] { (void)emailAction(QStringLiteral("forgot-password.php")); });

    auto* divider = new OrDivider(authBlock_);
    divider->setObjectName(QStringLiteral("login-or"));
    google_ = new SeriesProviderButton(QStringLiteral("Googleでログイン"), SeriesProviderButton::brandMark(SeriesAccountMark::Google),
                                       [this] { (void)socialLogin(QStringLiteral("google")); }, authBlock_);
    google_->setObjectName(QStringLiteral("login-google"));
    apple_ = new SeriesProviderButton(QStringLiteral("Appleでログイン"), SeriesProviderButton::brandMark(SeriesAccountMark::Apple),
                                      [this] { (void)socialLogin(QStringLiteral("apple")); }, authBlock_);
    apple_->setObjectName(QStringLiteral("login-apple"));
    passkey_ = new SeriesProviderButton(QStringLiteral("パスキーでログイン"), SeriesProviderButton::passkeyMark(),
                                        [this] { (void)passkeyLogin(); }, authBlock_);
    passkey_->setObjectName(QStringLiteral("login-passkey"));
    // Device login by a code that another device approves; not in preview.
    std::function<void()> deviceAction;
    // In preview the function stays empty, so the button has no action and refresh keeps it
    // disabled.
    if (!options_.preview)
        deviceAction = [this] { (void)deviceLogin(); };
    qr_ = new SeriesProviderButton(QStringLiteral("二次元コードでログイン"), SeriesProviderButton::qrMark(),
                                   std::move(deviceAction), authBlock_);
    qr_->setObjectName(QStringLiteral("login-qr"));

    // The order of the block; gaps are set by layoutPage.
    auto* block = new QVBoxLayout(authBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    // The position in this list is also the index into the gap heights in layoutPage. Both have 11
    // entries now; an item added or moved here needs the same change there, or the gaps shift or
    // run out of range.
    const QList<QWidget*> order{emailRow, passwordRow, confirmationRow_, agreementRow_, submit_, forgot_,
                                divider,  google_,     apple_,           passkey_,      qr_};
    for (QWidget* item : order) {
        QWidget* spacer = gap(authBlock_);
        gaps_.append(spacer);
        block->addWidget(spacer);
        block->addWidget(item);
    }

    modeSwitch_ = new QWidget(content_);
    modeSwitch_->setObjectName(QStringLiteral("login-mode-row"));
    auto* row = new QHBoxLayout(modeSwitch_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* modeText = new UiText(QString(), accountFont(this, 14, 600), Qt::AlignRight | Qt::AlignVCenter, modeSwitch_);
    modeText_ = modeText;
    modeButton_ = new LinkButton(QString(), 15, 800, modeSwitch_);
    modeButton_->setObjectName(QStringLiteral("auth-mode-switch"));
    connect(modeButton_, &QAbstractButton::clicked, this, &LoginScreen::switchMode);
    row->addStretch(1);
    row->addWidget(modeText);
    row->addWidget(modeButton_);
    row->addStretch(1);

    // A child of the screen and not of the scrolled column, so it keeps its corner while the form
    // scrolls. resizeEvent places and raises it.
    closeButton_ = new CloseButton(this);
    connect(static_cast<QAbstractButton*>(closeButton_), &QAbstractButton::clicked, this, [this] { (void)closeWithoutLogin(); });

    auto* column = static_cast<Column*>(content_)->layout();
    column->addWidget(header_);
    column->addWidget(authBlock_);
    column->addWidget(modeSwitch_);
    column->addStretch(1);
}

AuthPressButton* LoginScreen::makeEyeButton(bool confirmation) {
    auto* eye = new EyeButton(nullptr);
    eye->setObjectName(confirmation ? QStringLiteral("login-confirmation-eye") : QStringLiteral("login-password-eye"));
    eye->setObscured(true);
    // A click only flips the flag; refresh then applies it to the icon and to the field's echo
    // mode, so the two cannot drift apart.
    connect(eye, &QAbstractButton::clicked, this, [this, confirmation] {
        if (confirmation)
            hideConfirmation_ = !hideConfirmation_;
        else
            hidePassword_ = !hidePassword_;
        refresh();
    });
    return eye;
}

bool LoginScreen::tabletLayout() const {
    const QSizeF size = series::SeriesMedia::of(this).size;
    // The media size can be not-a-number when it is not known; the widget's own size is used then.
    // Taking the shorter side keeps the answer the same when a device is rotated.
    if (std::isnan(size.width()) || std::isnan(size.height()))
        return std::min(width(), height()) >= kTabletShortestSide;
    return std::min(size.width(), size.height()) >= kTabletShortestSide;
}

double LoginScreen::tabletContentWidth(QSizeF available) {
    // Landscape: 1100 px available give 572, cut to 520. Portrait: 700 px give 560, while 500 px
    // give 400, raised to the minimum of 430.
    if (available.width() > available.height())
        return std::clamp(available.width() * 0.52, 430.0, 520.0);
    return std::clamp(available.width() * 0.8, 430.0, 560.0);
}

// One line of the 19 px label at a line height of 1.3, plus 24 px of padding. At scale 1 that is
// 48.7, so the minimum of 50 holds; at scale 1.5 it is 61.05, which layoutPage rounds to 61.
double LoginScreen::submitHeight(double textScale) { return std::max(50.0, 1.3 * 19 * textScale + 24); }

QSize LoginScreen::sizeHint() const { return {520, 760}; }

void LoginScreen::layoutPage() {
    // Safe to repeat: heights, visibility and margins are set from scratch each time and not added
    // to earlier values. It runs at construction, on each resize and when the mode changes.
    const bool tablet = tabletLayout();
    const bool spacious = tablet;
    const bool landscape = width() > height();
    // The gaps before each item of the block, phone / spacious.
    auto pick = [spacious](int phone, int wide) { return spacious ? wide : phone; };
    const int afterAgreement = spacious ? 26 : (registering_ ? 10 : 18);
    const int beforeSubmit = registering_ ? afterAgreement : (spacious ? 26 : 18);
    // One height per item in the order of the block. The spacers are separate widgets that stay
    // visible, so an item hidden in the current mode needs 0 here or it leaves a hole. On a phone
    // the gap above the divider is 16 for login and 10 + 16 = 26 when registering.
    const QList<int> gaps{0,
                          pick(16, 24),
                          registering_ ? pick(16, 24) : 0,
                          registering_ ? 6 : 0,
                          beforeSubmit,
                          0,
                          registering_ ? 10 + pick(16, 26) : pick(16, 26),
                          pick(18, 28),
                          pick(14, 22),
                          registering_ ? 0 : pick(14, 22),
                          registering_ ? 0 : pick(14, 22)};
    for (int i = 0; i < gaps_.size(); ++i)
        gaps_[i]->setFixedHeight(gaps[i]);
    confirmationRow_->setVisible(registering_);
    agreementRow_->setVisible(registering_);
    forgot_->setVisible(!registering_);
    passkey_->setVisible(!registering_);
    qr_->setVisible(!registering_);
    submit_->setFixedHeight(int(std::round(submitHeight(series::SeriesMedia::of(this).textScale))));
    submit_->setText(registering_ ? QStringLiteral("新規登録") : QStringLiteral("ログイン"));
    submit_->setAccessibleName(submit_->text());
    static_cast<QLabel*>(modeText_)->setText(registering_ ? QStringLiteral("すでにアカウントをお持ちの方 ")
                                                          : QStringLiteral("アカウントをお持ちでない方 "));
    static_cast<QLabel*>(modeText_)->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(inkColor(this)).name()));
    modeButton_->setText(registering_ ? QStringLiteral("ログイン") : QStringLiteral("新規登録"));
    modeButton_->updateGeometry();
    password_->setEchoMode(hidePassword_ ? QLineEdit::Password : QLineEdit::Normal);
    confirmation_->setEchoMode(hideConfirmation_ ? QLineEdit::Password : QLineEdit::Normal);

    // The column: phone at most 430 wide with 30 px margins; tablet at the content width.
    auto* column = static_cast<Column*>(content_)->layout();
    // Added to the bottom margin further down, so that the last fields can be scrolled clear of an
    // on-screen keyboard.
    const double keyboard = series::SeriesMedia::of(this).viewInsets.bottom();
    const QSizeF available(std::max(0, width() - 80), height());
    int columnWidth;
    if (tablet) {
        columnWidth = int(std::round(tabletContentWidth(available)));
        const int vertical = landscape ? 28 : 44;
        column->setContentsMargins(0, vertical, 0, vertical + int(keyboard));
        const int between = landscape ? 48 : 64;
        column->setSpacing(between);
        content_->setObjectName(landscape ? QStringLiteral("auth-tablet-landscape") : QStringLiteral("auth-tablet-portrait"));
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // A window 390 px wide gives a column of 330; from 490 px on it stays at 430.
        columnWidth = std::min(430, std::max(0, width() - 60));
        column->setContentsMargins(0, 20, 0, 14 + 20 + int(keyboard));
        column->setSpacing(0);
        content_->setObjectName(QStringLiteral("auth-phone"));
        // A phone page scrolls by touch and wheel without a bar of its own.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    for (QWidget* item : {header_, authBlock_, modeSwitch_}) {
        item->setFixedWidth(columnWidth);
        column->setAlignment(item, Qt::AlignHCenter);
    }
    // Phone: 28 px under the header and 32 px above the mode switch.
    if (!tablet) {
        header_->setContentsMargins(0, 0, 0, 0);
        authBlock_->setContentsMargins(0, 28, 0, 32);
    } else {
        authBlock_->setContentsMargins(0, 0, 0, 0);
    }
    // The gaps, visibility and margins have just changed, and the cached size hint has to be
    // dropped before the height is read.
    column->invalidate();
    // Centred vertically when the page is taller than the content.
    const int contentHeight = column->sizeHint().height();
    const int spare = std::max(0, height() - contentHeight);
    if (tablet) {
        // Half of the spare room goes on top: a page 1000 px high with 700 px of content moves
        // down by 150. The margins were reset earlier in this call, so the shift does not build up
        // from one resize to the next.
        const QMargins margins = column->contentsMargins();
        column->setContentsMargins(0, margins.top() + spare / 2, 0, margins.bottom());
    }
    series::SeriesNavigationHistory::namePage(this, registering_ ? QStringLiteral("新規登録") : QStringLiteral("ログイン"));
    refresh();
}

// Brings the controls in line with busy_, browserWait_ and the two hide flags, then shows a
// message if there is a new one. Code that writes those fields directly has to call this
// afterwards; setBusy, setError and setNotice do it themselves.
void LoginScreen::refresh() {
    const bool idle = !busy_;
    static_cast<SubmitButton*>(submit_)->setBusy(busy_);
    submit_->setEnabled(idle);
    passwordEye_->setEnabled(idle);
    confirmationEye_->setEnabled(idle);
    static_cast<EyeButton*>(passwordEye_)->setObscured(hidePassword_);
    static_cast<EyeButton*>(confirmationEye_)->setObscured(hideConfirmation_);
    password_->setEchoMode(hidePassword_ ? QLineEdit::Password : QLineEdit::Normal);
    confirmation_->setEchoMode(hideConfirmation_ ? QLineEdit::Password : QLineEdit::Normal);
    forgot_->setEnabled(idle);
    modeButton_->setEnabled(idle);
    // A provider button without an action stays disabled even when the page is idle.
    for (SeriesProviderButton* button : {google_, apple_, passkey_, qr_})
        button->setEnabled(idle && button->hasAction());
    // Stays usable during the browser step although the page is busy, since closing is how the
    // user gives that step up.
    closeButton_->setEnabled(canLeave() || browserWait_);
    presentAuthMessage();
}

void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Inside a form sheet the page takes the sheet's colour so that no edge shows between them;
    // elsewhere it uses the settings background.
    const QRgb background = NotesFormSheetScope::of(this) ? notesFormSheetColor(this).rgba() : settingsCanvas(this);
    painter.fillRect(rect(), QColor::fromRgba(background));
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened for device login: the code page comes after the first frame.
    if (options_.openDeviceLogin && !options_.preview && !deviceLoginAsked_) {
        // Remembered before the delay, so that hiding and showing the page does not open the code
        // page again.
        deviceLoginAsked_ = true;
        afterNextFrame(this, [this] {
            // The sheet may have been hidden before the next frame arrived.
            if (isVisible())
                (void)deviceLogin();
        });
    }
    // The back action leaves the page only while nothing runs.
    if (!guarded_) {
        if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
            // Set only once a route was found, so a first show outside a route is followed by
            // another try at the next show, and the guard is installed once.
            guarded_ = true;
            const QPointer<LoginScreen> self(this);
            // The route may ask after the screen has gone; it is then free to pop. The second
            // function runs when the pop was refused.
            route->setPopGuard([self] { return !self || self->canLeave() || self->browserWait_; },
                               [self] {
                                   // A refused back while the device-login page is open closes it.
                                   if (self && self->pendingDeviceLogin_ && !self->busy_)
                                       self->closeDeviceLogin();
                               });
        }
    }
}

void LoginScreen::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    const double top = series::SeriesMedia::of(this).padding.top();
    closeButton_->move(width() - closeButton_->width() - 12, int(top) + 12);
    closeButton_->raise();
    // The column width, the tablet choice and the centring depend on the size. The device-login
    // layer is in no layout, so it has to be placed by hand as well.
    layoutPage();
    placeDeviceLogin();
}

void LoginScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Back from the device-login page returns to the form.
        if (pendingDeviceLogin_) {
            if (!busy_)
                closeDeviceLogin();
        } else {
            (void)closeWithoutLogin();
        }
        // Accepted even when nothing could be closed, so that Escape does not travel on and close
        // something behind a busy page.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

// False during a request and while the code page is open. The browser step also counts as busy,
// which is why callers that want to allow leaving then add browserWait_ themselves.
bool LoginScreen::canLeave() const { return !busy_ && !pendingDeviceLogin_; }

// Returns false when the page has to stay. The empty value it pops with reaches showNotesLogin as
// an answer without a login, unlike the true that finishLogin uses.
bool LoginScreen::closeWithoutLogin() {
    if (!canLeave() && !browserWait_)
        return false;
    if (browserWait_)
        NotesSocialLogin::cancel();
    return notesPopSheet(this, QVariant());
}

void LoginScreen::setAgreed(bool agreed) {
    agreed_ = agreed;
    // Changing the box makes it emit toggled, which writes the same value into agreed_ again; the
    // comparison avoids that round when the box already matches.
    if (auto* box = qobject_cast<QCheckBox*>(agreementBox_); box && box->isChecked() != agreed)
        box->setChecked(agreed);
}

void LoginScreen::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

void LoginScreen::setError(std::optional<QString> error) {
    error_ = std::move(error);
    refresh();
}

void LoginScreen::setNotice(std::optional<QString> notice) {
    notice_ = std::move(notice);
    refresh();
}

QString LoginScreen::trimmedEmail() const { return email_->text().trimmed(); }

bool LoginScreen::validEmail() const {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString email = trimmedEmail();
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

void LoginScreen::switchMode() {
    if (busy_)
        return;
    closeNotification();
    registering_ = !registering_;
    error_.reset();
    notice_.reset();
    // The agreement and both passwords belong to one attempt and are dropped with the mode; the
    // email stays. Clearing the presented message lets the same text be shown again later.
    setAgreed(false);
    presentedMessage_.reset();
    password_->clear();
    confirmation_->clear();
    layoutPage();
}

QFuture<void> LoginScreen::login() { return LoginSteps::login(this); }
QFuture<void> LoginScreen::registerAccount() { return LoginSteps::registerAccount(this); }
QFuture<void> LoginScreen::emailAction(QString endpoint) { return LoginSteps::emailAction(this, std::move(endpoint)); }
QFuture<void> LoginScreen::socialLogin(QString provider) { return LoginSteps::socialLogin(this, std::move(provider)); }
QFuture<void> LoginScreen::deviceLogin() { return LoginSteps::deviceLogin(QPointer<LoginScreen>(this)); }

// Lays the code page, a title and a back button over the form as one layer. The caller has already
// stored pendingDeviceLogin_, which marks the page as open until closeDeviceLogin ends it.
void LoginScreen::openDeviceLoginPage() {
    auto* layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("login-device-layer"));
    deviceLayer_ = layer;
    const QPointer<LoginScreen> self(this);
    SeriesDeviceLoginPageOptions page;
    // Unauthenticated, on a connection of each call's own: the cancel that the page sends
    // when it closes must not depend on the screen, which may be going away.
    page.request = deviceLoginTransport() ? deviceLoginTransport() : DeviceLoginRequest::serviceRequest();
    page.client = QStringLiteral("notes");
    page.deviceName = tabletLayout() ? QStringLiteral("タブレット") : QStringLiteral("スマートフォン");
    page.codeOffset = notesSheetCenterCompensation(this);
    // Approval closes the layer and hands the object on to the waiting deviceLogin in one step.
    // The guarded pointer covers a reply that arrives after the screen has gone.
    page.onApproved = [self](const boost::json::object& approval) {
        if (self)
            self->closeDeviceLogin(approval);
    };
    page.background = notesFormSheetColor(this);
    deviceLoginPage_ = new SeriesDeviceLoginPage(std::move(page), layer);
    auto* title = new UiText(QStringLiteral("別の端末でログイン"), accountFont(this, 18, 600), Qt::AlignCenter, layer);
    title->setObjectName(QStringLiteral("login-device-title"));
    // The title's box is wider than its words and lies above the code page, so clicks have to pass
    // through it.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette ink = title->palette();
    ink.setColor(QPalette::WindowText, QColor::fromRgba(inkColor(this)));
    title->setPalette(ink);
    auto* slot = new QWidget(layer);
    slot->setObjectName(QStringLiteral("login-back-slot"));
    series::SeriesGlassIconButton::Options back;
    back.onPressed = [self] {
        if (self && !self->busy_)
            self->closeDeviceLogin();
    };
    back.tooltip = QStringLiteral("戻る");
    back.iconSize = 34;
    auto* button = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded"), 34),
                                                     back, slot);
    button->setObjectName(QStringLiteral("login-back"));
    // The form is hidden, not destroyed, so what was typed is still there when closeDeviceLogin
    // shows it again.
    scroll_->hide();
    closeButton_->hide();
    closeNotification();
    placeDeviceLogin();
    layer->show();
    // With the page pending, canLeave is false, and the controls have to follow.
    refresh();
}

void LoginScreen::placeDeviceLogin() {
    if (!deviceLayer_)
        return;
    deviceLayer_->setGeometry(rect());
    // The title and the back slot are recognised by the object names that openDeviceLoginPage
    // gives them; a name changed there must be changed here, or the widget is left without a
    // place.
    const QList<QWidget*> children = deviceLayer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const int top = int(series::SeriesMedia::of(this).padding.top());
    for (QWidget* child : children) {
        if (child == deviceLoginPage_.data())
            child->setGeometry(deviceLayer_->rect());
        else if (child->objectName() == QLatin1String("login-device-title"))
            child->setGeometry(66, top + 8, std::max(0, width() - 132), 64);
        else if (child->objectName() == QLatin1String("login-back-slot")) {
            QWidget* button = child->findChild<QWidget*>(QStringLiteral("login-back"));
            const QSize size = button ? button->sizeHint() : QSize(50, 50);
            child->setGeometry(8, top + 8, size.width(), size.height());
            if (button)
                button->setGeometry(QRect(QPoint(0, 0), size));
        }
        child->raise();
    }
    // The loop raises the children one after another, so the page is put back to the bottom at the
    // end; otherwise it could cover the title and the back button.
    if (deviceLoginPage_)
        deviceLoginPage_->lower();
}

void LoginScreen::closeDeviceLogin(std::optional<boost::json::object> approval) {
    if (!pendingDeviceLogin_)
        return;
    // Taken out of the member before anything else happens, so a second close during the steps
    // below returns at once.
    auto pending = std::exchange(pendingDeviceLogin_, nullptr);
    if (deviceLayer_) {
        deviceLayer_->hide();
        // Deferred because this can be called from a callback of the back button or of the code
        // page, both of which live inside the layer and are still running.
        deviceLayer_->deleteLater();
    }
    // The layer still exists until the event loop deletes it; clearing the pointers makes the rest
    // of the screen treat it as gone already.
    deviceLayer_.clear();
    deviceLoginPage_.clear();
    scroll_->show();
    closeButton_->show();
    refresh();
    // Comes last, since finishing the promise lets deviceLogin go on, and it expects the form to
    // be visible and the page to be closed. An empty approval means that the user went back.
    engine::finishWith(pending, std::move(approval));
}

QFuture<void> LoginScreen::passkeyLogin() { return LoginSteps::passkeyLogin(this); }
QFuture<bool> LoginScreen::timerAllowsLogin() { return LoginSteps::timerAllowsLogin(this); }
QFuture<boost::json::object> LoginScreen::request(QString endpoint, boost::json::object body) {
    return LoginSteps::request(this, std::move(endpoint), std::move(body));
}
QFuture<void> LoginScreen::finishLogin(boost::json::object reply) {
    return LoginSteps::finishLogin(QPointer<LoginScreen>(this), std::move(reply));
}

QFuture<std::optional<bool>> LoginScreen::askSheet(const QString& title, const QString& text, const QString& cancel,
                                                   const QString& confirm, const QString& key) {
    // The lambda copies the texts, because the arguments are references and the sheet may be built
    // after the caller's strings have gone. The confirm button answers true and the other one
    // false; callers look for exactly true. The key names the sheet and its parts.
    return showNotesFormSheetFor<bool>(this, [title, text, cancel, confirm, key] {
        auto* body = new QLabel(text);
        body->setWordWrap(true);
        body->setObjectName(key + QStringLiteral("-text"));
        QList<QWidget*> actions;
        NotesActionButton* back = nullptr;
        if (!cancel.isEmpty()) {
            back = new NotesActionButton(NotesActionButton::Kind::Text, cancel);
            back->setObjectName(key + QStringLiteral("-cancel"));
            actions.append(back);
        }
        auto* go = new NotesActionButton(NotesActionButton::Kind::Filled, confirm);
        go->setObjectName(key + QStringLiteral("-confirm"));
        actions.append(go);
        auto* dialog = new NotesSheetDialog(title, body, actions);
        dialog->setObjectName(key);
        if (back)
            QObject::connect(back, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
        QObject::connect(go, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
        return dialog;
    });
}

// --- Messages -----------------------------------------------------------------------------------

void LoginScreen::presentAuthMessage() {
    // An error hides a notice when both are set.
    const std::optional<QString> message = error_ ? error_ : notice_;
    if (!message) {
        // Forgets the last text once there is nothing to show. A step that clears the old error
        // before it starts thus lets the same failure be announced again.
        presentedMessage_.reset();
        return;
    }
    // refresh runs on many occasions, such as a resize or a press on the eye button; without this
    // test each of them would bring the banner back and restart its time.
    if (message == presentedMessage_)
        return;
    presentedMessage_ = message;
    const QString text = *message;
    // Put off until control is back in the event loop, outside the refresh that is running. With
    // the screen as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, text] {
        closeNotification();
        showNotification(text);
    });
}

void LoginScreen::closeNotification() {
    // Stopped first, or the remaining time of the old banner would close the next one too early.
    if (notificationTimer_)
        notificationTimer_->stop();
    if (notification_)
        delete notification_.data();
}

void LoginScreen::showNotification(const QString& message) {
    // The banner goes on the whole window, so it can lie above the sheet and is not clipped by it.
    // The destructor therefore has to remove it.
    QWidget* overlay = window();
    if (!overlay)
        return;
    notification_ = new TopNotification(message, [this] { closeNotification(); }, overlay);
    notificationTimer_->start(kNotificationMs);
}

TopNotification::TopNotification(const QString& message, std::function<void()> onClose, QWidget* overlay)
    : QWidget(overlay), message_(message), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("login-notification"));
    setAccessibleName(message);
    setCursor(Qt::PointingHandCursor);
    // Watches the window's size, because the banner is in no layout and must be centred again
    // after a resize.
    overlay->installEventFilter(this);
    place();
    show();
    raise();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The duration can come back as 0, in which case the animation is not started below and the
    // banner goes straight to its final place.
    animation->setDuration(series::SeriesMotion::duration(kSlideMs));
    animation->setEasingCurve(series::SeriesCurves::easeOutCubic());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        slide_ = value.toDouble();
        place();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        slide_ = 1;
        place();
    });
    if (animation->duration() == 0)
        slide_ = 1;
    else
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    place();
}

int TopNotification::cardHeight(int width) const {
    const QFont font = accountFont(this, 14, 600);
    // Subtracts what paintEvent puts beside the text: 16 of margin, the 24 px bell, gaps of 11 and
    // 6, the 20 px cross and 12 of margin, 89 in all. A card 430 px wide leaves 341. The two
    // places must agree, or the text wraps differently from the height reserved for it.
    const int textWidth = std::max(10, width - 16 - 24 - 11 - 6 - 20 - 12);
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, message_);
    // At least the height of the bell, plus 13 px above and below: a single line gives a card 50
    // px high.
    return std::max(24, bounds.height()) + 13 + 13;
}

void TopNotification::place() {
    QWidget* overlay = parentWidget();
    if (!overlay)
        return;
    const int available = overlay->width() - 32;
    // 16 px stay free on either side up to the limit: a window of 390 px gives a card of 358, one
    // of 800 gives 430.
    const int width = std::min(430, std::max(0, available));
    const int height = cardHeight(width);
    const double top = series::SeriesMedia::of(overlay).padding.top() + 10;
    // At slide 0 the card sits 1.25 times its height above the window's edge, -62.5 for a card of
    // 50, and is out of sight; at slide 1 the second term is gone and it rests at top.
    const double y = top - (1 - slide_) * (height * 1.25 + top);
    // Room for the shadow around the card.
    setGeometry((overlay->width() - width) / 2 - 12, int(std::round(y)) - 6, width + 24, height + 24);
}

bool TopNotification::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

void TopNotification::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Takes back the margins that place adds around the card: 12 on each side, 6 above and 18
    // below. These numbers have to be changed together.
    const QRectF card = QRectF(rect()).adjusted(12, 6, -12, -18);
    const AppPalette palette = AppPalette::of(this);
    // A soft shadow of black at 26 %.
    for (int i = 6; i >= 1; --i) {
        // Six layers of black, each with alpha 6 (0.26 * 255 / 10 = 6.63, cut to a whole number),
        // painted from the largest to the smallest. They overlap more towards the card, which
        // makes the shadow fade outwards; the largest reaches 7.2 px below and only 3 px above.
        QColor shade(0, 0, 0, int(0.26 * 255 / 10));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.adjusted(-i, -i / 2.0, i, i * 1.2), 12 + i, 12 + i);
    }
    painter.setBrush(QColor::fromRgba(palette.dark ? 0xFF101010 : 0xFFFFFFFF));
    painter.drawRoundedRect(card, 12, 12);
    const QRectF bell(card.left() + 16, card.top() + 13, 24, 24);
    const QRectF closeMark(card.right() - 12 - 20, card.top() + 13 + 2, 20, 20);
    {
        // The bell outline.
        QPen pen(QColor::fromRgba(palette.accent()), 1.8);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(bell.left() + 5, bell.top() + 17);
        path.lineTo(bell.left() + 5, bell.top() + 11);
        path.cubicTo(bell.left() + 5, bell.top() + 3, bell.left() + 19, bell.top() + 3, bell.left() + 19, bell.top() + 11);
        path.lineTo(bell.left() + 19, bell.top() + 17);
        path.lineTo(bell.left() + 21, bell.top() + 19);
        path.lineTo(bell.left() + 3, bell.top() + 19);
        path.closeSubpath();
        painter.drawPath(path);
        painter.drawLine(QPointF(bell.left() + 10, bell.top() + 21.5), QPointF(bell.left() + 14, bell.top() + 21.5));
    }
    painter.setPen(QColor::fromRgba(inkColor(this)));
    painter.setFont(accountFont(this, 14, 600));
    // Starts 11 px after the bell and ends 6 px before the cross, the same widths that cardHeight
    // counts with.
    const QRectF text(bell.right() + 11, card.top() + 13, closeMark.left() - 6 - bell.right() - 11, card.height() - 26);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message_);
    QPen cross(QColor::fromRgba(mutedColor(this)), 1.8);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    const QPointF c = closeMark.center();
    painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    painter.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
}

void TopNotification::mouseReleaseEvent(QMouseEvent*) {
    if (onClose_)
        onClose_();
}

// --- Opening ------------------------------------------------------------------------------------

QFuture<std::optional<bool>> showNotesLogin(QWidget* context, LoginScreenOptions screen) {
    // A caller who finds a sheet already open gets its answer, and the options passed in that call
    // are not used.
    OpenLogin& open = openLogin();
    // One login sheet at a time: a second request shares the open one's answer.
    if (open.screen && open.wait)
        return open.wait->subscribe();
    auto promise = engine::startedPromise<std::optional<bool>>();
    const QFuture<QVariant> shown = showNotesAuthenticationSheet(
        context,
        [screen] {
            // The screen is made by the sheet's builder, so this is where it is recorded for later
            // callers.
            auto* page = new LoginScreen(screen);
            openLogin().screen = page;
            return page;
        },
        screen.preview);
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        std::optional<bool> result;
        try {
            const QVariant value = engine::takeResult(done);
            // Only a valid true counts as a login. A sheet that was closed, popped with an empty
            // value or ended by an exception gives an empty answer.
            if (value.isValid() && value.toBool())
                result = true;
        } catch (...) {
        }
        // Cleared before the promise is finished, so that a caller who asks for a login again on
        // receiving the answer opens a new sheet and does not join the finished one.
        openLogin().wait.reset();
        engine::finishWith(promise, result);
    });
    open.wait.emplace(promise->future());
    return open.wait->subscribe();
}

}  // namespace notes
