/*
 * Draws the study-goal rows of a profile and runs the two sheets that choose a goal. The page
 * keeps the profile as one JSON object and rebuilds its rows from it and a few flags whenever the
 * state changes. Edits go through change(), which alters the object, redraws and lets a save loop
 * send the whole object; until a first load has given a profile they do nothing. Choosing a goal
 * opens a sheet for the kind, then a searching picker whose item returns as JSON text and takes
 * first place in the choices. In preview there is no client: profile and search results are local
 * samples.
 */
#include "account_ui/MatchingProfilePage.h"

#include "account/AuthException.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountKit.h"
#include "account_ui/ThemedText.h"
#include "account_ui/NotesAccountSelect.h"
#include "corvelle_ui/controls/SeriesNotesSheet.h"
#include "design/NotesFormSheet.h"
#include "engine/AsyncTask.h"
#include "model/AppClock.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include <algorithm>

namespace notes {

namespace {

// Looked up from the widget's palette on each call, so code that asks while painting follows a
// theme change with the next repaint.
QRgb inkColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFE7F0F1 : 0xFF14212C; }
QRgb mutedColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFA1B3BA : 0xFF7B8796; }

// Reads a whole number whether the service wrote it as a number or as text. The value is wrapped
// in a one-member object because memberAsText works on members. Text that is no number gives
// nothing.
std::optional<qint64> integerOf(const boost::json::value& value) {
    boost::json::object holder;
    holder["v"] = value;
    const std::optional<QString> text = servicejson::memberAsText(holder, "v");
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok);
    if (ok)
        return number;
    const double real = text->trimmed().toDouble(&ok);
    if (ok)
        return qint64(real);
    return std::nullopt;
}

// With objectOfText this carries an item out of a sheet: a sheet ends with a QVariant, so the
// object travels as JSON text and is parsed again on the other side.
QString jsonText(const boost::json::object& object) { return servicejson::encodeText(object); }

std::optional<boost::json::object> objectOfText(const QVariant& value) {
    // An invalid QVariant means that the sheet ended without a value. It has to be told apart
    // here, since toString() would turn it into an empty text.
    if (!value.isValid())
        return std::nullopt;
    return servicejson::parseObject(value.toString());
}

QLabel* styledText(const QString& text, QFont font, ThemedText::Role role, QWidget* parent,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    return new ThemedText(text, font, role, alignment, parent);
}

// A small switch: a 46 x 28 track with its knob.
class MiniSwitch : public QAbstractButton {
public:
    MiniSwitch(bool on, QWidget* parent) : QAbstractButton(parent) {
        // Must come before setChecked, which Qt ignores on a button that is not checkable. The
        // state is set in the constructor, before callers connect toggled, so building a switch
        // does not count as an edit.
        setCheckable(true);
        setChecked(on);
        setFixedSize(50, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const QRectF track(2, 2, 46, 26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? QColor::fromRgba(palette.primary)
                                     : QColor::fromRgba(palette.dark ? 0xFF3A444E : 0xFFD5DBE1));
        painter.drawRoundedRect(track, 13, 13);
        // The knob keeps 2 px to the track at both ends: off it spans 4 to 26 and on 24 to 46, in
        // a track from 2 to 48.
        const double x = isChecked() ? track.right() - 24 : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, 22, 22));
    }
};

// The outlined goal button: the goal's label (or "未設定") and a search mark.
class GoalButton : public AuthPressButton {
public:
    GoalButton(QString text, QWidget* parent) : AuthPressButton(false, parent) {
        setObjectName(QStringLiteral("matching-goal-button"));
        setText(std::move(text));
        setFixedHeight(58);
    }
    // Called once a press has lasted 500 ms, while the button is still held down. The button must
    // survive the call, which is why the page disposes of its rows with deleteLater.
    std::function<void()> onLongPress;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (!held_) {
            held_ = new QTimer(this);
            held_->setSingleShot(true);
            held_->setInterval(500);
            connect(held_, &QTimer::timeout, this, [this] {
                longPressed_ = true;
                if (onLongPress)
                    onLongPress();
            });
        }
        // Forgets the previous press. Without this, one long press would make every later short
        // tap be swallowed by the release handler.
        longPressed_ = false;
        held_->start();
        AuthPressButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (held_)
            held_->stop();
        // The release that ends a long press must not count as a tap as well, or removing the goal
        // would also open the picker. Skipping the base handler avoids clicked(), and
        // setDown(false) takes back the pressed state.
        if (longPressed_) {
            setDown(false);
            event->accept();
            return;
        }
        AuthPressButton::mouseReleaseEvent(event);
    }
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x382E3540 : 0x66FFFFFF));
        painter.setPen(QPen(QColor::fromRgba(palette.outline), 1));
        painter.drawRoundedRect(box, 16, 16);
        painter.setPen(QColor::fromRgba(inkColor(this)));
        painter.setFont(accountFont(this, 16, 600));
        // The 48 px on the right are kept for the search mark, whose circle begins 34 px from the
        // edge, so a long goal is elided before it reaches the mark.
        const QRectF textBox = QRectF(rect()).adjusted(16, 17, -48, -17);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        QPen pen(QColor::fromRgba(palette.accent()), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Circle and handle together reach from 6 px above this point to 9 px below it. Their
        // middle lies 1.5 px lower, so the point is raised by 1.5 to centre the whole mark.
        const QPointF c(width() - 28, height() / 2.0 - 1.5);
        painter.drawEllipse(c, 6, 6);
        painter.drawLine(c + QPointF(4.5, 4.5), c + QPointF(9, 9));
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        return path;
    }

private:
    QTimer* held_ = nullptr;
    bool longPressed_ = false;
};

// A text button in the accent colour.
class TextButton : public AuthPressButton {
public:
    TextButton(const QString& text, QWidget* parent, QRgb color = 0) : AuthPressButton(false, parent), color_(color) {
        setText(text);
        setMinimumHeight(40);
    }
    QSize sizeHint() const override {
        // Painting insets the text by 8 px on each side, 16 of the 24 added here. The other 8 px
        // are slack that keeps the text from wrapping at its preferred width.
        const QFontMetrics metrics(accountFont(this, 14.5, 700));
        return {metrics.horizontalAdvance(text()) + 24, 40};
    }

protected:
    void paintFace(QPainter& painter) override {
        // 0: the accent colour; 1: the page's ink.
        QColor color = QColor::fromRgba(color_ == 0 ? AppPalette::of(this).accent() : color_ == 1 ? inkColor(this) : color_);
        if (!isEnabled())
            color.setAlphaF(0.4);
        painter.setPen(color);
        painter.setFont(accountFont(this, 14.5, 700));
        painter.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    }

private:
    QRgb color_;
};

// A row of a sheet that closes it with a value when tapped.
class SheetRow : public AuthPressButton {
public:
    SheetRow(const QString& text, QWidget* parent) : AuthPressButton(false, parent) {
        setText(text);
        setFixedHeight(48);
    }

protected:
    void paintFace(QPainter& painter) override {
        painter.setPen(QColor::fromRgba(inkColor(this)));
        painter.setFont(accountFont(this, 16, 500));
        // The elision width of width() - 40 has to match the two 20 px insets of the text box.
        painter.drawText(QRectF(rect()).adjusted(20, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 40));
    }
};

// The 30-px search mark inside the search field.
class SearchMark : public QWidget {
public:
    // Lets clicks through to the line edit underneath, so tapping the mark puts the cursor in the
    // field.
    explicit SearchMark(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(mutedColor(this)), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c(13, 13);
        painter.drawEllipse(c, 7, 7);
        painter.drawLine(c + QPointF(5.2, 5.2), c + QPointF(10, 10));
    }
};

// A busy indicator for the section's load.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedHeight(56);
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [this] {
            // 30 degrees every 50 ms makes 12 steps, or one turn in 600 ms. The timer is a child
            // of the spinner and ends with it when the rows are replaced.
            angle_ = (angle_ + 30) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(AppPalette::of(this).accent()), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt measures arcs in sixteenths of a degree and counter-clockwise, hence the factor 16
        // and the minus sign that makes the three-quarter arc turn clockwise.
        painter.drawArc(QRectF(width() / 2.0 - 14, 14, 28, 28), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

}  // namespace

// --- The steps ------------------------------------------------------------------------------------

struct MatchingSteps {
    // Fetches the profile with the request "own" and takes it over only after the whole reply has
    // been read. On failure the former profile_, if there was one, stays and error_ is set; the
    // rows are rebuilt either way.
    static engine::AsyncTask<void> load(MatchingProfilePage* page) {
        page->error_.reset();
        page->loading_ = true;
        page->rebuild();
        const QFuture<boost::json::object> asking = page->client_->request(QStringLiteral("own"));
        try {
            const boost::json::object reply = co_await asking;
            boost::json::object profile;
            // A reply without a stored profile is no error. It leaves an empty object, so the rows
            // appear with nothing chosen and can be edited.
            if (const boost::json::object* stored = servicejson::objectMember(reply, "profile"))
                profile = *stored;
            const boost::json::object* visibility = servicejson::objectMember(profile, "visibility");
            // Makes sure that visibility is an object from here on. The explicit copy matters
            // because the pointer refers to the very member that this assignment replaces.
            profile["visibility"] = visibility ? boost::json::object(*visibility) : boost::json::object();
            if (const boost::json::value* labels = servicejson::find(reply, "labels"); labels && labels->is_array()) {
                for (const boost::json::value& entry : labels->as_array()) {
                    if (!entry.is_object())
                        continue;
                    const boost::json::value* id = servicejson::find(entry.as_object(), "id");
                    const std::optional<qint64> number = id ? integerOf(*id) : std::nullopt;
                    // Labels are added to those already known, not put in their place. An entry
                    // without a readable id is skipped; one without a name gets an empty label.
                    if (number)
                        page->labels_[*number] = servicejson::memberAsText(entry.as_object(), "name").value_or(QString());
                }
            }
            page->profile_ = std::move(profile);
        } catch (const AuthException& error) {
            // An AuthException brings its own text for the user; anything else thrown gets the
            // general load failure.
            page->error_ = error.message();
        } catch (...) {
            page->error_ = MatchingProfilePage::kLoadFailure;
        }
        page->loading_ = false;
        page->rebuild();
    }

    // Sends the whole profile until no change is left unsent. One loop runs at a time: a call made
    // during it returns at once, and the running loop picks that change up through dirty_.
    static engine::AsyncTask<void> save(MatchingProfilePage* page) {
        if (page->saving_ || !page->profile_)
            co_return;
        page->saving_ = true;
        page->rebuild();
        bool failed = false;
        while (page->dirty_) {
            // Cleared before the copy is taken, so a change made during the request sets it again
            // and causes another round. Three edits during one request lead to one further request
            // carrying the state after the third.
            page->dirty_ = false;
            // A deep copy: what is sent cannot change while the request runs.
            const boost::json::object copy = boost::json::parse(servicejson::encodeText(*page->profile_).toStdString()).as_object();
            boost::json::object params;
            params["profile"] = copy;
            const QFuture<boost::json::object> sending = page->client_->request(QStringLiteral("save"), params);
            try {
                co_await sending;
            } catch (...) {
                failed = true;
            }
            if (failed)
                break;
        }
        if (failed) {
            // The failed content is still unsent. Marking it again gives the retry button
            // something to do, because the loop does not run at all while dirty_ is false.
            page->dirty_ = true;
            page->error_ = MatchingProfilePage::kSaveFailure;
        } else {
            page->error_.reset();
        }
        page->saving_ = false;
        page->rebuild();
    }

    // Asks for the kind and then for an item of that kind. Closing either sheet without a choice
    // ends here with the profile unchanged.
    static engine::AsyncTask<void> pickGoal(MatchingProfilePage* page) {
        const QFuture<std::optional<QString>> choosingKind = showGoalKindSheet(page);
        const std::optional<QString> kind = co_await choosingKind;
        if (!kind)
            co_return;
        const QFuture<std::optional<boost::json::object>> picking = showMasterPicker(page, page->client_, *kind);
        const std::optional<boost::json::object> item = co_await picking;
        if (!item)
            co_return;
        page->applyPick(*item);
    }

    static engine::AsyncTask<void> search(MasterPicker* picker, QString query) {
        // Numbers the searches so that answers arriving out of order do no harm. If "a" is search
        // 1 and "ab" search 2, a late answer to 1 finds sequence_ at 2 and is dropped.
        const int sequence = ++picker->sequence_;
        if (!picker->client_) {
            picker->items_ = MasterPicker::sampleItems(picker->kind_, query);
            picker->rebuildResults();
            co_return;
        }
        boost::json::object params;
        params["kind"] = servicejson::string(picker->kind_);
        params["query"] = servicejson::string(query);
        const QFuture<boost::json::object> asking = picker->client_->request(QStringLiteral("master"), params);
        try {
            const boost::json::object reply = co_await asking;
            if (sequence != picker->sequence_)
                co_return;
            QList<boost::json::object> items;
            if (const boost::json::value* list = servicejson::find(reply, "items"); list && list->is_array())
                for (const boost::json::value& entry : list->as_array())
                    if (entry.is_object())
                        items.append(entry.as_object());
            picker->items_ = items;
            picker->message_.reset();
        } catch (...) {
            // The failure of an overtaken search is dropped as well, or its message would appear
            // over the results of a newer one.
            if (sequence != picker->sequence_)
                co_return;
            // items_ is left alone, so the results of the last successful search stay on screen
            // below the message.
            picker->message_ = MasterPicker::kSearchFailure;
        }
        picker->rebuildResults();
    }

    // Creates a qualification from the text in the search field. On success the new item is picked
    // at once and the sheet closes; on failure the sheet stays open with a message, so the user
    // can try again.
    static engine::AsyncTask<void> add(MasterPicker* picker) {
        const QString name = picker->search_->text().trimmed();
        if (name.isEmpty()) {
            picker->message_ = MasterPicker::kAddEmpty;
            picker->rebuildResults();
            co_return;
        }
        // Set before the request goes out: it disables the button through rebuildResults and makes
        // addQualification turn a second call away.
        picker->adding_ = true;
        picker->rebuildResults();
        if (!picker->client_) {
            boost::json::object item;
            // Without a client the item is made up here. Its id lies apart from those of
            // sampleItems, which start at 1000, so its label does not overwrite that of a sample.
            item["id"] = 9000;
            item["name"] = servicejson::string(name);
            picker->adding_ = false;
            picker->pick(item);
            co_return;
        }
        boost::json::object params;
        params["name"] = servicejson::string(name);
        const QFuture<boost::json::object> creating =
            picker->client_->request(QStringLiteral("create_qualification"), params);
        try {
            const boost::json::object reply = co_await creating;
            const boost::json::object* item = servicejson::objectMember(reply, "item");
            picker->adding_ = false;
            // A reply without an item still closes the sheet, with an empty object. applyPick
            // finds no id in it and changes nothing.
            picker->pick(item ? *item : boost::json::object());
            co_return;
        } catch (...) {
            picker->message_ = MasterPicker::kAddFailure;
        }
        picker->adding_ = false;
        picker->rebuildResults();
    }
};

// --- The section ----------------------------------------------------------------------------------

MatchingProfilePage::MatchingProfilePage(NotesProfileApi api, bool preview, QWidget* parent)
    : QWidget(parent), preview_(preview) {
    // In preview client_ stays empty, and pickGoal hands that empty client on to the picker, which
    // then works with its samples.
    if (!preview_)
        client_.emplace(std::move(api));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // With neither a profile nor an error yet, this first build shows the spinner. The request
    // itself waits for showEvent.
    rebuild();
}

MatchingProfilePage::~MatchingProfilePage() = default;

// Pairs of stored value and label. The first goes into the profile as goal_type, so changing it
// would change the data; the second is what the user reads.
const QList<QPair<QString, QString>>& MatchingProfilePage::goalTypes() {
    static const QList<QPair<QString, QString>> list{{"university", "大学受験"},
                                                     {"high_school", "高校受験"},
                                                     {"qualification", "資格取得"},
                                                     {"general", "日々の学習"},
                                                     {"other", "その他"}};
    return list;
}

// The first part of a pair is sent as "kind" when the picker searches and is separate from
// goal_type. The value "qualification" also makes the picker offer its button for adding an entry.
const QList<QPair<QString, QString>>& MatchingProfilePage::goalKinds() {
    static const QList<QPair<QString, QString>> list{
        {"university", "大学"},         {"faculty", "大学・学部"},
        {"junior_high_school", "中学校"}, {"high_school", "高校"},
        {"technical_college", "高等専門学校"}, {"vocational_school", "専門学校・専修学校"},
        {"elementary_school", "小学校"}, {"other_school", "その他の学校"},
        {"qualification", "資格・試験"}};
    return list;
}

// Offers this year and the next twelve, with a stored year always at the top so that the present
// choice can be shown even when it has passed. Stored 2024 in 2026 gives 2024, then 2026 to 2038;
// stored 2027 gives 2027, 2026, 2028 and so on, without a second 2027.
QList<int> MatchingProfilePage::yearsFor(std::optional<int> stored, int currentYear) {
    QList<int> years;
    if (stored)
        years.append(*stored);
    for (int year = currentYear; year <= currentYear + 12; ++year)
        if (!years.contains(year))
            years.append(year);
    return years;
}

// A profile with every choice still open. Its arrays and its visibility object are there from the
// start, as the edits expect them.
boost::json::object MatchingProfilePage::previewProfile() {
    boost::json::object profile;
    profile["grade"] = "";
    profile["goal_type"] = "";
    profile["exam_year"] = nullptr;
    profile["choices"] = boost::json::array();
    profile["strong"] = boost::json::array();
    profile["weak"] = boost::json::array();
    profile["qualifications"] = boost::json::array();
    profile["school_id"] = nullptr;
    profile["visibility"] = boost::json::object();
    profile["enabled"] = false;
    return profile;
}

// The flag may arrive as a boolean, a number or text, so true, 1 and "1" count as taking part. A
// missing member, null and any other value or type count as not taking part.
bool MatchingProfilePage::takesPart(const boost::json::value* enabled) {
    if (!enabled)
        return false;
    if (enabled->is_bool())
        return enabled->as_bool();
    if (enabled->is_int64())
        return enabled->as_int64() == 1;
    if (enabled->is_uint64())
        return enabled->as_uint64() == 1;
    if (enabled->is_string())
        return enabled->as_string() == "1";
    return false;
}

// The goal shown on the page is the first entry of choices; later entries are kept but not
// displayed. Gives nothing when the list is missing, empty or starts with something that is no
// number.
std::optional<qint64> MatchingProfilePage::firstGoal() const {
    if (!profile_)
        return std::nullopt;
    const boost::json::value* choices = servicejson::find(*profile_, "choices");
    if (!choices || !choices->is_array() || choices->as_array().empty())
        return std::nullopt;
    return integerOf(choices->as_array().front());
}

QString MatchingProfilePage::goalText() const {
    if (!profile_)
        return {};
    const boost::json::value* choices = servicejson::find(*profile_, "choices");
    if (!choices || !choices->is_array() || choices->as_array().empty())
        return QStringLiteral("未設定");
    const std::optional<qint64> id = firstGoal();
    // A goal whose label is unknown gives an empty text, not "未設定", which is kept for a profile
    // without choices.
    return id ? labels_.value(*id) : QString();
}

std::optional<int> MatchingProfilePage::storedYear() const {
    if (!profile_)
        return std::nullopt;
    const boost::json::value* year = servicejson::find(*profile_, "exam_year");
    // null is how a profile says that no year is chosen. Text that holds no number ends as no year
    // too, through integerOf.
    if (!year || year->is_null())
        return std::nullopt;
    const std::optional<qint64> number = integerOf(*year);
    return number ? std::optional<int>(int(*number)) : std::nullopt;
}

QFuture<void> MatchingProfilePage::load() {
    if (preview_) {
        profile_ = previewProfile();
        rebuild();
        return engine::readyFuture();
    }
    return MatchingSteps::load(this);
}

QFuture<void> MatchingProfilePage::save() {
    if (preview_)
        return engine::readyFuture();
    return MatchingSteps::save(this);
}

// The one path for edits: alter the object, redraw, then send. Without a profile the edit is
// dropped, since there is nothing to apply it to. In preview it stays in memory.
void MatchingProfilePage::change(const std::function<void(boost::json::object& profile)>& apply) {
    if (!profile_)
        return;
    apply(*profile_);
    rebuild();
    if (!preview_) {
        // Has to be set before save() is called. If a save is already running, that call returns
        // at once and this flag alone brings the change into the next round.
        dirty_ = true;
        startDetached(save());
    }
}

void MatchingProfilePage::chooseGoalType(const QString& value) {
    change([&](boost::json::object& profile) { profile["goal_type"] = servicejson::string(value); });
}

void MatchingProfilePage::chooseYear(int year) {
    change([&](boost::json::object& profile) { profile["exam_year"] = year; });
}

void MatchingProfilePage::setVisibility(const QString& key, bool visible) {
    change([&](boost::json::object& profile) {
        // operator[] adds a null member when there is none, and the check below turns it, or
        // anything else that is not an object, into an empty object before the key is written.
        boost::json::value& visibility = profile["visibility"];
        if (!visibility.is_object())
            visibility = boost::json::object();
        visibility.as_object()[key.toStdString()] = visible;
    });
}

void MatchingProfilePage::setRecommendations(bool enabled) {
    change([&](boost::json::object& profile) { profile["enabled"] = enabled; });
}

void MatchingProfilePage::toggleRecommendations() {
    if (!profile_)
        return;
    // Goes by takesPart and not by the raw value, so a stored "1" or 1 is switched off by the
    // first tap. What gets written back is a plain boolean.
    setRecommendations(!takesPart(servicejson::find(*profile_, "enabled")));
}

// Removes just the first choice, the one on display; the next one moves up and is shown instead.
// Choices of 12 and 30 become 30 alone. An empty list stays empty, and a member that is no list
// becomes an empty one.
void MatchingProfilePage::removeGoal() {
    change([](boost::json::object& profile) {
        boost::json::value& choices = profile["choices"];
        if (choices.is_array() && !choices.as_array().empty())
            choices.as_array().erase(choices.as_array().begin());
        else if (!choices.is_array())
            choices = boost::json::array();
    });
}

QFuture<void> MatchingProfilePage::pickGoal() { return MatchingSteps::pickGoal(this); }

// Puts the picked item in first place and keeps the others: choices of 12 and 30 with a pick of 55
// become 55 and 30, and an empty list becomes 55 alone. Entries that are no numbers are left out
// of the new list. An item without a readable id is ignored.
void MatchingProfilePage::applyPick(const boost::json::object& item) {
    const boost::json::value* idValue = servicejson::find(item, "id");
    const std::optional<qint64> id = idValue ? integerOf(*idValue) : std::nullopt;
    if (!id)
        return;
    // The label must be known before change() runs, because the rebuild inside it asks goalText
    // for the label of the new id.
    labels_[*id] = servicejson::memberAsText(item, "name").value_or(QString());
    change([&](boost::json::object& profile) {
        boost::json::array choices;
        if (const boost::json::value* stored = servicejson::find(profile, "choices"); stored && stored->is_array())
            for (const boost::json::value& entry : stored->as_array())
                if (const std::optional<qint64> number = integerOf(entry))
                    choices.emplace_back(*number);
        if (!choices.empty())
            choices[0] = *id;
        else
            choices.emplace_back(*id);
        profile["choices"] = std::move(choices);
    });
}

void MatchingProfilePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the page again, for instance after it was hidden, must not load again: a second
    // reply would replace the profile being edited.
    if (started_)
        return;
    started_ = true;
    startDetached(load());
}

// Throws the rows away and builds them anew from the current state, so no row has to be kept up to
// date by hand. Anything that alters profile_, error_, loading_ or saving_ calls this afterwards.
void MatchingProfilePage::rebuild() {
    if (rows_) {
        layout_->removeWidget(rows_);
        // The rebuild is often started by a signal from one of these very rows, so deleting them
        // directly would destroy the sender in the middle of its call. deleteLater waits for the
        // event loop, and hide() keeps the old rows from showing until then.
        rows_->hide();
        rows_->deleteLater();
    }
    auto* rows = new QWidget(this);
    rows_ = rows;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout_->addWidget(rows);
    // The row callbacks hold this guarded pointer and check it, so one that runs after the page is
    // gone does nothing.
    const QPointer<MatchingProfilePage> self(this);

    if (!profile_) {
        // Before the first profile there are two states: a failed load, shown as a button that
        // loads again, or waiting, shown as the spinner.
        if (error_ && !loading_) {
            auto* retry = new TextButton(*error_, rows, AppPalette::of(this).error);
            retry->setObjectName(QStringLiteral("matching-load-error"));
            connect(retry, &QAbstractButton::clicked, this, [self] {
                if (self)
                    startDetached(self->load());
            });
            column->addWidget(retry);
        } else {
            column->addWidget(new Spinner(rows));
        }
        Q_EMIT changed();
        return;
    }
    const boost::json::object& profile = *profile_;
    if (saving_) {
        auto* line = styledText(QStringLiteral("保存中…"), accountFont(this, 13, 600), ThemedText::Role::Muted, rows);
        line->setObjectName(QStringLiteral("matching-saving"));
        column->addWidget(line);
        column->addSpacing(8);
    }
    // A failed save leaves the edited values in the rows and puts this button above them. It calls
    // save() and not load(), which would replace the unsaved edits.
    if (error_ && !saving_) {
        auto* retry = new TextButton(*error_ + QStringLiteral(" 再試行"), rows, AppPalette::of(this).error);
        retry->setObjectName(QStringLiteral("matching-save-error"));
        connect(retry, &QAbstractButton::clicked, this, [self] {
            if (self)
                startDetached(self->save());
        });
        column->addWidget(retry);
        column->addSpacing(8);
    }
    const boost::json::object* visibility = servicejson::objectMember(profile, "visibility");
    auto visible = [visibility](const char* key) {
        return visibility && servicejson::isTrue(*visibility, key);
    };
    // One setting row: the label and control on the left, the visibility switch on the right.
    auto settingRow = [&](const char* key, const QString& label, QWidget* control, bool heading) {
        // The key serves three purposes: it names the row, it names the switch, and it is the
        // member of visibility that the switch reads and writes.
        auto* row = new QWidget(rows);
        row->setObjectName(QStringLiteral("matching-row-") + QString::fromLatin1(key));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* left = new QWidget(row);
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(0, 0, 0, 0);
        leftColumn->setSpacing(8);
        leftColumn->addWidget(styledText(label, accountFont(this, 13, 800), ThemedText::Role::Ink, left));
        // Controls are created without a parent and get one here, so from this point the row owns
        // them.
        control->setParent(left);
        leftColumn->addWidget(control);
        line->addWidget(left, 1);
        auto* right = new QWidget(row);
        right->setFixedWidth(80);
        auto* rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(0, 0, 0, 0);
        rightColumn->setSpacing(8);
        // The stretch pushes the switch to the bottom of the row. Its box is as high as the
        // GoalButton, 58 px, so the switch stands level with the control and not with the label.
        rightColumn->addStretch(1);
        if (heading) {
            auto* title = styledText(QStringLiteral("プロフィールに公開する"), accountFont(this, 11, 600),
                                     ThemedText::Role::Muted, right, Qt::AlignCenter);
            title->setWordWrap(true);
            rightColumn->addWidget(title);
        }
        auto* box = new QWidget(right);
        box->setFixedHeight(58);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new MiniSwitch(visible(key), box);
        toggle->setObjectName(QStringLiteral("matching-visibility-") + QString::fromLatin1(key));
        toggle->setToolTip(QStringLiteral("プロフィールに公開する"));
        const QString keyText = QString::fromLatin1(key);
        connect(toggle, &QAbstractButton::toggled, this, [self, keyText](bool on) {
            if (self)
                self->setVisibility(keyText, on);
        });
        boxLayout->addWidget(toggle, 0, Qt::AlignCenter);
        rightColumn->addWidget(box);
        line->addWidget(right, 0);
        column->addWidget(row);
        column->addSpacing(20);
    };

    // Goal type.
    QList<NotesAccountSelectItem> types;
    for (const auto& [value, label] : goalTypes())
        types.append({value, label});
    const std::optional<QString> goalType = servicejson::textMember(profile, "goal_type");
    // An empty goal_type, as in the preview profile, counts as no choice and is passed as an
    // invalid value.
    auto* typeSelect = new NotesAccountSelectFormField(goalType && !goalType->isEmpty() ? QVariant(*goalType) : QVariant(),
                                                       types, [self](const QVariant& value) {
                                                           if (self)
                                                               self->chooseGoalType(value.toString());
                                                       });
    typeSelect->setObjectName(QStringLiteral("matching-goal-type"));
    typeSelect->setHint(QStringLiteral("選択してください"));
    typeSelect->setScrollChoices(false);
    settingRow("goal_type", QStringLiteral("目標種別"), typeSelect, true);

    // Examination year.
    QList<NotesAccountSelectItem> years;
    // The year comes from AppClock, as the picker's timer does, and is taken in local time, so the
    // list moves on at the local new year.
    const int currentYear = QDateTime::fromMSecsSinceEpoch(AppClock::current().nowMs()).date().year();
    const std::optional<int> stored = storedYear();
    for (const int year : yearsFor(stored, currentYear))
        years.append({year, QString::number(year)});
    auto* yearSelect = new NotesAccountSelectFormField(stored ? QVariant(*stored) : QVariant(), years,
                                                       [self](const QVariant& value) {
                                                           if (self)
                                                               self->chooseYear(value.toInt());
                                                       });
    yearSelect->setObjectName(QStringLiteral("matching-exam-year"));
    yearSelect->setHint(QStringLiteral("選択してください"));
    settingRow("exam_year", QStringLiteral("受験年度"), yearSelect, false);

    // The goal.
    auto* goal = new GoalButton(goalText(), nullptr);
    connect(goal, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->pickGoal());
    });
    // Holding the button removes the goal while a tap opens the picker; GoalButton sees to it that
    // one press does not do both.
    goal->onLongPress = [self] {
        if (self)
            self->removeGoal();
    };
    settingRow("choices", QStringLiteral("目標"), goal, false);

    // Recommendations.
    auto* recommend = new QWidget(rows);
    recommend->setObjectName(QStringLiteral("matching-recommendations"));
    auto* recommendLine = new QHBoxLayout(recommend);
    recommendLine->setContentsMargins(0, 0, 0, 0);
    // The colour value 1 selects the page's ink. The text acts as a second, larger target for the
    // switch beside it: it flips the stored state, while the switch passes on its own new state.
    auto* recommendText = new TextButton(QStringLiteral("近いユーザーのおすすめに参加する"), recommend, 1);
    recommendText->setObjectName(QStringLiteral("matching-recommendations-row"));
    connect(recommendText, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->toggleRecommendations();
    });
    recommendLine->addWidget(recommendText, 1, Qt::AlignVCenter);
    auto* recommendSwitch = new MiniSwitch(takesPart(servicejson::find(profile, "enabled")), recommend);
    recommendSwitch->setObjectName(QStringLiteral("matching-recommendations-switch"));
    connect(recommendSwitch, &QAbstractButton::toggled, this, [self](bool on) {
        if (self)
            self->setRecommendations(on);
    });
    recommendLine->addWidget(recommendSwitch, 0, Qt::AlignVCenter);
    column->addWidget(recommend);
    Q_EMIT changed();
}

// --- The goal-kind sheet ---------------------------------------------------------------------------

QFuture<std::optional<QString>> showGoalKindSheet(QWidget* context) {
    auto promise = engine::startedPromise<std::optional<QString>>();
    const QFuture<QVariant> shown = series::showSeriesNotesSheet(context, [] {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("matching-goal-kinds"));
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(0);
        column->addWidget(new CorvelleSheetHeader(QStringLiteral("目標の種類"), sheet));
        for (const auto& [value, label] : MatchingProfilePage::goalKinds()) {
            auto* row = new SheetRow(label, sheet);
            row->setObjectName(QStringLiteral("goal-kind-") + value);
            const QString chosen = value;
            // Closes the sheet with the stored value and not the label. The value is a QString of
            // its own, so the handler does not depend on the loop variable.
            QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, chosen] { notesPopSheet(sheet, chosen); });
            column->addWidget(row);
        }
        return sheet;
    });
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        std::optional<QString> kind;
        // A sheet that ends with an exception counts as closed without a choice. The promise is
        // finished after the handler in either case, so pickGoal, which awaits its future, can go
        // on.
        try {
            const QVariant value = engine::takeResult(done);
            if (value.isValid())
                kind = value.toString();
        } catch (...) {
        }
        engine::finishWith(promise, kind);
    });
    return promise->future();
}

// --- The master picker ----------------------------------------------------------------------------

MasterPicker::MasterPicker(std::optional<MatchingApi> client, QString kind, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), kind_(std::move(kind)) {
    setObjectName(QStringLiteral("master-picker"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A first height for when no window is known: 800 stands in without a screen, giving 640.
    // showMasterPicker replaces it when it has a window to go by.
    const int screenHeight = screen ? screen->availableGeometry().height() : 800;
    setFixedHeight(int(screenHeight * 0.8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 16);
    column->setSpacing(0);
    auto* header = new CorvelleSheetHeader(QStringLiteral("検索して選択"), this);
    column->addWidget(header);
    column->addSpacing(12);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("master-picker-search"));
    search_->setPlaceholderText(QStringLiteral("名称を検索"));
    // Leaves room for the search mark, which spans 12 to 42 px in the field. At 30 px high in a
    // field of 52 it sits 11 px from the top.
    search_->setTextMargins(44, 0, 12, 0);
    search_->setFixedHeight(52);
    auto* mark = new SearchMark(search_);
    mark->setGeometry(12, 11, 30, 30);
    search_->setFont(accountFont(this, 16, 500));
    // textEdited reports the user's typing but not setText, so a text set by the program would not
    // start a search. Typing waits for the timer, while Enter searches at once.
    connect(search_, &QLineEdit::textEdited, this, [this] { scheduleSearch(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { startDetached(search()); });
    column->addWidget(search_);
    messageLine_ = new ThemedText(QString(), QFont(), ThemedText::Role::Error, Qt::AlignLeft | Qt::AlignVCenter, this);
    messageLine_->setObjectName(QStringLiteral("master-picker-message"));
    messageLine_->setWordWrap(true);
    messageLine_->setFont(accountFont(this, 13, 600));
    messageLine_->setContentsMargins(4, 8, 4, 0);
    messageLine_->hide();
    column->addWidget(messageLine_);
    if (kind_ == QLatin1String("qualification")) {
        auto* add = new TextButton(QStringLiteral("一覧にない資格・検定を追加"), this);
        add->setObjectName(QStringLiteral("master-picker-add"));
        connect(add, &QAbstractButton::clicked, this, [this] { startDetached(addQualification()); });
        // Stays null for every other kind, so rebuildResults has to check it before use.
        addButton_ = add;
        column->addSpacing(6);
        column->addWidget(add, 0, Qt::AlignLeft);
    }
    column->addSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    results_ = new QVBoxLayout(list);
    results_->setContentsMargins(0, 0, 0, 0);
    results_->setSpacing(0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // Comes after messageLine_ and results_ exist, as it uses both without a check. It shows the
    // empty notice until the search started below, with an empty query, has an answer.
    rebuildResults();
    startDetached(search());
}

MasterPicker::~MasterPicker() = default;

QList<boost::json::object> MasterPicker::sampleItems(const QString& kind, const QString& query) {
    QStringList samples;
    if (kind == QLatin1String("qualification"))
        samples = {QStringLiteral("実用英語技能検定"), QStringLiteral("日本漢字能力検定"), QStringLiteral("TOEIC")};
    else if (kind == QLatin1String("university"))
        samples = {QStringLiteral("コルヴェル大学"), QStringLiteral("サンプル大学")};
    else
        samples = {QStringLiteral("コルヴェル高校"), QStringLiteral("サンプル学校")};
    QList<boost::json::object> items;
    for (int i = 0; i < samples.size(); ++i) {
        // An empty query is contained in every text, so the first search lists all the samples.
        if (!samples[i].contains(query))
            continue;
        boost::json::object item;
        // The id follows the position in the unfiltered list, so a sample keeps it whatever the
        // query: the second one is 1001 even when the first is filtered out.
        item["id"] = 1000 + i;
        item["name"] = servicejson::string(samples[i]);
        items.append(item);
    }
    return items;
}

QFuture<void> MasterPicker::search() {
    // Lets go of the held timer first, whether it has just fired or Enter came before it, and then
    // searches for the text as it stands now.
    timer_.reset();
    return MatchingSteps::search(this, search_->text());
}

void MasterPicker::scheduleSearch() {
    const QPointer<MasterPicker> self(this);
    // Every edit puts a fresh timer of kDebounceMs in the place of the held one, so the wait
    // counts from the latest keystroke.
    timer_ = AppClock::current().startTimer(kDebounceMs, [self] {
        if (self)
            startDetached(self->search());
    });
}

QFuture<void> MasterPicker::addQualification() {
    // A creation already under way is not started a second time, or two quick calls could create
    // the same entry twice.
    if (adding_)
        return engine::readyFuture();
    return MatchingSteps::add(this);
}

// Ends the sheet with the item as text; showMasterPicker turns it back into an object for its
// caller.
void MasterPicker::pick(const boost::json::object& item) { notesPopSheet(this, jsonText(item)); }

void MasterPicker::rebuildResults() {
    messageLine_->setText(message_.value_or(QString()));
    messageLine_->setVisible(bool(message_));
    if (addButton_)
        addButton_->setEnabled(!adding_);
    // takeAt hands the layout item over, so it is deleted here, while its widget is a separate
    // object with its own deletion. The stretch added at the end is an item without a widget,
    // hence the check. The loop ends when takeAt gives null.
    while (QLayoutItem* item = results_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget* list = results_->parentWidget();
    if (items_.isEmpty()) {
        auto* empty = styledText(kEmpty, accountFont(this, 14, 500), ThemedText::Role::Muted, list, Qt::AlignCenter);
        empty->setObjectName(QStringLiteral("master-picker-empty"));
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 24, 0, 0);
        results_->addWidget(empty);
    } else {
        for (const boost::json::object& item : items_) {
            auto* row = new SheetRow(servicejson::memberAsText(item, "name").value_or(QString()), list);
            row->setObjectName(QStringLiteral("master-picker-item"));
            // Each row keeps its own copy, since items_ is replaced by the next answer.
            const boost::json::object copy = item;
            connect(row, &QAbstractButton::clicked, this, [this, copy] { pick(copy); });
            results_->addWidget(row);
        }
    }
    results_->addStretch(1);
    Q_EMIT changed();
}

void MasterPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The field's look follows the theme the sheet is shown in.
    const AppPalette palette = AppPalette::of(this);
    // The radius of 26 is half the field's fixed height of 52, which gives it fully rounded ends.
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 26px; "
                                          "padding: 12px 20px; } QLineEdit:focus { border: 1.4px solid %4; }")
                               .arg(palette.dark ? QStringLiteral("#161B20") : QStringLiteral("#FFFFFF"),
                                    QColor::fromRgba(inkColor(this)).name(),
                                    palette.dark ? QStringLiteral("#3A444E") : QStringLiteral("#C4CBD3"),
                                    QColor::fromRgba(palette.primary).name()));
}

QFuture<std::optional<boost::json::object>> showMasterPicker(QWidget* context, std::optional<MatchingApi> client,
                                                             QString kind) {
    auto promise = engine::startedPromise<std::optional<boost::json::object>>();
    // 80 % of the window's height.
    const int height = context && context->window() ? context->window()->height() : 0;
    const QFuture<QVariant> shown = series::showSeriesNotesSheet(context, [client, kind, height] {
        // The picker has its own copy of the client. A height of 0 means that no window was found,
        // and the height from the constructor then stays; a window of 900 gives 720.
        auto* picker = new MasterPicker(client, kind);
        if (height > 0)
            picker->setFixedHeight(int(height * 0.8));
        return picker;
    });
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        std::optional<boost::json::object> item;
        try {
            // Closing the sheet without a pick, or a failure on the way, leaves the item empty.
            // The promise is finished all the same, and the caller sees no difference between the
            // two.
            item = objectOfText(engine::takeResult(done));
        } catch (...) {
        }
        engine::finishWith(promise, item);
    });
    return promise->future();
}

}  // namespace notes
