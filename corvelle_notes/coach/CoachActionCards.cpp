/*
 * Lays out one card for each action that has a label, with its details and a button that runs it.
 * CoachActionRunner holds what is running, what is done and the result text; its changed signal
 * leads to refresh, which reads all of that again for the buttons and the result line. An action
 * is known by its index in the original list, which the button, its icon and the runner share. The
 * cards are built once, in the constructor, and later changes touch only the buttons and the
 * result line.
 */
#include "coach/CoachActionCards.h"

#include "account/ServiceJson.h"
#include "coach/CoachActionRunner.h"
#include "coach/CoachActions.h"
#include "coach/CoachThemedLine.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "shell/NotesActionButton.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include <cmath>

namespace notes {

namespace {

// The role is a pointer to a member of the colour scheme, looked up at each call so that a changed
// theme takes effect at the next paint. The opacity multiplies the colour's own alpha: 0.5 with
// 0.28 gives 0.14.
QColor schemeColor(const QWidget* widget, QRgb series::ColorScheme::*role, double opacity = 1) {
    QColor color = QColor::fromRgba(series::Theme::of(widget).colorScheme.*role);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// A value as the card shows it: texts as they are, whole numbers without a fraction.
QString shown(const boost::json::object& map, std::string_view key) {
    const boost::json::value* value = servicejson::find(map, key);
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return servicejson::text(value->as_string());
    if (value->is_int64())
        return QString::number(value->as_int64());
    if (value->is_uint64())
        return QString::number(value->as_uint64());
    if (value->is_double()) {
        const double number = value->as_double();
        // 25.0 is shown as "25" and 2.5 as "2.5". The bound of 1e15 keeps the conversion to qint64
        // in range; larger numbers go through the double form.
        return number == std::trunc(number) && std::abs(number) < 1e15 ? QString::number(qint64(number))
                                                                        : QString::number(number);
    }
    // Booleans, arrays and objects have no text form on a card and come out empty, like a missing
    // key.
    return QString();
}

QString studyLine(const boost::json::object& map) {
    // A category "A", material "B" and 30 minutes give "A · B 30分". Missing members leave their
    // place empty, but the separators stay.
    return shown(map, "category") + QStringLiteral(" · ") + shown(map, "material") + QLatin1Char(' ') +
           shown(map, "minutes") + QStringLiteral("分");
}

// A card: a faint tint of the primary colour inside a rounded border.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(schemeColor(this, &series::ColorScheme::primary, 0.28), 1));
        painter.setBrush(schemeColor(this, &series::ColorScheme::primary, 0.06));
        // The outline is centred on its path, so moving the path in by half a pixel keeps the
        // one-pixel line inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CoachActionCards::kRadius,
                                CoachActionCards::kRadius);
    }
};

}  // namespace

QStringList CoachActionCards::detailLines(const boost::json::object& action) {
    QStringList lines;
    const QString type = servicejson::textMember(action, "type").value_or(QString());
    if (type == QLatin1String("timer"))
        lines << studyLine(action);
    if (type == QLatin1String("flashcard_deck")) {
        // A missing list, or one that isn't an array, counts as 0 cards and the deck's line still
        // appears.
        qsizetype cards = 0;
        if (const boost::json::value* list = servicejson::find(action, "cards"); list && list->is_array())
            cards = qsizetype(list->as_array().size());
        lines << shown(action, "deck_name") + QStringLiteral(" · ") + QString::number(cards) + QStringLiteral("枚");
    }
    // Read for any type of action, so a timer that also has items gets its own line and then one
    // for each item. Entries that aren't objects are skipped.
    if (const boost::json::value* items = servicejson::find(action, "items"); items && items->is_array())
        for (const boost::json::value& item : items->as_array())
            if (item.is_object())
                lines << studyLine(item.as_object());
    return lines;
}

CoachActionCards::CoachActionCards(QList<boost::json::object> actions, CoachActions* executor,
                                   std::optional<QString> studyDay, QWidget* parent)
    : QWidget(parent) {
    // Created before the cards, since the icon callbacks, the click handlers and refresh all read
    // it. The actions are passed on without a move because the loop below still needs them.
    runner_ = new CoachActionRunner(actions, executor, std::move(studyDay), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int index = 0; index < actions.size(); ++index) {
        const boost::json::object& action = actions[index];
        const QString label = CoachActions::label(action);
        // A skipped action still uses up its index. With three actions and no label for the
        // second, the buttons are "coach-action-0" and "coach-action-2", which match the runner's
        // list.
        if (label.isEmpty())
            continue;
        auto* card = new Card(this);
        card->setObjectName(QStringLiteral("coach-action-card"));
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(14, 12, 14, 12);
        inside->setSpacing(4);
        const QString title = shown(action, "title");
        if (!title.isEmpty())
            inside->addWidget(new CoachThemedLine(title, 14, true, false, card));
        for (const QString& line : detailLines(action))
            inside->addWidget(new CoachThemedLine(line, 13, false, true, card));
        inside->addSpacing(4);
        auto* button = new NotesActionButton(NotesActionButton::Kind::Filled, label, card);
        button->setObjectName(QStringLiteral("coach-action-") + QString::number(index));
        button->setMinimumButtonHeight(36);
        const bool timer = servicejson::textMember(action, "type") == QStringLiteral("timer");
        QPointer<CoachActionCards> self(this);
        // The button calls this for its icon, and the state is read inside the callback, so the
        // same function serves the idle, running and finished looks. The pointer is tested because
        // the cards may already be gone.
        button->setLeadingIcon([self, index, timer](QRgb color, qreal ratio) {
            // At a ratio of 2 the image has 36 by 36 pixels, while the drawing below keeps to 18
            // by 18 units because the image carries the ratio.
            QImage image(QSize(18, 18) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (self && self->runner_->running() == index) {
                // A turning ring while the action runs.
                QPen pen{QColor::fromRgba(color), 2};
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                // The angle comes from the clock, one turn a second, so no phase has to be stored:
                // 250 ms into a second gives 90 degrees. Qt counts arcs in sixteenths of a degree
                // counter-clockwise, hence the factor 16 and the minus sign for a clockwise turn.
                // The arc covers 270 degrees.
                const int turn = int(QDateTime::currentMSecsSinceEpoch() % 1000 * 360 / 1000);
                painter.drawArc(QRectF(2, 2, 14, 14), -turn * 16, 270 * 16);
            } else {
                // A finished action shows the check mark whatever its type; the timer's own glyph
                // applies only before that.
                const QString glyph = self && self->runner_->done().contains(index) ? QStringLiteral("check")
                                      : timer ? QStringLiteral("play_arrow_rounded")
                                              : QStringLiteral("add_task_outlined");
                painter.drawImage(QRectF(0, 0, 18, 18), series::SeriesGlyph::render(glyph, 18, color, ratio));
            }
            return image;
        });
        connect(button, &QAbstractButton::clicked, this, [this, index] { runner_->run(index); });
        inside->addWidget(button);
        buttons_.append({index, button});
        column->addWidget(card);
    }
    result_ = new CoachThemedLine(QString(), 12, false, true, this);
    result_->setObjectName(QStringLiteral("coach-action-result"));
    result_->hide();
    column->addWidget(result_);

    // The ring turns while an action runs.
    auto* ring = new QTimer(this);
    // Twenty repaints a second, which moves the ring 18 degrees at each step.
    ring->setInterval(50);
    connect(ring, &QTimer::timeout, this, [this] {
        for (const auto& [index, button] : std::as_const(buttons_))
            if (runner_->running() == index)
                button->update();
    });
    // The timer is stopped when nothing runs, so idle cards aren't repainted. refresh follows on
    // every change, since a run can alter the captions, the enabled state and the result.
    connect(runner_, &CoachActionRunner::changed, this, [this, ring] {
        if (runner_->running())
            ring->start();
        else
            ring->stop();
        refresh();
    });
    // Sets the first captions and enabled states, before the runner has reported anything.
    refresh();
}

// Searches by the action's index and not by position in buttons_, as the two differ once an action
// was skipped. An index without a card gives null.
QAbstractButton* CoachActionCards::button(int index) const {
    for (const auto& [at, button] : buttons_)
        if (at == index)
            return button;
    return nullptr;
}

QString CoachActionCards::resultText() const { return runner_->resultText().value_or(QString()); }

// Keeps no state of its own, so it can be called at any time and repeated without effect.
void CoachActionCards::refresh() {
    for (const auto& [index, button] : std::as_const(buttons_)) {
        const bool applied = runner_->done().contains(index);
        button->setText(applied ? kApplied : CoachActions::label(runner_->actions()[index]));
        button->setEnabled(runner_->enabled(index));
        button->update();
    }
    result_->setText(resultText());
    // Visibility follows whether a result exists, not its length; while there is none the line is
    // hidden and takes no space under the cards.
    result_->setVisible(runner_->resultText().has_value());
}

}  // namespace notes
