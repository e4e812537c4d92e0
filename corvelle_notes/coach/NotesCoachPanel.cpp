/*
 * Builds and runs the chat panel: a conversation of message rows under a floating header, an error
 * line, and a composer, for a signed-in account or a guest. Two coroutines, refresh and send,
 * fetch or post messages, change the panel's state and call rebuild, which turns that state into
 * widgets. The flags loading_ and sending_ keep a refresh from starting beside another request,
 * and after a wait the results are applied only if sameAccount still holds. Signed-in messages
 * pass through merge, while a guest's list is copied whole from GuestCoach. Closing the panel ends
 * its polling and its HTTP client.
 */
#include "coach/NotesCoachPanel.h"

#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "coach/AiSharingDialog.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachActions.h"
#include "coach/CoachAnswerText.h"
#include "coach/CoachIcons.h"
#include "coach/CoachReactions.h"
#include "coach/CoachRemotePhoto.h"
#include "coach/DmComposer.h"
#include "coach/GuestCoach.h"
#include "coach/CoachPhotos.h"
#include "coach/NotesStudy.h"
#include "coach/StudyCoachClient.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesIcon.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "design/NotesColors.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "engine/AsyncTask.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include <algorithm>

namespace notes {

namespace {

// The role is a pointer to a member of the colour scheme, so a caller names a role once and the
// colour is looked up in the current theme at each call. The result reflects the theme at that
// moment and does not follow later changes by itself.
QColor schemeColor(const QWidget* widget, QRgb series::ColorScheme::*role) {
    return QColor::fromRgba(series::Theme::of(widget).colorScheme.*role);
}

// A label whose colour follows the theme (a role of the scheme, or a fixed colour).
class ThemedLabel : public QLabel {
public:
    ThemedLabel(const QString& text, double size, QRgb series::ColorScheme::*role, QWidget* parent,
                int weight = QFont::Normal)
        : QLabel(text, parent), role_(role) {
        QFont f = font();
        f.setPixelSize(int(size));
        f.setWeight(QFont::Weight(weight));
        setFont(f);
        setWordWrap(true);
    }
    void setFixedColor(std::optional<QColor> color) {
        fixed_ = color;
        update();
    }

protected:
    // The palette is brought up to date at paint time, so a theme change needs no separate signal.
    // The comparison matters: setPalette schedules another paint, and setting it each time would
    // make the label repaint without end.
    void paintEvent(QPaintEvent* event) override {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, fixed_.value_or(schemeColor(this, role_)));
        if (p != palette())
            setPalette(p);
        QLabel::paintEvent(event);
    }

private:
    QRgb series::ColorScheme::*role_;
    std::optional<QColor> fixed_;
};

// One message's bubble.
class Bubble : public QWidget {
    // The row asks the bubble's layout for its height at the row's width, which may pass
    // the bubble's largest width: the text is measured at the width it really gets.
    class Column : public QVBoxLayout {
    public:
        using QVBoxLayout::QVBoxLayout;
        // Example: a row 600 wide whose bubble may be 492 wide asks for the height at 600.
        // Measured at 600 the text would wrap into fewer lines than it gets at 492, and its last
        // lines would be cut off.
        int heightForWidth(int width) const override {
            return QVBoxLayout::heightForWidth(std::min(width, parentWidget()->maximumWidth()));
        }
    };

public:
    enum class Kind { user, assistant, accent };
    static constexpr int kHoldMs = 500;
    static constexpr int kHoldSlop = 8;

    Bubble(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
        auto* column = new Column(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(6);
        hold_.setSingleShot(true);
        hold_.setInterval(kHoldMs);
        QObject::connect(&hold_, &QTimer::timeout, this, [this] {
            if (onHold_)
                onHold_();
        });
    }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }


    // A long press anywhere on the bubble, or a right click, calls `action`. Call once the
    // bubble's contents are in place: their presses are watched too.
    void setOnHold(std::function<void()> action) {
        // Children that handle a mouse press themselves, such as selectable text, would keep it
        // from the bubble, hence the event filter on each. A child added after this call is not
        // watched.
        onHold_ = std::move(action);
        for (QWidget* child : findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        watchPress(event);
        return QWidget::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        watchPress(event);
        return QWidget::event(event);
    }

    // Runs for the bubble's own events and, through the filter, for those of its children. It only
    // observes: the filter passes the events on, so buttons and text selection inside the bubble
    // still work. A left press starts the 500 ms timer; a release or a move of more than 8 px
    // stops it before it fires.
    void watchPress(QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Global coordinates are kept because the press and the later moves may be
                // reported by different widgets, whose local positions could not be compared.
                pressAt_ = mouse->globalPosition();
                hold_.start();
            }
            break;
        }
        case QEvent::MouseMove:
            if (hold_.isActive() &&
                QLineF(pressAt_, static_cast<QMouseEvent*>(event)->globalPosition()).length() > kHoldSlop)
                hold_.stop();
            break;
        case QEvent::MouseButtonRelease:
            hold_.stop();
            break;
        case QEvent::ContextMenu:
            // Stops a hold still being timed, so that one gesture does not call the action a
            // second time when the timer runs out.
            hold_.stop();
            if (onHold_) {
                event->accept();
                onHold_();
            }
            break;
        default:
            break;
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
        // The half-pixel inset puts the 1-px outline on pixel centres, which keeps it sharp and
        // inside the widget. The corners below are quadratic curves whose control point is the
        // corner of this box.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool mine = kind_ != Kind::assistant;
        // Top corners 17; the bottom corner on the speaker's side 5.
        const double bl = mine ? 17 : 5;
        const double br = mine ? 5 : 17;
        QPainterPath path;
        path.moveTo(box.left() + 17, box.top());
        path.lineTo(box.right() - 17, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + 17));
        path.lineTo(box.right(), box.bottom() - br);
        path.quadTo(box.bottomRight(), QPointF(box.right() - br, box.bottom()));
        path.lineTo(box.left() + bl, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bl));
        path.lineTo(box.left(), box.top() + 17);
        path.quadTo(box.topLeft(), QPointF(box.left() + 17, box.top()));
        if (kind_ == Kind::assistant) {
            painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
            painter.setBrush(QColor::fromRgba(scheme.surface));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kind_ == Kind::user ? QColor::fromRgba(scheme.primary)
                                                 : QColor::fromRgba(NotesColors::accent(this)));
        }
        painter.drawPath(path);
    }

private:
    Kind kind_;
    QTimer hold_;
    QPointF pressAt_;
    std::function<void()> onHold_;
};

// The quote of the message replied to: 12 px, three lines at most, behind a 3-px rule.
class ReplyQuote : public QWidget {
public:
    ReplyQuote(const QString& text, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 0, 0);
        auto* label = new QLabel(this);
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        label->setWordWrap(true);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
        // Three lines with an ellipsis.
        const QFontMetrics metrics(f);
        // The cut counts line breaks and characters, not wrapped lines, and both limits can apply.
        // Four lines of 80 characters first become three lines with an ellipsis, 243 characters,
        // and then 180 characters with an ellipsis.
        QString shown = text;
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > 3)
            shown = lines.mid(0, 3).join(QLatin1Char('\n')) + QStringLiteral("…");
        if (shown.size() > 180)
            shown = shown.left(180) + QStringLiteral("…");
        label->setText(shown);
        label->setObjectName(QStringLiteral("coach-reply-quote"));
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor rule = color_;
        rule.setAlphaF(0.6);
        painter.fillRect(QRectF(0, 0, 3, height()), rule);
    }

private:
    QColor color_;
};

// A reaction chip under a bubble.
class ReactionChip : public QWidget {
public:
    ReactionChip(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
        setFixedSize(34, 26);
        setObjectName(QStringLiteral("coach-reaction-") + name);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(schemeColor(this, &series::ColorScheme::outlineVariant), 1));
        painter.setBrush(schemeColor(this, &series::ColorScheme::surface));
        // The radius of 13 is half the height of 26, which makes the chip a pill. The 18-px
        // reaction is centred in it: (34 - 18) / 2 = 8 from the left and (26 - 18) / 2 = 4 from
        // the top.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        paintCoachReaction(painter, QRectF(8, 4, 18, 18), name_);
    }

private:
    QString name_;
};

QString textOf(const boost::json::object& message, std::string_view key) {
    return servicejson::textMember(message, key).value_or(QString());
}

// The identity of a message as text, used as the key in merge and in the row names. A string id is
// taken as it is and any other value is serialized, so the number 42 and the string "42" give the
// same key. A missing or null id gives an empty text.
QString idText(const boost::json::object& message) {
    const boost::json::value* id = servicejson::find(message, "id");
    if (!id || id->is_null())
        return QString();
    if (id->is_string())
        return servicejson::text(id->as_string());
    return QString::fromStdString(boost::json::serialize(*id));
}

// The id as a number, for ordering messages in merge. The string "42" gives 42; a missing id, a
// text that is not a whole number, or another JSON type gives 0.
qint64 numericId(const boost::json::object& message) {
    const boost::json::value* id = servicejson::find(message, "id");
    if (!id)
        return 0;
    if (id->is_int64())
        return id->as_int64();
    if (id->is_uint64())
        return qint64(id->as_uint64());
    if (id->is_string()) {
        bool ok = false;
        const qint64 value = servicejson::text(id->as_string()).toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

// Matches the marker that opens the text of a question sent with a photo, together with the blanks
// after it. The pattern is anchored at the start, so the same words later in a question are left
// alone. makeRow uses it both to recognise such a message and to strip the marker.
const QRegularExpression& photoMarker() {
    static const QRegularExpression pattern(QStringLiteral("^(__corvelle_ai_image__|📷\\s*画像付き)\\s*"));
    return pattern;
}

// A small polyline glyph.
NotesActionButton::IconPainter polylineIcon() {
    return NotesActionButton::paintedIcon([](QPainter& painter, const QColor& color) {
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF points[] = {{2, 15}, {7, 8}, {11, 12}, {16, 3}};
        painter.drawPolyline(points, 4);
    });
}

}  // namespace

const QStringList& NotesCoachPanel::suggestions() {
    static const QStringList list{QStringLiteral("今日の学習を整理したい"), QStringLiteral("問題の考え方を教えて"),
                                  QStringLiteral("確認問題を作って")};
    return list;
}

// The two coroutines work directly on the panel's private state. Both set a busy flag, wait, check
// the account again, store the result and rebuild once the flag is cleared.
struct NotesCoachPanelFlow {
    // Loads the conversation, or with `older` the page before the oldest message shown. A call
    // made while another load or a send is running ends at once and is not queued. Guests have no
    // older pages here: for them both forms read the local file again.
    static AsyncTask<void> refresh(NotesCoachPanel* panel, bool older) {
        if (panel->loading_ || panel->sending_)
            co_return;
        panel->loading_ = true;
        panel->rebuild();
        try {
            if (panel->guest()) {
                GuestCoach& guest = panel->guestCoach();
                // The file's error is held back instead of leaving the block, because a guest must
                // still get a usable conversation: the messages and an empty status are set first,
                // and the error is shown beside them.
                std::optional<QString> fileError;
                try {
                    const QFuture<void> loading = guest.load();
                    co_await loading;
                } catch (const FormatError& error) {
                    // An unreadable guest file: a new conversation with one error line.
                    fileError = error.message();
                } catch (...) {
                    fileError = GuestCoach::kUnreadableFile;
                }
                if (panel->sameAccount()) {
                    panel->messages_ = guest.messages();
                    // An empty object, not an absent one: send refuses to run while status_ has no
                    // value, and a guest has no service status to wait for.
                    panel->status_ = boost::json::object();
                    panel->setError(fileError);
                }
            } else {
                boost::json::object body;
                if (older) {
                    body["action"] = "history";
                    // merge keeps messages_ oldest first, so the first element marks where the
                    // older page has to end. With no messages the id is sent as an empty text.
                    body["before_id"] = servicejson::string(panel->messages_.isEmpty() ? QString()
                                                                                       : idText(panel->messages_.first()));
                    body["limit"] = NotesCoachPanel::kHistoryLimit;
                } else {
                    body["action"] = "status";
                }
                const QFuture<boost::json::object> posting = panel->session_->post(QStringLiteral("ai-coach.php"), body);
                const boost::json::object reply = co_await posting;
                if (panel->sameAccount()) {
                    // A history page leaves the kept status in place, since makeRow reads the
                    // study day from it for the action cards.
                    if (!older)
                        panel->status_ = reply;
                    QList<boost::json::value> incoming;
                    if (const boost::json::value* list = servicejson::find(reply, "messages"); list && list->is_array())
                        incoming = QList<boost::json::value>(list->as_array().begin(), list->as_array().end());
                    panel->merge(incoming);
                    panel->historyHasMore_ = servicejson::isTrue(reply, "history_has_more");
                    panel->setError(std::nullopt);
                }
            }
        } catch (const FormatError& error) {
            if (panel->sameAccount())
                panel->setError(error.message());
        } catch (...) {
            if (panel->sameAccount())
                panel->setError(NotesCoachPanel::kLoadFailed);
        }
        // Tested with shown_ and not with sameAccount: after an account switch the result is
        // dropped, but an open panel must still leave its loading state. The flag is cleared
        // before rebuild, which reads it.
        if (panel->shown_) {
            panel->loading_ = false;
            panel->rebuild();
        }
    }

    // Sends what the composer holds. The order is: checks that end silently, the figure branch,
    // the sharing question, then the request to the guest endpoint or the account's service. The
    // text, reply and photos are cleared only after a success, so a failed send can be repeated.
    // Without status_, which the first successful refresh sets, nothing is sent.
    static AsyncTask<void> send(NotesCoachPanel* panel, bool drawing) {
        if (panel->confirmingConsent_ || panel->sending_ || !panel->status_ || !panel->sameAccount())
            co_return;
        if (panel->preparingPhotos_)
            co_return;
        const QString question = panel->composer_->text().trimmed();
        const qsizetype photoCount = panel->draft_.photos().size();
        if (question.isEmpty() && photoCount == 0)
            co_return;
        // GuestCoach::send takes a text and nothing else, so a guest's draft with photos does not
        // go further.
        if (photoCount > 0 && panel->guest())
            co_return;
        // A question counts as a figure request when the draw button asked for it or when the
        // installed step recognises its wording. An empty question never does, so photos sent
        // without text go on as an ordinary chat message.
        const bool figure = !panel->guest() && !question.isEmpty() &&
                            (drawing || (panel->steps_.isFigureRequest && panel->steps_.isFigureRequest(question)));
        if (figure && photoCount > 0) {
            panel->setError(NotesCoachPanel::kFigureWithPhotos);
            panel->rebuild();
            co_return;
        }
        if (figure) {
            if (!panel->steps_.onDrawFigure) {
                panel->setError(NotesCoachPanel::kOpenANote);
                panel->rebuild();
                co_return;
            }
            panel->sending_ = true;
            panel->rebuild();
            bool added = false;
            try {
                const QFuture<bool> drawingFigure = panel->steps_.onDrawFigure(question);
                added = co_await drawingFigure;
            } catch (const FormatError& error) {
                if (panel->sameAccount())
                    panel->setError(error.message());
            } catch (...) {
            }
            // The text goes only when the step reports the figure as added. When it returns false
            // or throws, the words stay in the composer for another try.
            if (added && panel->sameAccount())
                panel->composer_->setText(QString());
            if (panel->shown_) {
                panel->sending_ = false;
                panel->rebuild();
            }
            // The reload must come after sending_ is cleared above, because refresh returns at
            // once while that flag is set.
            if (panel->sameAccount()) {
                const QFuture<void> reloading = panel->refresh();
                co_await reloading;
            }
            co_return;
        }

        // Holds off a second send while the question is on screen; sending_ is not yet set at that
        // point, so without this flag another press would open a second question. It is cleared on
        // each way out of the wait, including an exception.
        panel->confirmingConsent_ = true;
        bool agreed = false;
        try {
            const QFuture<bool> asking = confirmAiSharing(
                panel->sharingSteps_ ? *panel->sharingSteps_ : aiSharingStepsFor(panel), int(photoCount), !panel->guest());
            agreed = co_await asking;
        } catch (...) {
            // A question that fails counts as a refusal: nothing is sent without a clear yes.
            agreed = false;
        }
        panel->confirmingConsent_ = false;
        // The account is checked again because the question can stay open while the user signs out
        // or switches; the words typed under one account must not go out under another. The draft
        // stays as it was.
        if (!agreed || !panel->sameAccount())
            co_return;
        panel->sending_ = true;
        // The old error goes as the new attempt begins, so that an error present at the end speaks
        // of this attempt and decides whether the view scrolls.
        panel->errorText_.reset();
        panel->rebuild();
        try {
            if (panel->guest()) {
                GuestCoach& guest = panel->guestCoach();
                // GuestCoach reports an answer that could not be stored as a failure starting with
                // kNotSaved, while the exchange is already in its list. This block takes over that
                // list and empties the composer, then rethrows so that the outer handler shows the
                // sentence. For other failures the question stays in the composer.
                try {
                    const QFuture<void> asking = guest.send(question);
                    co_await asking;
                } catch (const FormatError& error) {
                    // An answer that came but could not be stored is still shown.
                    if (error.message().startsWith(GuestCoach::kNotSaved) && panel->sameAccount()) {
                        panel->messages_ = guest.messages();
                        panel->composer_->setText(QString());
                    }
                    throw;
                }
                if (panel->sameAccount()) {
                    panel->messages_ = guest.messages();
                    panel->composer_->setText(QString());
                }
            } else {
                boost::json::object body;
                body["action"] = "chat";
                body["message"] = servicejson::string(question);
                // The id is copied as the JSON value the service gave, so a number stays a number
                // and a string stays a string.
                if (panel->replyTo_) {
                    if (const boost::json::value* id = servicejson::find(*panel->replyTo_, "id"))
                        body["reply_to_id"] = *id;
                }
                if (photoCount > 0) {
                    boost::json::array images;
                    for (const CoachPhoto& photo : panel->draft_.photos())
                        images.emplace_back(photo.toRequest());
                    body["images"] = std::move(images);
                }
                const QFuture<boost::json::object> posting = panel->session_->post(QStringLiteral("ai-coach.php"), body);
                const boost::json::object reply = co_await posting;
                if (panel->sameAccount()) {
                    panel->status_ = reply;
                    QList<boost::json::value> incoming;
                    // The reply carries the stored question and the answer as two separate
                    // members. Either may be absent, and merge puts them in their place by time
                    // and id, so the order of this loop does not decide the order on screen.
                    for (const char* key : {"user_message", "message"}) {
                        if (const boost::json::value* message = servicejson::find(reply, key))
                            incoming.append(*message);
                    }
                    panel->merge(incoming);
                    panel->composer_->setText(QString());
                    panel->replyTo_.reset();
                    panel->draft_.clear();
                    panel->thumbnails_.clear();
                }
            }
        } catch (const FormatError& error) {
            if (panel->sameAccount())
                panel->setError(error.message());
        } catch (...) {
            if (panel->sameAccount())
                panel->setError(NotesCoachPanel::kSendFailed);
        }
        // As in refresh, an open panel leaves its busy state even if the account has changed. The
        // view moves to the newest message only without an error; after a failure there is no new
        // answer to show.
        if (panel->shown_) {
            panel->sending_ = false;
            panel->rebuild();
            if (!panel->errorText_)
                panel->scrollToNewest();
        }
    }
};

// The account is read once and kept as owner_: the panel belongs to it for its whole life, and
// sameAccount compares against it. The HTTP client is made before the session that uses it, which
// relies on http_ being declared before session_.
NotesCoachPanel::NotesCoachPanel(NotesCoachPanelSteps steps, QWidget* parent)
    : QWidget(parent),
      steps_(std::move(steps)),
      owner_(NotesAccount::publicId()),
      http_(new ServiceHttpClient(this)),
      session_(std::make_unique<CorvelleSession>(http_)) {
    setObjectName(QStringLiteral("notes-coach-panel"));
    coachActions_ = new CoachActions(owner_, session_.get(), NotesStudy::instance(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("coach-conversation"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget();
    list_->setAutoFillBackground(false);
    listColumn_ = new QVBoxLayout(list_);
    // The header lies over the scroll area, so the top margin is as high as the header; otherwise
    // the first message would start beneath it. The stretch added below pushes a short
    // conversation down towards the composer.
    listColumn_->setContentsMargins(16, kHeaderHeight, 16, 12);
    listColumn_->setSpacing(10);
    listColumn_->addStretch(1);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    // This line, the welcome view, the older button and the thinking line are created once and
    // kept. rebuild decides which of them are visible and where they stand in the column.
    loadingLine_ = new ThemedLabel(kLoading, 14, &series::ColorScheme::onSurfaceVariant, list_);
    loadingLine_->setObjectName(QStringLiteral("coach-loading"));
    loadingLine_->setAlignment(Qt::AlignCenter);
    loadingLine_->setAccessibleDescription(QStringLiteral("live"));

    welcome_ = new QWidget(list_);
    welcome_->setObjectName(QStringLiteral("coach-welcome"));
    {
        auto* welcome = new QVBoxLayout(welcome_);
        welcome->setContentsMargins(0, 24, 0, 24);
        welcome->setSpacing(8);
        welcome->addWidget(new AnimatedSagebloomIcon(40, std::nullopt, welcome_), 0, Qt::AlignHCenter);
        auto* title = new ThemedLabel(QStringLiteral("何から始めよう？"), 20, &series::ColorScheme::onSurface, welcome_, 700);
        title->setAlignment(Qt::AlignCenter);
        welcome->addWidget(title);
        auto* line = new ThemedLabel(QStringLiteral("気になることを、気軽に聞いてください。"), 14,
                                     &series::ColorScheme::onSurfaceVariant, welcome_);
        line->setAlignment(Qt::AlignCenter);
        welcome->addWidget(line);
        welcome->addSpacing(8);
        for (const QString& text : suggestions()) {
            auto* button = new NotesActionButton(NotesActionButton::Kind::Outlined, text, welcome_);
            button->setObjectName(QStringLiteral("coach-suggestion"));
            connect(button, &QAbstractButton::clicked, this, [this, text] { suggest(text); });
            welcome->addWidget(button, 0, Qt::AlignHCenter);
        }
    }

    auto* older = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("以前の会話"), list_);
    older->setObjectName(QStringLiteral("coach-older"));
    connect(older, &QAbstractButton::clicked, this, [this] { (void)refresh(true); });
    olderButton_ = older;

    thinkingLine_ = new ThemedLabel(kThinking, 13, &series::ColorScheme::onSurfaceVariant, list_);
    thinkingLine_->setObjectName(QStringLiteral("coach-thinking"));

    error_ = new ThemedLabel(QString(), 12, &series::ColorScheme::error, this);
    error_->setObjectName(QStringLiteral("coach-error"));
    error_->setContentsMargins(16, 4, 16, 0);
    static_cast<ThemedLabel*>(error_)->setFixedColor(QColor(0xD3, 0x2F, 0x2F));
    column->addWidget(error_);

    // A guest gets no draw button, in keeping with send, which treats no guest question as a
    // figure request. updateComposer therefore tests drawButton_ before using it.
    if (!guest()) {
        auto* draw = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("入力した内容で図を描く"), this);
        draw->setObjectName(QStringLiteral("coach-draw"));
        draw->setLeadingIcon(polylineIcon());
        connect(draw, &QAbstractButton::clicked, this, [this] { (void)send(true); });
        drawButton_ = draw;
        column->addWidget(draw, 0, Qt::AlignLeft);
    }

    DmComposer::Options options;
    options.onSend = [this] { (void)send(); };
    options.onPhoto = [this] { (void)pickPhoto(false); };
    options.onCamera = [this] { (void)pickPhoto(true); };
    options.hintText = QStringLiteral("Sagebloomに聞く…");
    options.maxLength = guest() ? kMaxLengthGuest : kMaxLengthSignedIn;
    composer_ = new DmComposer(options, this);
    connect(composer_->textBox(), &QPlainTextEdit::textChanged, this, [this] { updateComposer(); });
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("coach-photo-strip"));
    new QVBoxLayout(strip_);
    strip_->layout()->setContentsMargins(16, 6, 16, 2);
    strip_->hide();
    column->addWidget(strip_);
    column->addWidget(composer_);

    // The header strip lies over the top of the conversation.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("coach-header"));
    {
        series::SeriesGlassIconButtonOptions close;
        close.tooltip = QStringLiteral("Sagebloomを閉じる");
        // Three ways to close, tried in order: the host's own action, then the form sheet around
        // the panel, then the nearest navigator. The host comes first because a floating card is
        // neither a sheet nor a route.
        close.onPressed = [this] {
            if (steps_.onClose) {
                steps_.onClose();
                return;
            }
            if (!notesPopSheet(this)) {
                if (series::SeriesNavigator* navigator = series::SeriesNavigator::of(this))
                    navigator->maybePop();
            }
        };
        auto* button = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")), close, header_);
        button->setObjectName(QStringLiteral("coach-close"));
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(16, 12, 12, 8);
        row->addStretch(1);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    header_->raise();
    if (steps_.onMove) {
        // The header strip moves the card that hosts the panel.
        auto* drag = new series::DragRecognizer(series::DragRecognizer::Axis::Free);
        // The card keeps under the pointer from the press on.
        drag->startAt(series::DragRecognizer::StartAt::Down);
        // The position is given in global coordinates because the header moves along with the card
        // during the drag, so a local position would refer to a moving origin.
        connect(drag, &series::DragRecognizer::dragUpdate, this, [this](const series::DragDetails& details) {
            if (steps_.onMove)
                steps_.onMove(QPointF(header_->mapToGlobal(details.position.toPoint())), details.delta);
        });
        series::PointerArea::attach(header_)->addRecognizer(drag);
    }

    connect(StudyCoachClient::historyRevision(), &StudyCoachHistoryRevision::changed, this,
            [this] { studyHistoryChanged(); });
    // Only the account's conversation is polled; a guest's lives in a local file and has no
    // service copy to watch.
    if (!guest()) {
        poll_ = new QTimer(this);
        poll_->setInterval(kPollMs);
        connect(poll_, &QTimer::timeout, this, &NotesCoachPanel::pollTick);
        poll_->start();
    }
    rebuild();
    // The first load waits for the event loop, which lets the code that made the panel call
    // setGuestStore or setAiSharingSteps before the guest file is first read.
    QTimer::singleShot(0, this, [this] { (void)refresh(); });
}

NotesCoachPanel::~NotesCoachPanel() { close(); }

// The test made after each wait before a result is applied: the panel is still open and the
// signed-in account is the one it was made for. It fails for good after close, and also during a
// sign-out or switch, so one user's reply never lands in another's conversation.
bool NotesCoachPanel::sameAccount() const { return shown_ && NotesAccount::publicId() == owner_; }

void NotesCoachPanel::setAiSharingSteps(AiSharingSteps steps) { sharingSteps_ = std::move(steps); }

// An existing GuestCoach keeps the store it was made with, so it is dropped and guestCoach makes a
// new one at the next use. The messages on screen stay until the next refresh.
void NotesCoachPanel::setGuestStore(std::shared_ptr<LocalStore> store) {
    guestStore_ = std::move(store);
    if (guest_) {
        delete guest_;
        guest_ = nullptr;
    }
}

GuestCoach& NotesCoachPanel::guestCoach() {
    if (!guest_)
        guest_ = new GuestCoach(http_, guestStore_, this);
    return *guest_;
}

// Can be called more than once, as the destructor calls it too; later calls return at the first
// test. shown_ is cleared before anything else, so work that wakes up because the sheet is
// finished or the client is closed already finds the panel closed and leaves its state alone.
void NotesCoachPanel::close() {
    if (!shown_)
        return;
    shown_ = false;
    if (sheet_)
        sheet_->finish(std::nullopt);
    if (poll_)
        poll_->stop();
    disconnect(StudyCoachClient::historyRevision(), nullptr, this, nullptr);
    http_->close();
}

QFuture<void> NotesCoachPanel::refresh(bool older) { return NotesCoachPanelFlow::refresh(this, older); }

QFuture<void> NotesCoachPanel::send(bool drawing) { return NotesCoachPanelFlow::send(this, drawing); }

void NotesCoachPanel::pollTick() {
    // After a logout or a switch the panel no longer asks the service.
    if (!sameAccount() || sending_ || loading_)
        return;
    (void)refresh();
}

// A change that arrives during a load or a send is not remembered; for an account the next poll
// fetches the conversation again.
void NotesCoachPanel::studyHistoryChanged() {
    if (!sending_ && !loading_)
        (void)refresh();
}

// Joins incoming messages to the list by id. A known id keeps its entry but takes the newer
// content, which is how a changed reaction arrives: 1, 2, 3 joined with a new 3 and 4 gives 1, 2,
// the new 3, 4. Overlapping pages and repeated polls therefore add no duplicates. Values that are
// not objects are skipped.
void NotesCoachPanel::merge(const QList<boost::json::value>& incoming) {
    QStringList order;
    QHash<QString, boost::json::object> byId;
    auto put = [&](const boost::json::object& message) {
        const QString id = idText(message);
        if (!byId.contains(id))
            order.append(id);
        byId.insert(id, message);
    };
    for (const boost::json::object& message : std::as_const(messages_))
        put(message);
    for (const boost::json::value& value : incoming) {
        if (value.is_object())
            put(value.as_object());
    }
    QList<boost::json::object> merged;
    for (const QString& id : std::as_const(order))
        merged.append(byId.value(id));
    // Times are compared as text, which follows the clock as long as they share one sortable
    // format; a message without a time sorts first. Equal times fall back to the numeric id, so 9
    // comes before 10, which a comparison as text would reverse.
    std::stable_sort(merged.begin(), merged.end(), [](const boost::json::object& a, const boost::json::object& b) {
        const QString at = servicejson::textMember(a, "created_at").value_or(QString());
        const QString bt = servicejson::textMember(b, "created_at").value_or(QString());
        if (at != bt)
            return at < bt;
        return numericId(a) < numericId(b);
    });
    messages_ = std::move(merged);
}

// Only stores the text. The error line changes at the next rebuild, so a caller has to see that
// one follows.
void NotesCoachPanel::setError(std::optional<QString> text) { errorText_ = std::move(text); }

void NotesCoachPanel::setReplyTo(std::optional<boost::json::object> message) {
    replyTo_ = std::move(message);
    updateComposer();
}

// Fills the composer and gives it the focus but does not send, so the user can still edit the
// suggestion.
void NotesCoachPanel::suggest(const QString& text) {
    composer_->setText(text);
    composer_->textBox()->setFocus();
}

// Uses isHidden and not isVisible: the former tells whether the line itself was hidden, and stays
// meaningful while the panel or its window is not on screen.
QStringList NotesCoachPanel::statusLines() const {
    QStringList lines;
    if (!loadingLine_->isHidden())
        lines << loadingLine_->text();
    if (!thinkingLine_->isHidden())
        lines << thinkingLine_->text();
    return lines;
}

bool NotesCoachPanel::welcomeShown() const { return !welcome_->isHidden(); }

QWidget* NotesCoachPanel::row(const QString& key) const {
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        if (it.value()->objectName() == key && !it.value()->isHidden())
            return it.value();
    }
    return nullptr;
}

// rows_ is a hash without an order of its own, so the order on screen is kept apart in rowOrder_.
// The names returned are the rows' object names, which row accepts, and not the hash keys.
QStringList NotesCoachPanel::rowKeys() const {
    QStringList keys;
    for (const QString& key : rowOrder_)
        keys << rows_.value(key)->objectName();
    return keys;
}

// The whole encoded message is the key, not its id. Any change, such as a new reaction, gives
// another key, so rebuild makes a fresh row for it and keeps the rows of unchanged messages.
QString NotesCoachPanel::rowKey(const boost::json::object& message) const {
    return QString::fromUtf8(servicejson::encode(message));
}

// Builds one row from top to bottom: the photo, the bubble, and for an answer its action cards and
// report button, then the reactions. The row is not updated afterwards; a changed message gets a
// new one through its new key. The callbacks hold copies of the message, since merge and refresh
// replace messages_.
QWidget* NotesCoachPanel::makeRow(const boost::json::object& message) {
    ++rowsBuilt_;
    const QString role = textOf(message, "role");
    const bool user = role == QLatin1String("user");
    QString content = textOf(message, "content");
    auto* row = new QWidget(list_);
    const QString id = idText(message);
    row->setObjectName(QStringLiteral("coach-message-") + (id.isEmpty() ? rowKey(message) : id));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const bool photo = user && photoMarker().match(content).hasMatch();
    if (photo) {
        content.remove(photoMarker());
        // The photo comes first; the question's text, if any, follows in its bubble.
        QPointer<NotesCoachPanel> owner(this);
        // The loader can be called later for another try, so it holds the panel through a QPointer
        // and yields empty bytes once the panel is gone. The first load goes through the cache of
        // sentPhoto; the retry passes true to fetch again.
        auto* sent = new CoachRemotePhoto(sentPhoto(id), [owner, id] {
            return owner ? owner->sentPhoto(id, true) : engine::readyFuture(QByteArray());
        }, row);
        sent->setObjectName(QStringLiteral("coach-photo-") + id);
        column->addWidget(sent, 0, Qt::AlignRight);
    }
    Bubble::Kind kind = user ? (photo ? Bubble::Kind::accent : Bubble::Kind::user) : Bubble::Kind::assistant;
    auto* bubble = new Bubble(kind, row);
    bubble->setObjectName(QStringLiteral("coach-bubble"));
    const QColor userText = Qt::white;
    const QString reply = textOf(message, "reply_content");
    if (!reply.isEmpty())
        bubble->column()->addWidget(new ReplyQuote(reply, user ? userText : schemeColor(this, &series::ColorScheme::onSurfaceVariant), bubble));
    if (user) {
        auto* text = new QLabel(content, bubble);
        QFont f = text->font();
        f.setPixelSize(14);
        text->setFont(f);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, userText);
        text->setPalette(p);
        text->setObjectName(QStringLiteral("coach-user-text"));
        bubble->column()->addWidget(text);
    } else {
        // Only content that begins with a brace is offered to the figure parser. If the parser
        // gives nothing, the content is shown as an ordinary answer, so a reply that merely starts
        // with a brace is not lost.
        std::optional<QString> figure;
        if (steps_.parseFigure && content.trimmed().startsWith(QLatin1Char('{')))
            figure = steps_.parseFigure(content);
        if (figure) {
            bubble->column()->addWidget(new CoachAnswerText(QStringLiteral("作図：") + *figure, false, bubble));
            if (steps_.onAddFigure) {
                auto* add = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("図をプレビューして追加"), bubble);
                add->setObjectName(QStringLiteral("coach-add-figure"));
                add->setLeadingIcon(polylineIcon());
                add->setEnabled(!sending_);
                connect(add, &QAbstractButton::clicked, this, [this, content] {
                    if (!sending_ && steps_.onAddFigure)
                        steps_.onAddFigure(content);
                });
                bubble->column()->addWidget(add, 0, Qt::AlignLeft);
            }
        } else {
            bubble->column()->addWidget(new CoachAnswerText(content, false, bubble));
        }
    }
    // The bubble takes 82 percent of the width left between the list's 16-px side margins. A
    // viewport of 412 leaves 380, and the bubble may be 311 wide. The floor of 200 keeps the
    // result usable before the viewport has its real size. Under a photo the limit is 240 at most.
    const int maxWidth = std::max(120, int(0.82 * std::max(200, scroll_->viewport()->width() - 32)));
    bubble->setMaximumWidth(photo ? std::min(240, maxWidth) : maxWidth);
    // A short text keeps its bubble as wide as its longest line.
    if (auto* text = bubble->findChild<QLabel*>(QStringLiteral("coach-user-text"))) {
        int widest = 0;
        for (const QString& line : content.split(QLatin1Char('\n')))
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line) + 2);
        // A wrapping label would otherwise settle for a narrower width and break short lines. The
        // 28 are the bubble's left and right margins of 14: with a limit of 311 the text asks for
        // at most 283.
        text->setMinimumWidth(std::min(widest, bubble->maximumWidth() - 28));
    }
    column->addWidget(bubble, 0, user ? Qt::AlignRight : Qt::AlignLeft);
    if (photo && content.trimmed().isEmpty())
        bubble->hide();
    QPointer<NotesCoachPanel> guard(this);
    // Comes after the bubble is filled, because setOnHold watches just the children that exist at
    // the call.
    bubble->setOnHold([guard, message] {
        if (guard && guard->shown_)
            (void)guard->messageMenu(message);
    });
    if (!user) {
        const QList<boost::json::object> actions = CoachActions::fromMessage(message);
        if (!actions.isEmpty()) {
            std::optional<QString> studyDay;
            if (status_)
                studyDay = servicejson::textMember(*status_, "study_day");
            auto* cards = new CoachActionCards(actions, coachActions_, studyDay, row);
            cards->setObjectName(QStringLiteral("coach-actions-") + (id.isEmpty() ? rowKey(message) : id));
            cards->setMaximumWidth(maxWidth);
            // Actions may yield no card to show; the empty widget is then deleted, as it would
            // leave a gap in the column.
            if (cards->hasCards())
                column->addWidget(cards);
            else
                delete cards;
        }
        auto* report = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("回答を報告"), row);
        report->setObjectName(QStringLiteral("coach-report"));
        report->setLeadingIcon([](QRgb color, qreal ratio) {
            // The image is made in device pixels and marked with the ratio, so drawing goes on in
            // logical units: at a ratio of 2 it holds 36 by 36 pixels, and the 16-unit flag sits
            // in it with a margin of 1 on each side.
            QImage image(QSize(18, 18) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.drawImage(QRectF(1, 1, 16, 16),
                              series::SeriesGlyph::render(QStringLiteral("flag_outlined"), 16, color, ratio));
            return image;
        });
        report->setMinimumButtonHeight(28);
        connect(report, &QAbstractButton::clicked, this, [guard, message] {
            if (guard && guard->shown_)
                (void)guard->reportAnswer(message);
        });
        column->addWidget(report, 0, Qt::AlignLeft);
    }

    QStringList reactions;
    for (const char* key : {"user_reaction", "coach_reaction"}) {
        const QString name = textOf(message, key);
        // A name that is not a known reaction, or no name at all, is left out, so a chip is never
        // made for something that cannot be drawn. The user's reaction comes before the coach's.
        if (isCoachReaction(name))
            reactions << name;
    }
    if (!reactions.isEmpty()) {
        auto* chips = new QHBoxLayout();
        chips->setSpacing(4);
        if (user)
            chips->addStretch(1);
        for (const QString& name : reactions)
            chips->addWidget(new ReactionChip(name, row));
        if (!user)
            chips->addStretch(1);
        column->addLayout(chips);
    }
    return row;
}

// Keeps one shared download per message, so a row made anew, for example after a reaction, takes
// the photo already fetched or still on its way. `again` replaces the kept download with a new
// one; without it a failed download would be handed out each time.
QFuture<QByteArray> NotesCoachPanel::sentPhoto(const QString& messageId, bool again) {
    auto found = sentPhotos_.find(messageId);
    if (again || found == sentPhotos_.end())
        found = sentPhotos_.insert_or_assign(messageId, engine::SharedWait<QByteArray>(
                                                            CoachRemotePhoto::load(http_, messageId, owner_)))
                    .first;
    return found->second.subscribe();
}

// Brings the widgets in line with the panel's state. It is called after each change of the
// messages, the busy flags or the error, and reuses the rows of unchanged messages, so frequent
// polls neither rebuild the conversation nor reload its photos.
void NotesCoachPanel::rebuild() {
    const bool empty = messages_.isEmpty();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Read before the layout changes, since afterwards the old position says nothing about where
    // the reader was. Four pixels of tolerance count as the bottom: with a maximum of 900, a value
    // of 897 follows new messages, while 800 stays where it is.
    const bool atBottom = bar->value() >= bar->maximum() - 4;

    // Take the layout apart (the views stay).
    while (listColumn_->count() > 0) {
        // Deleting a layout item does not delete the widget it places; the widgets remain children
        // of list_ and are added again below.
        QLayoutItem* item = listColumn_->takeAt(0);
        delete item;
    }
    listColumn_->addStretch(1);
    loadingLine_->setVisible(empty && loading_);
    if (empty && loading_)
        listColumn_->addWidget(loadingLine_);
    welcome_->setVisible(empty && !loading_ && !sending_);
    if (!welcome_->isHidden())
        listColumn_->addWidget(welcome_);
    olderButton_->setVisible(historyHasMore_);
    olderButton_->setEnabled(!loading_);
    if (historyHasMore_)
        listColumn_->addWidget(olderButton_, 0, Qt::AlignHCenter);

    QHash<QString, QWidget*> kept;
    QStringList order;
    for (const boost::json::object& message : std::as_const(messages_)) {
        const QString key = rowKey(message);
        // Reused rows are taken out of rows_, so what is left there after the loop belongs to
        // messages that are gone or have changed.
        QWidget* view = rows_.take(key);
        if (!view)
            view = kept.contains(key) ? nullptr : makeRow(message);
        // Reached when a message encodes exactly like an earlier one in the list: its row is
        // already placed, a widget can stand in the layout just once, and so no second row is
        // made.
        if (!view)
            continue;
        kept.insert(key, view);
        order.append(key);
        view->show();
        listColumn_->addWidget(view);
    }
    // deleteLater and not delete, because rebuild can run from within a click on a button of the
    // very row being removed.
    for (QWidget* stale : std::as_const(rows_))
        stale->deleteLater();
    // The stale rows live on until the event loop deletes them; hidden, they do not show through
    // the new layout in the meantime.
    for (QWidget* stale : std::as_const(rows_))
        stale->hide();
    rows_ = std::move(kept);
    rowOrder_ = std::move(order);

    thinkingLine_->setVisible(sending_);
    if (sending_)
        listColumn_->addWidget(thinkingLine_);

    error_->setText(errorText_.value_or(QString()));
    error_->setVisible(errorText_.has_value());
    rebuildStrip();
    updateComposer();
    // The scroll bar's maximum grows only when the new layout has been applied, so the jump waits
    // for the event loop and reads the maximum then.
    if (atBottom)
        QTimer::singleShot(0, this, [this] {
            scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
        });
    Q_EMIT changed();
}

// Derives what the composer shows from the panel's state. It runs at each keystroke as well as
// from rebuild, which is why the options are handed over only when one of the four has changed.
void NotesCoachPanel::updateComposer() {
    DmComposer::Options options = composer_->options();
    // A signed-in user cannot type a question off until the first status has arrived, which
    // matches the check in send. A guest does not wait for it.
    options.enabled = !sending_ && !preparingPhotos_ && !(!guest() && !status_);
    options.replyPreview = replyTo_ ? std::optional<QString>(textOf(*replyTo_, "content")) : std::nullopt;
    options.hasAttachments = !draft_.isEmpty();
    options.hintText = draft_.isEmpty() ? QStringLiteral("Sagebloomに聞く…") : QStringLiteral("この写真について聞く…");
    const bool changedOptions = options.enabled != composer_->options().enabled ||
                                options.replyPreview != composer_->options().replyPreview ||
                                options.hasAttachments != composer_->options().hasAttachments ||
                                options.hintText != composer_->options().hintText;
    if (changedOptions)
        composer_->update(options);
    // A guest's photos need an account; the way to sign in from here comes with the
    // floating coach card.
    // A guest's photo buttons lead to the login-required dialog.
    composer_->button(QStringLiteral("camera"))->setEnabled(options.enabled);
    composer_->button(QStringLiteral("photo"))->setEnabled(options.enabled);
    if (drawButton_)
        drawButton_->setEnabled(!sending_ && !loading_ && !composer_->text().trimmed().isEmpty());
}

// Waits for the event loop so that the end value includes the rows just added, and checks shown_
// because the panel may have been closed meanwhile. The animation deletes itself when it ends.
void NotesCoachPanel::scrollToNewest() {
    QTimer::singleShot(0, this, [this] {
        if (!shown_)
            return;
        QScrollBar* bar = scroll_->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void NotesCoachPanel::paintEvent(QPaintEvent*) {
    // A hosting card draws the background itself.
    if (steps_.onMove)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), notesFormSheetColor(this));
}

void NotesCoachPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The header is in no layout, since it overlaps the conversation, so its place has to be set
    // by hand at each resize.
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    header_->raise();
}

}  // namespace notes
