/*
 * Builds the popover in which a study session is set up and started, and shows the running bar
 * while the model has an unfinished timer. Model changes, account changes and the user's choices
 * lead to rebuild(), which derives the content from the model and the stored selections and
 * replaces the widgets only when a signature of that content differs. The selections are kept as
 * ids and checked against the model's current lists at each use, so a stale one falls back instead
 * of failing. Starting runs asynchronously: its result comes back through a guarded callback that
 * sets the error, rebuilds and may ask to be closed. openStudyTimer loads the study state first
 * and then places the panel in a tool bubble.
 */
#include "coach/StudyTimerPanel.h"

#include "account/NotesAccount.h"
#include "coach/NotesStudy.h"
#include "coach/NotesStudyBar.h"
#include "coach/StudyIcons.h"
#include "coach/StudyRecords.h"
#include "design/NotesPopoverHeader.h"
#include "design/ToolBubble.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/motion/SeriesMotion.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace notes {

using study_records::textOf;

namespace {

// Kind and id together, such as "a:7", so books of different kinds may share an id. The colon
// means that a key is never empty, which leaves the empty key free to stand for "no book".
QString bookKey(const boost::json::object& book) { return textOf(book, "kind") + QLatin1Char(':') + textOf(book, "id"); }

// Both the public id and the token have to be present and non-empty; an empty string counts as
// signed out.
bool signedIn() {
    return NotesAccount::publicId() && !NotesAccount::publicId()->isEmpty() && NotesAccount::token() &&
           !NotesAccount::token()->isEmpty();
}

// The panel's timer mark and title over the choices.
class TimerTitle : public QWidget {
public:
    explicit TimerTitle(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(76); }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The mark takes y 2 to 38 and the title y 44 to 72, which fits the fixed height of 76.
        // The mark is centred by hand: at a width of 320 it starts at x = 142.
        paintStudyIcon(painter, StudyIcon::Timer, QRectF((width() - 36) / 2.0, 2, 36, 36),
                       QColor::fromRgba(scheme.primary));
        QFont title = font();
        title.setPixelSize(17);
        title.setWeight(QFont::DemiBold);
        painter.setFont(title);
        painter.setPen(QColor::fromRgba(scheme.onSurface));
        painter.drawText(QRectF(0, 44, width(), 28), Qt::AlignCenter, QStringLiteral("学びに集中する時間"));
    }
};

}  // namespace

// --- TimerChoice ---------------------------------------------------------------------------

TimerChoice::TimerChoice(const QString& label, const QString& selected,
                         std::vector<std::pair<QString, QString>> options,
                         std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), label_(label), selected_(selected), options_(std::move(options)),
      onChanged_(std::move(onChanged)), motion_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kClosedHeight);
    // The animation drives the widget's real height, not just its painting: each step sets a fixed
    // height, so the surrounding layout moves the widgets below along with it. shownHeight_ keeps
    // the unrounded value for the size hints and for a later reversal.
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownHeight_ = value.toDouble();
        setFixedHeight(int(std::lround(shownHeight_)));
        update();
    });
}

QString TimerChoice::selectedLabel() const {
    for (const auto& [key, text] : options_)
        if (key == selected_)
            return text;
    return {};
}

// The height that the current state leads to, which differs from shownHeight_ during the
// animation. Three options give 64 + 3 * 44 + 6 = 202 when expanded and 64 when collapsed.
int TimerChoice::targetHeight() const {
    return kClosedHeight + (expanded_ ? int(options_.size()) * kOptionHeight + 6 : 0);
}

QSize TimerChoice::sizeHint() const { return {280, int(std::lround(shownHeight_))}; }
QSize TimerChoice::minimumSizeHint() const { return {120, int(std::lround(shownHeight_))}; }

void TimerChoice::toggle() {
    // The flag flips first because targetHeight() reads it.
    expanded_ = !expanded_;
    motion_->stop();
    const int ms = series::SeriesMotion::duration(kAnimationMs);
    // With a duration of 0 the animation is skipped, and the three things its value handler would
    // do are done here at once.
    if (ms == 0) {
        shownHeight_ = targetHeight();
        setFixedHeight(targetHeight());
        update();
        return;
    }
    motion_->setDuration(ms);
    // Starting from the height shown now, not from the closed or open height, lets a tap in
    // mid-animation reverse it without a jump.
    motion_->setStartValue(shownHeight_);
    motion_->setEndValue(double(targetHeight()));
    motion_->start();
}

// An index outside the list, including the -1 that optionAt() gives for no row, does nothing.
// Choosing the option already selected still collapses the list and calls the callback.
void TimerChoice::choose(int index) {
    if (index < 0 || index >= int(options_.size()))
        return;
    const QString key = options_[size_t(index)].first;
    selected_ = key;
    if (expanded_)
        toggle();
    // The callback comes last because in the panel it leads to rebuild(), which may retire this
    // very widget. `key` is a copy, so it does not depend on options_ during the call.
    if (onChanged_)
        onChanged_(key);
}

// Rows follow directly below the closed part: y = 64 to 107 is row 0 and y = 108 starts row 1.
// With three options the 6 spare pixels from y = 196 compute to index 3 and give -1. A collapsing
// list already counts as closed, so its rows still on screen cannot be hit.
int TimerChoice::optionAt(QPoint point) const {
    if (!expanded_ || point.y() < kClosedHeight)
        return -1;
    const int index = (point.y() - kClosedHeight) / kOptionHeight;
    return index < int(options_.size()) ? index : -1;
}

void TimerChoice::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QPoint point = event->position().toPoint();
    if (point.y() < kClosedHeight)
        toggle();
    else
        choose(optionAt(point));
}

void TimerChoice::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    painter.setBrush(QColor::fromRgba(scheme.surfaceContainerHigh));
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it would otherwise
    // be cut in half at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(scheme.onSurfaceVariant));
    painter.drawText(QRectF(16, 10, width() - 60, 18), Qt::AlignLeft | Qt::AlignVCenter, label_);
    QFont value = font();
    value.setPixelSize(16);
    value.setWeight(QFont::Medium);
    painter.setFont(value);
    painter.setPen(QColor::fromRgba(scheme.onSurface));
    // The 60 pixels taken off the width keep the text clear of the arrow: at a width of 320 the
    // text ends at x = 276 and the arrow starts at x = 280.
    const QRectF valueBox(16, 30, width() - 60, 24);
    painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(value).elidedText(selectedLabel(), Qt::ElideRight, valueBox.width()));
    paintStudyIcon(painter, expanded_ ? StudyIcon::ChevronUp : StudyIcon::ChevronDown,
                   QRectF(width() - 40, 20, 24, 24), QColor::fromRgba(scheme.onSurfaceVariant));
    // The test is on the height and not on expanded_, so that the rows stay painted while the list
    // collapses.
    if (height() <= kClosedHeight)
        return;
    // While the height is moving the rows do not all fit; the clip also keeps them out of the
    // closed part above.
    painter.setClipRect(QRectF(0, kClosedHeight, width(), height() - kClosedHeight));
    for (int i = 0; i < int(options_.size()); ++i) {
        const QRectF row(8, kClosedHeight + i * kOptionHeight, width() - 16, kOptionHeight);
        const bool selected = options_[size_t(i)].first == selected_;
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(series::withOpacity(scheme.primary, 0.10)));
            painter.drawRoundedRect(row.adjusted(0, 2, 0, -2), 12, 12);
            paintStudyIcon(painter, StudyIcon::Check, QRectF(row.right() - 32, row.top() + 10, 24, 24),
                           QColor::fromRgba(scheme.primary));
        }
        painter.setFont(value);
        painter.setPen(QColor::fromRgba(scheme.onSurface));
        // The right inset of 44 leaves room for the check mark, which covers the span from 32 to 8
        // pixels before the row's right edge. It applies to unselected rows too, so a label is cut
        // at the same place whether selected or not.
        const QRectF text = row.adjusted(12, 0, -44, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(value).elidedText(options_[size_t(i)].second, Qt::ElideRight, text.width()));
    }
}

// --- StudyTimerPanel -----------------------------------------------------------------------

StudyTimerPanel::StudyTimerPanel(NotesStudy* model, QWidget* parent)
    : QWidget(parent), model_(model ? model : NotesStudy::instance()) {
    setObjectName(QStringLiteral("study-timer-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<StudyTimerPanel> guard(this);
    auto* close = new StudyIconButton(StudyIcon::Close, QStringLiteral("設定を閉じる"), 36);
    close->setObjectName(QStringLiteral("study-timer-close"));
    connect(close, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            Q_EMIT guard->closeRequested();
    });
    header_ = new NotesPopoverHeader(QStringLiteral("学習タイマー"), {}, QStringLiteral("設定を閉じる"), close);
    layout->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(20, 12, 20, 16);
    column_->setSpacing(12);
    scroll_->setWidget(body_);
    layout->addWidget(scroll_);

    if (model_) {
        // The connection comes before watch() and refresh(), so a change they report is not
        // missed. By now scroll_ and column_ exist, which rebuild() needs.
        connect(model_, &NotesStudy::changed, this, &StudyTimerPanel::rebuild);
        if (!model_->watching())
            model_->watch();
        else
            engine::whenDone(model_->refresh(), [](QFuture<void>) {});
    }
    // Signing in or out changes shownCategories() without the model having to change, so it needs
    // a rebuild of its own.
    connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, &StudyTimerPanel::rebuild);
    rebuild();
}

StudyTimerPanel::~StudyTimerPanel() = default;

// Signed out, the list is empty whatever the model holds. That carries through the methods below:
// no category, hence no offered books and no book, and a session can still be started without
// either.
QList<boost::json::object> StudyTimerPanel::shownCategories() const {
    if (!model_ || !signedIn())
        return {};
    return model_->categories();
}

std::optional<boost::json::object> StudyTimerPanel::effectiveCategory() const {
    const QList<boost::json::object> categories = shownCategories();
    if (categories.isEmpty())
        return std::nullopt;
    if (selectedCategory_)
        for (const boost::json::object& category : categories)
            if (textOf(category, "id") == *selectedCategory_)
                return category;
    // Without a selection, or when the selected id is no longer listed, the first category
    // applies. With categories 3 and 5 and a selection of 9 the result is 3. selectedCategory_ is
    // left alone, so the selection takes effect again if its category returns.
    return categories.front();
}

QList<boost::json::object> StudyTimerPanel::offeredBooks() const {
    const std::optional<boost::json::object> category = effectiveCategory();
    if (!category || !model_)
        return {};
    const QString id = textOf(*category, "id");
    QList<boost::json::object> books;
    // Ids are compared as text, so a book with category_id 5 matches a category whose id is the
    // string "5".
    for (const boost::json::object& book : model_->materials())
        if (textOf(book, "category_id") == id)
            books.append(book);
    return books;
}

// Searches only the books offered for the effective category, so a remembered key from elsewhere
// counts as no book.
std::optional<boost::json::object> StudyTimerPanel::effectiveBook() const {
    if (!selectedBook_)
        return std::nullopt;
    for (const boost::json::object& book : offeredBooks())
        if (bookKey(book) == *selectedBook_)
            return book;
    return std::nullopt;
}

// The height that limits the body: that of the window holding the panel, if there is one other
// than the panel itself, then that of the screen, then a fixed 800.
double StudyTimerPanel::screenHeight() const {
    if (const QWidget* top = window(); top && top != this && top->height() > 0)
        return top->height();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        return screen->geometry().height();
    return 800;
}

int StudyTimerPanel::bodyHeight() const { return bodyHeight(screenHeight()); }

// The conditions for the two choices have to match those in rebuild(), or the body is too short or
// leaves a gap. Two categories, some books and an error give 220 + 80 + 80 + 48 = 428. Expanded
// options are not counted; the scroll area takes them up.
int StudyTimerPanel::bodyHeight(double screen) const {
    if (model_ && model_->hasUnfinishedTimer())
        return kRunningHeight;
    int height = kIdleHeight;
    if (shownCategories().size() >= 2)
        height += kChoiceHeight;
    if (!offeredBooks().isEmpty())
        height += kChoiceHeight;
    if (error_)
        height += kErrorHeight;
    const double most = screen * 0.75;
    // std::clamp needs its lower bound not to exceed the upper one. At a height of 280 three
    // quarters are 210, below the 220 of the idle body, so the idle height wins; at 500 the limit
    // is 375.
    if (most < kIdleHeight)
        return kIdleHeight;
    return int(std::clamp(double(height), double(kIdleHeight), most));
}

QSize StudyTimerPanel::sizeHint() const { return {kWidth, header_->sizeHint().height() + bodyHeight()}; }

void StudyTimerPanel::selectCategory(const QString& id) {
    selectedCategory_ = id;
    // A book belongs to a category, so the old choice is dropped together with it.
    selectedBook_.reset();
    rebuild();
}

void StudyTimerPanel::selectBook(const QString& key) {
    if (key.isEmpty())
        selectedBook_.reset();
    else
        selectedBook_ = key;
    rebuild();
}

void StudyTimerPanel::startSession() {
    // A second call while a start is under way is ignored, so one panel does not start two
    // sessions.
    if (starting_ || !model_)
        return;
    starting_ = true;
    error_.reset();
    // Shows the disabled button and takes away an old error before the model is called.
    rebuild();
    QPointer<StudyTimerPanel> guard(this);
    QFuture<void> started;
    // An exception thrown by the call itself is turned into a failed future, so that it takes the
    // same path as a later failure. Otherwise starting_ would stay true and the button disabled.
    try {
        started = model_->start(effectiveCategory(), effectiveBook());
    } catch (...) {
        started = engine::failedFuture<void>(std::current_exception());
    }
    // The panel may be closed before the start ends, hence the guard. A FormatError brings its own
    // message; other failures show the storage message.
    engine::whenDone(started, [guard](QFuture<void> done) {
        if (!guard)
            return;
        if (const std::exception_ptr failure = engine::failureOf(done)) {
            try {
                std::rethrow_exception(failure);
            } catch (const FormatError& error) {
                guard->error_ = error.message();
            } catch (...) {
                guard->error_ = kStoreFailed;
            }
        }
        // Reset before rebuild(), which reads it for the button's state.
        guard->starting_ = false;
        guard->rebuild();
        // The model decides about closing, not the absence of an error: the panel closes when
        // there is an unfinished timer and otherwise stays open, showing the error if there was
        // one.
        if (guard->model_ && guard->model_->hasUnfinishedTimer())
            Q_EMIT guard->closeRequested();
    });
}

void StudyTimerPanel::rebuild() {
    const bool running = model_ && model_->hasUnfinishedTimer();
    const QList<boost::json::object> categories = shownCategories();
    const std::optional<boost::json::object> category = effectiveCategory();
    const QList<boost::json::object> books = offeredBooks();
    const std::optional<boost::json::object> book = effectiveBook();
    // The signature covers what the widgets below are built from. A new value that is shown has to
    // be added here, or a change to it will not appear. It is never empty because of the
    // separators, so the first call does build.
    QStringList parts{running ? QStringLiteral("run") : QStringLiteral("idle"), error_.value_or(QString()),
                      QString::number(int(starting_))};
    for (const boost::json::object& c : categories)
        parts << textOf(c, "id") + QLatin1Char('=') + textOf(c, "name");
    parts << (category ? textOf(*category, "id") : QString());
    for (const boost::json::object& b : books)
        parts << bookKey(b) + QLatin1Char('=') + textOf(b, "title");
    parts << (book ? bookKey(*book) : QString());
    const QString signature = parts.join(QChar(0x1f));
    const int body = bodyHeight();
    // Set before the comparison, because the window's height can change the limit while the
    // content stays the same.
    scroll_->setFixedHeight(body);
    // Keeping the widgets when nothing shown has changed lets an expanded choice stay open, and
    // its animation go on, through repeated change signals.
    if (signature == builtSignature_) {
        updateGeometry();
        return;
    }
    builtSignature_ = signature;

    // takeAt() hands over the layout item but not its widget, so both are dealt with. The widgets
    // go through deleteLater() because this can run inside a signal or callback of one of them,
    // such as the start button's click; they are hidden at once since they live on until the event
    // loop. The bar is spared so that it can be reused.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != bar_) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared by hand, as a QPointer only empties itself once the widget is really destroyed. The
    // same goes for the pointers below.
    if (!running && bar_) {
        bar_->deleteLater();
        bar_.clear();
    }
    categoryChoice_.clear();
    bookChoice_.clear();
    start_.clear();
    errorLabel_.clear();
    QPointer<StudyTimerPanel> guard(this);

    if (running) {
        if (!bar_) {
            bar_ = new NotesStudyBar(model_, true, body_);
            bar_->setFixedHeight(NotesStudyBar::kEmbeddedHeight);
        }
        column_->addWidget(bar_);
        bar_->show();
    } else {
        column_->addWidget(new TimerTitle);
        // A single category is used without asking, through the fallback in effectiveCategory().
        if (categories.size() >= 2) {
            std::vector<std::pair<QString, QString>> options;
            for (const boost::json::object& c : categories)
                options.emplace_back(textOf(c, "id"), textOf(c, "name"));
            categoryChoice_ = new TimerChoice(QStringLiteral("カテゴリー"), category ? textOf(*category, "id") : QString(),
                                              std::move(options), [guard](const QString& key) {
                                                  if (guard)
                                                      guard->selectCategory(key);
                                              });
            categoryChoice_->setObjectName(QStringLiteral("study-timer-category"));
            column_->addWidget(categoryChoice_);
        }
        if (!books.isEmpty()) {
            // The first option has the empty key, which selectBook() takes as no book and which is
            // also selected when there is no effective book.
            std::vector<std::pair<QString, QString>> options{{QString(), kNoBook}};
            for (const boost::json::object& b : books)
                options.emplace_back(bookKey(b), textOf(b, "title"));
            bookChoice_ = new TimerChoice(QStringLiteral("参考書"), book ? bookKey(*book) : QString(), std::move(options),
                                          [guard](const QString& key) {
                                              if (guard)
                                                  guard->selectBook(key);
                                          });
            bookChoice_->setObjectName(QStringLiteral("study-timer-book"));
            column_->addWidget(bookChoice_);
        }
        start_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("スタート"));
        start_->setObjectName(QStringLiteral("study-timer-start"));
        start_->setFullyRounded(true);
        start_->setMinimumButtonHeight(48);
        start_->setEnabled(!starting_);
        // Copied into the painter function, which outlives this call. The copy cannot go stale:
        // starting_ is part of the signature, so a change builds a new button.
        const bool spinning = starting_;
        start_->setLeadingIcon(NotesActionButton::paintedIcon([spinning](QPainter& painter, const QColor& color) {
            if (spinning) {
                painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
                // Qt counts arc angles in sixteenths of a degree: from the top, 270 degrees
                // clockwise.
                painter.drawArc(QRectF(2, 2, 14, 14), 90 * 16, -270 * 16);
            } else {
                paintStudyIcon(painter, StudyIcon::Play, QRectF(0, 0, 18, 18), color);
            }
        }));
        connect(start_, &QAbstractButton::clicked, this, &StudyTimerPanel::startSession);
        column_->addWidget(start_);
    }
    if (error_) {
        errorLabel_ = new QLabel(*error_);
        errorLabel_->setObjectName(QStringLiteral("study-timer-error"));
        errorLabel_->setWordWrap(true);
        QPalette palette = errorLabel_->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(series::Theme::of(this).colorScheme.error));
        errorLabel_->setPalette(palette);
        column_->addWidget(errorLabel_);
    }
    // Takes up spare height, so the content stays at the top of the body.
    column_->addStretch(1);
    updateGeometry();
}

// --- openStudyTimer -----------------------------------------------------------------------

QFuture<void> openStudyTimer(QWidget* context, QWidget* anchor) {
    NotesStudy* study = NotesStudy::instance();
    const QPointer<QWidget> shown(context);
    const QPointer<QWidget> anchorKey(anchor);
    auto promise = engine::startedPromise<void>();
    engine::whenDone(study->load(), [shown, anchorKey, promise](QFuture<void> loaded) {
        (void)engine::failureOf(loaded);
        // Loading takes time, so the context may be gone or hidden by now; then nothing is opened.
        // A failed load does not stop the panel from opening.
        if (!shown || !shown->isVisible()) {
            promise->finish();
            return;
        }
        ToolBubbleOptions options;
        options.anchorGap = 2;
        options.anchorKey = anchorKey;
        options.compact = true;
        options.solidSurface = true;
        options.centered = false;
        options.tail = true;
        options.maxWidth = 520;
        options.maxHeight = 640;
        QFuture<QVariant> bubble = showToolBubble(
            shown,
            [](QWidget* parent) {
                // Without a model the panel takes NotesStudy::instance(), the one just loaded.
                auto* panel = new StudyTimerPanel(nullptr, parent);
                QPointer<StudyTimerPanel> guard(panel);
                QObject::connect(panel, &StudyTimerPanel::closeRequested, panel, [guard] {
                    if (guard)
                        popToolBubble(guard);
                });
                return panel;
            },
            options);
        // The bubble's result is not used; its end, however it comes, ends the caller's future.
        engine::whenDone(bubble, [promise](QFuture<QVariant>) { promise->finish(); });
    });
    return promise->future();
}

}  // namespace notes
