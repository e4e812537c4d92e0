// The chat panel's message menu (reactions, reply, copy, report), its report sheet, and
// what their choices do: a reaction stored with the service or in the guest file, the
// reply target, the clipboard, a report with the service or the guest endpoint.

#include "coach/NotesCoachPanel.h"

#include "account/CorvelleSession.h"
#include "account/ServiceJson.h"
#include "coach/CoachReactions.h"
#include "coach/GuestCoach.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/TopSnackBar.h"
#include "engine/AsyncTask.h"
#include "model/FormatError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <boost/json.hpp>

namespace notes {

namespace {

// A member without a text value reads as an empty string, so callers cannot tell the two apart.
QString textOf(const boost::json::object& message, std::string_view key) {
    return servicejson::textMember(message, key).value_or(QString());
}

// The opacity multiplies the theme colour's own alpha instead of replacing it.
QColor onSurface(const QWidget* widget, double opacity = 1) {
    QColor color = QColor::fromRgba(series::Theme::of(widget).colorScheme.onSurface);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// One row of a panel sheet: a glyph, the label and, when asked, a chevron at the end.
class SheetRow : public QAbstractButton {
public:
    static constexpr int kHeight = 52;

    SheetRow(const QString& glyph, const QString& label, bool chevron, QWidget* parent)
        : QAbstractButton(parent), glyph_(glyph), chevron_(chevron) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves, which the fill in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kHeight);
    }

    QSize sizeHint() const override { return QSize(240, kHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled row is dimmed as a whole and shows no hover or press fill.
        const double opacity = isEnabled() ? 1.0 : 0.38;
        if (isEnabled() && (underMouse() || isDown())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(onSurface(this, isDown() ? 0.12 : 0.06));
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
        }
        const qreal ratio = devicePixelRatioF();
        const QRgb color = onSurface(this, opacity).rgba();
        const QImage icon = series::SeriesGlyph::render(glyph_, 22, color, ratio);
        painter.drawImage(QRectF(14, (height() - 22) / 2.0, 22, 22), icon);
        QFont f = font();
        f.setPixelSize(15);
        painter.setFont(f);
        painter.setPen(onSurface(this, opacity));
        // The text starts at 50, after a margin of 14, the 22 wide glyph and a gap of 14. The
        // chevron covers the space from 34 to 14 before the end, so 40 leaves it a gap of 6. In a
        // row 240 wide the label gets 150 with a chevron and 176 without.
        const int right = chevron_ ? 40 : 14;
        // The label is shortened with the metrics of the 15 pixel font that draws it; those of
        // font() could cut it at the wrong place.
        painter.drawText(QRect(50, 0, width() - 50 - right, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 50 - right));
        if (chevron_)
            painter.drawImage(QRectF(width() - 34, (height() - 20) / 2.0, 20, 20),
                              series::SeriesGlyph::render(QStringLiteral("chevron_right_rounded"), 20,
                                                          onSurface(this, 0.5 * opacity).rgba(), ratio));
    }

private:
    QString glyph_;
    bool chevron_;
};

// A reaction in the menu: its picture at 30 × 30 on a round hover.
class ReactionButton : public QAbstractButton {
public:
    ReactionButton(const QString& name, QWidget* parent) : QAbstractButton(parent), name_(name) {
        // The name serves three ends: it finds the button, labels it and is the result that
        // menuBody() passes on for a click.
        setObjectName(QStringLiteral("coach-react-") + name);
        setToolTip(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(onSurface(this, isDown() ? 0.12 : 0.06));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // A margin of 9 on each side of the 30 wide picture fills the button's 48.
        paintCoachReaction(painter, QRectF(9, 9, 30, 30), name_);
    }

private:
    QString name_;
};

// A quiet line of text in the theme's on-surface colour at 70 %.
class NoteLine : public QLabel {
public:
    NoteLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setWordWrap(true);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
    }

protected:
    // The colour is taken when the line is shown and put in the palette before the base class
    // handles the event. Rows differ: they ask the theme at each paint.
    void showEvent(QShowEvent* event) override {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, onSurface(this, 0.7));
        setPalette(palette);
        QLabel::showEvent(event);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(8, 4, width() - 16, 1), onSurface(this, 0.12));
    }
};

// The column must already be installed on its widget, because the row takes its parent from there.
// The value is both the end of the row's object name and the text the sheet finishes with.
SheetRow* addRow(QVBoxLayout* column, const QString& value, const QString& glyph, const QString& label, bool chevron,
                 const CoachPanelSheet::Finish& finish) {
    auto* row = new SheetRow(glyph, label, chevron, column->parentWidget());
    row->setObjectName(QStringLiteral("coach-menu-") + value);
    // finish and value are copied into the closure, because the click comes long after the
    // references passed here have ended.
    QObject::connect(row, &QAbstractButton::clicked, row, [finish, value] { finish(value); });
    column->addWidget(row);
    return row;
}

// Reactions and actions leave through the same finish callback as plain strings.
// CoachMessageMenuFlow::menu() tells them apart and tests the action names first, so a reaction
// must not be called "reply", "copy" or "report".
QWidget* menuBody(const boost::json::object& message, bool guest, const CoachPanelSheet::Finish& finish) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* reactions = new QHBoxLayout();
    reactions->setContentsMargins(0, 0, 0, 4);
    // One stretch before the first button and one after each button spread them evenly over any
    // width.
    reactions->addStretch(1);
    for (const QString& name : coachReactionNames()) {
        auto* button = new ReactionButton(name, body);
        QObject::connect(button, &QAbstractButton::clicked, button, [finish, name] { finish(name); });
        reactions->addWidget(button);
        reactions->addStretch(1);
    }
    column->addLayout(reactions);
    column->addWidget(new Divider(body));
    // Guests see the reply row but cannot press it; menu() tests for a guest once more before it
    // sets the reply target.
    addRow(column, QStringLiteral("reply"), QStringLiteral("reply_outlined"), QStringLiteral("返信"), false, finish)
        ->setEnabled(!guest);
    addRow(column, QStringLiteral("copy"), QStringLiteral("content_copy_outlined"), QStringLiteral("コピー"), false,
           finish);
    // Only answers can be reported, so the row is left out for any other role, including a message
    // without one.
    if (textOf(message, "role") == QLatin1String("assistant"))
        addRow(column, QStringLiteral("report"), QStringLiteral("flag_outlined"), QStringLiteral("回答を報告"), false,
               finish);
    return body;
}

QWidget* reportBody(bool guest, const CoachPanelSheet::Finish& finish) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (guest) {
        auto* note = new NoteLine(NotesCoachPanel::kGuestReportNote, body);
        note->setObjectName(QStringLiteral("coach-report-guest-note"));
        note->setContentsMargins(14, 0, 14, 8);
        column->addWidget(note);
    }
    // The code is what the report sends as its reason, so changing one changes the request; the
    // label is only shown.
    struct Reason {
        const char* code;
        const char* label;
        const char* glyph;
    };
    static constexpr Reason kReasons[] = {
        {"inappropriate", "不適切な回答", "visibility_off_outlined"},
        {"dangerous", "危険な回答", "warning_outlined"},
        {"misinformation", "誤情報・事実と異なる", "fact_check_outlined"},
        {"other", "その他", "keyboard_control"},
    };
    // Labels hold Japanese text and are read as UTF-8; as Latin-1 each of their bytes would become
    // a separate character. The codes and glyph names are plain ASCII.
    for (const Reason& reason : kReasons)
        addRow(column, QString::fromLatin1(reason.code), QString::fromLatin1(reason.glyph),
               QString::fromUtf8(reason.label), true, finish);
    return body;
}

void snack(QWidget* panel, const QString& message, int durationMs = TopSnackBar::kDefaultDurationMs) {
    TopSnackBar bar;
    bar.message = message;
    bar.durationMs = durationMs;
    showTopSnackBar(panel, bar);
}

}  // namespace

// The steps behind messageMenu() and reportAnswer(), as coroutines. Each takes its message by
// value, because a reference could dangle once the coroutine is suspended. The panel can be
// hidden, its messages replaced or the account changed during a wait, so state is tested again
// after it.
struct CoachMessageMenuFlow {
    static AsyncTask<void> menu(NotesCoachPanel* panel, boost::json::object message) {
        const bool guest = panel->guest();
        const QFuture<std::optional<QString>> choosing = panel->showPanelSheet(
            NotesCoachPanel::kMenuTitle,
            [message, guest](const CoachPanelSheet::Finish& finish) { return menuBody(message, guest, finish); });
        const std::optional<QString> choice = co_await choosing;
        // Empty when the sheet ended without a choice. A choice that arrives after the panel was
        // hidden is dropped too.
        if (!choice || !panel->shown_)
            co_return;
        if (*choice == QLatin1String("report")) {
            // The report has its own sheet, opened after this one has given its result; the menu's
            // future ends only when that flow does.
            const QFuture<void> reporting = panel->reportAnswer(message);
            co_await reporting;
        } else if (*choice == QLatin1String("reply")) {
            if (!guest)
                panel->setReplyTo(message);
        } else if (*choice == QLatin1String("copy")) {
            QApplication::clipboard()->setText(textOf(message, "content"));
        } else if (isCoachReaction(*choice)) {
            // A value that is neither an action nor a known reaction does nothing.
            const QFuture<void> reacting = react(panel, message, *choice);
            co_await reacting;
        }
    }

    static AsyncTask<void> react(NotesCoachPanel* panel, boost::json::object message, QString name) {
        const QString earlier = textOf(message, "user_reaction");
        // Choosing the reaction the message already has removes it: the names match, chosen
        // becomes empty, and the empty text is stored in its place. A different name simply
        // replaces the earlier one.
        const QString chosen = name == earlier ? QString() : name;
        try {
            if (panel->guest()) {
                // The guest's reaction lives in the guest file with the whole conversation.
                const qsizetype index = panel->indexOfMessage(message);
                // The message can have left the conversation while the menu was open; then nothing
                // is saved and no error is shown.
                if (index < 0)
                    co_return;
                // The change is made in a copy, so a failing save leaves the panel's list as it
                // was.
                QList<boost::json::object> conversation = panel->messages_;
                conversation[index]["user_reaction"] = servicejson::string(chosen);
                const QFuture<void> saving = panel->guestCoach().save(conversation);
                co_await saving;
                // Another account may be active after the wait, and its conversation must not be
                // overwritten with the guest's. On success the list is read back from the guest
                // store rather than taken from the copy.
                if (panel->sameAccount()) {
                    panel->messages_ = panel->guestCoach().messages();
                    panel->rebuild();
                }
            } else {
                boost::json::object body{{"action", "react_message"}, {"reaction", servicejson::string(chosen)}};
                // The id is copied as the JSON value it is, number or text. A message without one
                // is sent without "message_id".
                if (const boost::json::value* id = servicejson::find(message, "id"))
                    body["message_id"] = *id;
                const QFuture<boost::json::object> posting = panel->session_->post(QStringLiteral("ai-coach.php"), body);
                co_await posting;
                if (panel->sameAccount()) {
                    // The position is looked up only now, because messages may have been added or
                    // dropped during the request. If the message is gone, the service has the
                    // reaction and the panel has nothing to redraw.
                    const qsizetype index = panel->indexOfMessage(message);
                    if (index >= 0) {
                        panel->messages_[index]["user_reaction"] = servicejson::string(chosen);
                        panel->rebuild();
                    }
                }
            }
        } catch (...) {
            // The earlier reaction stays shown, as the file or the service keeps it.
            if (panel->sameAccount() && panel->shown_)
                panel->setError(NotesCoachPanel::kReactionFailed);
        }
    }

    static AsyncTask<void> report(NotesCoachPanel* panel, boost::json::object message) {
        const bool guest = panel->guest();
        const QFuture<std::optional<QString>> choosing = panel->showPanelSheet(
            NotesCoachPanel::kReportTitle,
            [guest](const CoachPanelSheet::Finish& finish) { return reportBody(guest, finish); });
        const std::optional<QString> reason = co_await choosing;
        // Only the account is tested here, not whether the panel is shown: a reason chosen just
        // before the panel is hidden is still sent, and only the notice at the end is left out.
        if (!reason || !panel->sameAccount())
            co_return;
        // Stays empty on success; the end of the method picks the notice by it.
        std::optional<QString> failure;
        try {
            if (guest) {
                // The guest report carries the answer's text, where the signed-in one names the
                // message by its id.
                const QFuture<void> reporting = panel->guestCoach().report(textOf(message, "content"), *reason);
                co_await reporting;
            } else {
                boost::json::object body{{"action", "report_answer"}, {"reason", servicejson::string(*reason)}};
                if (const boost::json::value* id = servicejson::find(message, "id"))
                    body["message_id"] = *id;
                const QFuture<boost::json::object> posting = panel->session_->post(QStringLiteral("ai-coach.php"), body);
                // The reply's content is not read; a request that ends without an exception counts
                // as reported.
                co_await posting;
            }
        } catch (const FormatError& error) {
            // This error's own message is shown to the user, while any other exception gives the
            // general failure text.
            failure = error.message();
        } catch (...) {
            failure = NotesCoachPanel::kReportFailed;
        }
        if (!panel->shown_ || !panel->sameAccount())
            co_return;
        if (failure)
            snack(panel, *failure);
        else
            snack(panel, NotesCoachPanel::kReported, 4000);
    }
};

QFuture<std::optional<QString>> NotesCoachPanel::showPanelSheet(const QString& title,
                                                                const CoachPanelSheet::Builder& builder) {
    // One sheet at a time: while one is open, the new title and builder are ignored and the caller
    // receives the open sheet's future, and so the choice made there.
    if (sheet_ && !sheet_->finished())
        return sheet_->result();
    // Takes the keyboard from the field that has it, so that typing does not go on behind the
    // sheet. This comes before the sheet is built, so it cannot undo a focus the sheet sets.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    sheet_ = new CoachPanelSheet(this, title, builder);
    return sheet_->result();
}

QFuture<void> NotesCoachPanel::messageMenu(boost::json::object message) {
    return CoachMessageMenuFlow::menu(this, std::move(message));
}

QFuture<void> NotesCoachPanel::reportAnswer(boost::json::object message) {
    return CoachMessageMenuFlow::report(this, std::move(message));
}

// Finds a message by its id when it has one that is not null, even if its text or reaction has
// changed since. Without an id the whole object must be equal, so one changed member gives -1, and
// of two identical messages the first is returned.
qsizetype NotesCoachPanel::indexOfMessage(const boost::json::object& message) const {
    const boost::json::value* id = servicejson::find(message, "id");
    for (qsizetype i = 0; i < messages_.size(); ++i) {
        if (id && !id->is_null()) {
            const boost::json::value* other = servicejson::find(messages_[i], "id");
            // JSON values of different kinds are unequal, so an id of 7 does not match "7".
            if (other && *other == *id)
                return i;
        } else if (messages_[i] == message) {
            return i;
        }
    }
    return -1;
}

}  // namespace notes
