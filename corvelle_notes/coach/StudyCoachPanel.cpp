#include "coach/StudyCoachPanel.h"

#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "coach/AiSharingDialog.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachActions.h"
#include "coach/CoachAnswerText.h"
#include "coach/CoachCardList.h"
#include "coach/CoachTextField.h"
#include "coach/CoachIcons.h"
#include "coach/CoachQuestionModePicker.h"
#include "coach/CoachQuiz.h"
#include "coach/GuestCoach.h"
#include "coach/NotesStudy.h"
#include "coach/StudyCoachClient.h"
#include "coach/StudyCoachHistory.h"
#include "coach/StudyCoachPrompt.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesImageSheet.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "shell/LoadingSpinner.h"
#include "shell/NotesActionButton.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include <algorithm>

namespace notes {

namespace {

QString text(const boost::json::object& object, const char* key) {
    return servicejson::textMember(object, key).value_or(QString());
}

QString nowId() { return QString::number(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000); }

// A message's questions; entries that are not quiz items are skipped.
QList<StudyCoachQuestion> questionsOf(const boost::json::object& message) {
    QList<StudyCoachQuestion> questions;
    const boost::json::value* list = servicejson::find(message, "questions");
    if (!list || !list->is_array())
        return questions;
    for (const boost::json::value& entry : list->as_array()) {
        if (!entry.is_object())
            continue;
        const boost::json::object& item = entry.as_object();
        const std::optional<QString> question = servicejson::textMember(item, "question");
        const std::optional<QString> answer = servicejson::textMember(item, "answer");
        if (!question || !answer)
            continue;
        questions.append({*question, *answer, servicejson::textMember(item, "explanation").value_or(QString())});
    }
    return questions;
}

// A stored index list: integer entries only.
QList<int> indicesOf(const boost::json::object& message, const char* key) {
    QList<int> indices;
    const boost::json::value* list = servicejson::find(message, key);
    if (!list || !list->is_array())
        return indices;
    for (const boost::json::value& entry : list->as_array())
        if (entry.is_int64() && entry.as_int64() >= 0 && entry.as_int64() < 1000)
            indices.append(int(entry.as_int64()));
        else if (entry.is_uint64() && entry.as_uint64() < 1000)
            indices.append(int(entry.as_uint64()));
    return indices;
}

QList<boost::json::object> messagesOf(const boost::json::object& thread) {
    QList<boost::json::object> messages;
    const boost::json::value* list = servicejson::find(thread, "messages");
    if (!list || !list->is_array())
        return messages;
    for (const boost::json::value& entry : list->as_array())
        if (entry.is_object())
            messages.append(entry.as_object());
    return messages;
}

boost::json::array intArray(const QList<int>& values) {
    boost::json::array array;
    for (const int v : values)
        array.emplace_back(v);
    return array;
}

// A wrapped label that keeps its heights for the last few widths of its text and font, so
// that the cards of a long thread are not measured again on every pass of the layouts.
class KeptHeightLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override {
        if (text() != measuredText_ || font() != measuredFont_) {
            heights_.clear();
            measuredText_ = text();
            measuredFont_ = font();
        }
        for (const QSize& known : heights_)
            if (known.width() == width)
                return known.height();
        const int height = QLabel::heightForWidth(width);
        if (heights_.size() >= kKeptHeights)
            heights_.removeFirst();
        heights_.append(QSize(width, height));
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    // A card is asked for its size hint's width, the list's width with and without the
    // scroll bar, and a few more while it first appears.
    static constexpr int kKeptHeights = 8;
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QList<QSize> heights_;
};

template <typename Label = QLabel>
Label* label(const QString& text, int size, QWidget* parent, int weight = QFont::Normal) {
    auto* line = new Label(text, parent);
    QFont f = line->font();
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    line->setFont(f);
    line->setWordWrap(true);
    return line;
}

// The question picture in a square, fitted inside; a tap opens it full size.
class SourceImage : public QWidget {
public:
    explicit SourceImage(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    void setImage(const QByteArray& png) {
        image_ = QImage::fromData(png);
        update();
    }
    const QImage& image() const { return image_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return QSize(320, 320); }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int side = std::min(width(), height());
        const QRect square((width() - side) / 2, 0, side, side);
        painter.fillRect(square, QColor(255, 255, 255));
        if (image_.isNull())
            return;
        const QSize fitted = image_.size().scaled(square.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(square.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), image_);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap && !image_.isNull() && rect().contains(event->position().toPoint()))
            onTap();
    }

private:
    QImage image_;
};

// A rounded card on the surface-container colour; a tap runs onTap.
class MessageCard : public QWidget {
public:
    explicit MessageCard(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        painter.setBrush(QColor::fromRgba(scheme.surfaceContainerLow));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap && rect().contains(event->position().toPoint()))
            onTap();
    }
};

// The indeterminate line shown while busy.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget* parent) : QWidget(parent) {
        setFixedHeight(4);
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            phase_ = (phase_ + 1) % 120;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(scheme.surfaceContainerHighest));
        const double w = width() * 0.3;
        const double x = (width() + w) * phase_ / 120.0 - w;
        painter.fillRect(QRectF(x, 0, w, height()), QColor::fromRgba(scheme.primary));
    }

private:
    QTimer timer_;
    int phase_ = 0;
};

// The book glyph of the citation chip.
NotesActionButton::IconPainter bookIcon() {
    return NotesActionButton::paintedIcon([](QPainter& painter, const QColor& color) {
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(3, 2.5, 12, 13), 1.5, 1.5);
        painter.drawLine(QPointF(6, 2.5), QPointF(6, 15.5));
    });
}

// The sticky-note glyph.
NotesActionButton::IconPainter stickyIcon() {
    return NotesActionButton::paintedIcon([](QPainter& painter, const QColor& color) {
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        paintStickyNote(painter, QRectF(0, 0, 18, 18));
    });
}

}  // namespace

struct StudyCoachPanelFlow {
    static AsyncTask<void> load(QPointer<StudyCoachPanel> panel) {
        bool failed = false;
        try {
            const QFuture<void> loading = panel->history_->load();
            co_await loading;
        } catch (...) {
            failed = true;
        }
        if (!panel)
            co_return;
        if (panel->sameAccount()) {
            try {
                const CoachPage& current = panel->current();
                if (current.wholePage) {
                    for (const boost::json::object& thread : panel->history_->threads())
                        if (text(thread, "noteId") == current.source.noteId) {
                            panel->threadId_ = text(thread, "id");
                            break;
                        }
                }
                if (panel->threadId_.isEmpty())
                    panel->newThread();
                const QFuture<QByteArray> rendering = current.loadImage();
                const QByteArray png = co_await rendering;
                if (!panel)
                    co_return;
                panel->image_ = png;
            } catch (...) {
                failed = true;
            }
            if (!panel)
                co_return;
            if (failed)
                panel->error_ = StudyCoachPanel::kLoadFailed;
        }
        if (panel->shown_) {
            panel->busy_ = false;
            panel->rebuild();
        }
    }

    static AsyncTask<void> loadPreview(QPointer<StudyCoachPanel> panel) {
        std::optional<QByteArray> png;
        try {
            const QFuture<QByteArray> rendering = panel->current().loadImage();
            png = co_await rendering;
        } catch (...) {
        }
        if (!panel)
            co_return;
        panel->image_ = png;
        if (!png)
            panel->error_ = StudyCoachPanel::kLoadFailed;
        panel->mode_ = QStringLiteral("answer");
        panel->busy_ = false;
        boost::json::object thread{{"id", "preview"}, {"messages", boost::json::array()}};
        if (panel->options_.previewAnswer) {
            boost::json::object message{{"id", "preview-answer"},
                                        {"mode", "answer"},
                                        {"question", "この式の考え方を教えて"},
                                        {"text", servicejson::string(*panel->options_.previewAnswer)},
                                        {"source", panel->current().source.toJson()}};
            thread["messages"].as_array().emplace_back(std::move(message));
        }
        panel->previewThread_ = std::move(thread);
        panel->rebuild();
    }

    static AsyncTask<void> changeSource(QPointer<StudyCoachPanel> panel, int index) {
        if (panel->busy_ || index < 0 || index >= panel->options_.pages.size())
            co_return;
        panel->page_ = index;
        panel->image_.reset();
        panel->busy_ = true;
        panel->error_.reset();
        panel->hintStep_ = 0;
        panel->rebuild();
        try {
            const QFuture<QByteArray> rendering = panel->current().loadImage();
            const QByteArray png = co_await rendering;
            if (!panel)
                co_return;
            panel->image_ = png;
        } catch (...) {
            if (!panel)
                co_return;
            panel->error_ = StudyCoachPanel::kPageFailed;
        }
        if (panel->shown_) {
            panel->busy_ = false;
            panel->rebuild();
        }
    }

    static AsyncTask<void> send(QPointer<StudyCoachPanel> panel, bool revealAnswer) {
        if (panel->options_.preview || panel->consentOpen_ || panel->busy_ || !panel->sameAccount() ||
            !panel->threadRecord())
            co_return;
        if (!panel->owner_) {
            const QFuture<void> asking = showCoachLoginRequired(panel);
            co_await asking;
            co_return;
        }
        const CoachPage page = panel->current();
        CoachSource source{page.source.noteId, page.source.pageId, page.source.label, QString()};
        QString question = panel->field_->toPlainText().trimmed();
        if (question.isEmpty())
            question = StudyCoachPanel::defaultQuestion(panel->mode_);

        const bool figure = panel->mode_ == QLatin1String("drawing") ||
                            (panel->options_.isFigureRequest && panel->options_.isFigureRequest(question));
        if (figure) {
            if (!panel->options_.onDrawFigure) {
                panel->setError(StudyCoachPanel::kOpenANote);
                panel->rebuild();
                co_return;
            }
            panel->busy_ = true;
            panel->rebuild();
            bool added = false;
            try {
                const QFuture<bool> drawing = panel->options_.onDrawFigure(question, page);
                added = co_await drawing;
            } catch (...) {
            }
            if (!panel)
                co_return;
            panel->busy_ = false;
            if (added && panel->shown_) {
                panel->requestClose();
                co_return;
            }
            panel->rebuild();
            co_return;
        }

        panel->consentOpen_ = true;
        bool agreed = false;
        try {
            const QFuture<bool> asking = confirmAiSharing(
                panel->options_.sharing ? *panel->options_.sharing : aiSharingStepsFor(panel), 1, true, true);
            agreed = co_await asking;
        } catch (...) {
        }
        if (!panel)
            co_return;
        panel->consentOpen_ = false;
        if (!agreed || !panel->sameAccount())
            co_return;
        panel->busy_ = true;
        panel->error_.reset();
        const int next = std::min(std::max(panel->hintStep_ + 1, 1), 3);
        panel->rebuild();
        try {
            QString context;
            const QList<boost::json::object> messages = panel->messages();
            for (qsizetype i = messages.size() - 1; i >= 0; --i) {
                const boost::json::object& earlier = messages[i];
                const boost::json::value* stored = servicejson::find(earlier, "source");
                if (!stored || !stored->is_object() || text(earlier, "mode") == QLatin1String("quiz"))
                    continue;
                if (text(stored->as_object(), "pageId") != source.pageId || text(stored->as_object(), "text") != source.text)
                    continue;
                context = firstCodePoints(text(earlier, "question") + QStringLiteral("\n") + text(earlier, "text"),
                                          StudyCoachPanel::kContextLength);
                break;
            }
            const QString promptMode = revealAnswer ? QStringLiteral("answer") : panel->mode_;
            const QString promptQuestion = revealAnswer ? question + StudyCoachPanel::kRevealSentence : question;
            const QString prompt = studyCoachPrompt(panel->questionCount_, panel->difficulty_, next, promptMode, context,
                                                    promptQuestion, source);
            if (!panel->image_)
                throw FormatError(StudyCoachPanel::kImageNotReady);
            const QFuture<StudyCoachReply> sending =
                panel->client_->sendImage(prompt, *panel->image_, source.label + QStringLiteral("\n") + question);
            const StudyCoachReply reply = co_await sending;
            if (!panel)
                co_return;
            if (panel->sameAccount()) {
                if (panel->mode_ == QLatin1String("quiz") && reply.questions.isEmpty())
                    throw FormatError(StudyCoachPanel::kQuizWithoutQuestions);
                boost::json::object record;
                record["id"] = servicejson::string(nowId());
                record["question"] = servicejson::string(question);
                record["mode"] = servicejson::string(promptMode);
                record["hintStep"] = panel->mode_ == QLatin1String("hint") && !revealAnswer ? next : 0;
                record["source"] = source.toJson();
                record["imageQuestion"] = true;
                for (const auto& [key, value] : reply.toJson())
                    record[key] = value;
                record["wrong"] = boost::json::array();
                record["correct"] = boost::json::array();
                boost::json::object* thread = panel->threadRecord();
                if (thread) {
                    boost::json::array list;
                    if (const boost::json::value* old = servicejson::find(*thread, "messages"); old && old->is_array())
                        list = old->as_array();
                    list.emplace_back(std::move(record));
                    if (list.size() > std::size_t(StudyCoachHistory::kMaxMessages))
                        list.erase(list.begin());
                    (*thread)["messages"] = std::move(list);
                }
                panel->rebuild();
                try {
                    const QFuture<void> saving = panel->history_->save();
                    co_await saving;
                } catch (...) {
                    if (panel)
                        panel->error_ = StudyCoachPanel::kNotSaved;
                }
                if (!panel)
                    co_return;
                if (panel->sameAccount()) {
                    if (panel->mode_ == QLatin1String("hint") && !revealAnswer)
                        panel->hintStep_ = next;
                    QPointer<StudyCoachPanel> scrolled = panel;
                    QTimer::singleShot(0, panel, [scrolled] {
                        if (!scrolled || !scrolled->dialog_ || !scrolled->dialog_->scrollArea())
                            return;
                        QScrollBar* bar = scrolled->dialog_->scrollArea()->verticalScrollBar();
                        auto* motion = new QPropertyAnimation(bar, "value", bar);
                        motion->setDuration(250);
                        motion->setEasingCurve(QEasingCurve::OutCubic);
                        motion->setEndValue(bar->maximum());
                        // The list may still grow under the new card while it runs: the
                        // motion ends at the end there is then.
                        QObject::connect(bar, &QScrollBar::rangeChanged, motion,
                                         [motion](int, int maximum) { motion->setEndValue(maximum); });
                        motion->start(QAbstractAnimation::DeleteWhenStopped);
                    });
                }
            }
        } catch (const FormatError& failure) {
            if (panel)
                panel->error_ = failure.message();
        } catch (...) {
            if (panel)
                panel->error_ = StudyCoachPanel::kSendFailed;
        }
        if (!panel)
            co_return;
        panel->busy_ = false;
        panel->rebuild();
    }

    static AsyncTask<void> showAnswer(QPointer<StudyCoachPanel> panel, boost::json::object message) {
        const QFuture<bool> asking = panel->options_.answerSheet
                                         ? panel->options_.answerSheet(message)
                                         : showStudyCoachAnswer(panel, text(message, "text"), panel->busy_);
        const bool add = co_await asking;
        if (!panel || !add)
            co_return;
        const QFuture<void> pasting = panel->paste(message);
        co_await pasting;
    }

    static AsyncTask<void> paste(QPointer<StudyCoachPanel> panel, boost::json::object message) {
        const QString pasted = StudyCoachPanel::pasteText(message);
        const QFuture<std::optional<CoachPasteChoice>> asking =
            panel->options_.pasteSheet ? panel->options_.pasteSheet(pasted) : showCoachPasteSheet(panel, pasted);
        const std::optional<CoachPasteChoice> choice = co_await asking;
        if (!panel || !choice || !panel->sameAccount())
            co_return;
        panel->busy_ = true;
        panel->error_.reset();
        panel->rebuild();
        try {
            const boost::json::value* stored = servicejson::find(message, "source");
            const CoachSource source = CoachSource::fromJson(stored && stored->is_object() ? stored->as_object()
                                                                                         : boost::json::object());
            if (!panel->options_.onPaste)
                throw FormatError(StudyCoachPanel::kPasteFailed);
            const QFuture<void> pasting = panel->options_.onPaste(choice->text, source, choice->kind);
            co_await pasting;
        } catch (...) {
            if (panel)
                panel->error_ = StudyCoachPanel::kPasteFailed;
        }
        if (panel && panel->shown_) {
            panel->busy_ = false;
            panel->rebuild();
        }
    }

    static AsyncTask<void> retrySave(QPointer<StudyCoachPanel> panel) {
        if (panel->busy_)
            co_return;
        try {
            const QFuture<void> saving = panel->history_->save();
            co_await saving;
            if (panel) {
                panel->error_.reset();
                panel->rebuild();
            }
        } catch (...) {
        }
    }

    static AsyncTask<void> saveMarks(QPointer<StudyCoachPanel> panel) {
        try {
            const QFuture<void> saving = panel->history_->save();
            co_await saving;
        } catch (...) {
            if (panel) {
                panel->error_ = StudyCoachPanel::kMarksNotSaved;
                panel->rebuild();
            }
        }
    }
};

StudyCoachPanel::StudyCoachPanel(StudyCoachPanelOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), owner_(NotesAccount::publicId()) {
    Q_ASSERT(!options_.pages.isEmpty());
    page_ = std::clamp(options_.initialPage, 0, int(options_.pages.size()) - 1);
    client_ = new StudyCoachClient(this);
    coachActions_ = new CoachActions(owner_, &client_->session(), NotesStudy::instance(), this);
    history_ = std::make_unique<StudyCoachHistory>(owner_.value_or(QStringLiteral("guest")), options_.store);
    setMaximumSize(kMaxWidth, kMaxHeight);

    body_ = new QWidget();
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);

    labelLine_ = label(current().source.label, 12, body_);
    labelLine_->setObjectName(QStringLiteral("study-coach-label"));
    labelLine_->setWordWrap(false);
    column_->addWidget(labelLine_);

    chooserRow_ = new QWidget(body_);
    new QVBoxLayout(chooserRow_);
    chooserRow_->layout()->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(chooserRow_);

    sourceCard_ = new QWidget(body_);
    sourceCard_->setObjectName(QStringLiteral("study-coach-source"));
    new QVBoxLayout(sourceCard_);
    sourceCard_->layout()->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(sourceCard_, 0, Qt::AlignHCenter);

    cardsArea_ = new CoachCardList(12, body_);
    cardsArea_->setObjectName(QStringLiteral("study-coach-messages"));
    column_->addWidget(cardsArea_);

    progress_ = new ProgressLine(body_);
    column_->addWidget(progress_);
    accountLine_ = label(kAccountChanged, 13, body_);
    column_->addWidget(accountLine_);
    errorLine_ = label(QString(), 13, body_);
    errorLine_->setObjectName(QStringLiteral("study-coach-error"));
    column_->addWidget(errorLine_);
    retryButton_ = new NotesActionButton(NotesActionButton::Kind::Outlined, kRetrySave, body_);
    retryButton_->setObjectName(QStringLiteral("study-coach-retry-save"));
    connect(retryButton_, &QAbstractButton::clicked, this, [this] { (void)retrySave(); });
    column_->addWidget(retryButton_, 0, Qt::AlignLeft);

    picker_ = new CoachQuestionModePicker(mode_, [this](const QString& mode) { setMode(mode); }, body_);
    column_->addWidget(picker_);

    quizRow_ = new QWidget(body_);
    {
        auto* row = new QHBoxLayout(quizRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        QList<series::SeriesSelectItem> counts;
        for (int n = 1; n <= 5; ++n)
            counts.append({n, series::SeriesView::text(QString::number(n) + QStringLiteral("問"))});
        auto* count = countSelect_ = new series::SeriesSelect(counts, questionCount_, [this](const QVariant& v) { setQuestionCount(v.toInt()); },
                                               {}, quizRow_);
        count->setObjectName(QStringLiteral("study-coach-count"));
        QList<series::SeriesSelectItem> levels;
        for (const char16_t* level : {u"基礎", u"標準", u"応用"})
            levels.append({QString::fromUtf16(level), series::SeriesView::text(QString::fromUtf16(level))});
        auto* difficulty = difficultySelect_ = new series::SeriesSelect(levels, difficulty_,
                                                    [this](const QVariant& v) { setDifficulty(v.toString()); }, {}, quizRow_);
        difficulty->setObjectName(QStringLiteral("study-coach-difficulty"));
        row->addWidget(count, 1);
        row->addWidget(difficulty, 1);
    }
    column_->addWidget(quizRow_);

    column_->addWidget(label(QStringLiteral("質問・リクエスト（任意）"), 13, body_, QFont::DemiBold));
    field_ = new CoachTextField(body_);
    field_->setObjectName(QStringLiteral("study-coach-question"));
    {
        const int line = field_->fontMetrics().lineSpacing();
        field_->setMinimumHeight(2 * line + 16);
        field_->setMaximumHeight(4 * line + 16);
    }
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // At most 180 characters, no counter; every edit starts the hint sequence again.
        const QString typed = field_->toPlainText();
        if (typed.size() > kQuestionLength) {
            QTextCursor cursor = field_->textCursor();
            field_->setPlainText(typed.left(kQuestionLength));
            cursor.setPosition(kQuestionLength);
            field_->setTextCursor(cursor);
        }
        hintStep_ = 0;
        if (sendButton_)
            sendButton_->setText(sendLabel());
        if (revealButton_)
            revealButton_->setVisible(mode_ == QLatin1String("hint") && hintStep_ > 0);
    });
    column_->addWidget(field_);

    revealButton_ = new NotesActionButton(NotesActionButton::Kind::Outlined, kRevealAnswer, body_);
    revealButton_->setObjectName(QStringLiteral("study-coach-reveal"));
    connect(revealButton_, &QAbstractButton::clicked, this, [this] { (void)send(true); });
    column_->addWidget(revealButton_);

    sendButton_ = new NotesActionButton(NotesActionButton::Kind::Filled, sendLabel(), body_);
    sendButton_->setObjectName(QStringLiteral("study-coach-send"));
    sendButton_->setMinimumButtonHeight(48);
    // The coach's face, 20 px, greeting from a press until a moment after it, as the
    // face does wherever it stands.
    auto* greeting = new QTimer(sendButton_);
    greeting->setSingleShot(true);
    greeting->setInterval(AnimatedSagebloomIcon::kGreetingMs);
    connect(greeting, &QTimer::timeout, sendButton_, qOverload<>(&QWidget::update));
    connect(sendButton_, &QAbstractButton::pressed, greeting, [greeting, button = sendButton_] {
        greeting->start();
        button->update();
    });
    sendButton_->setLeadingIconSize(20);
    sendButton_->setLeadingIcon([greeting](QRgb color, qreal ratio) {
        QImage image(QSize(20, 20) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSagebloomFace(painter, QRectF(0, 0, 20, 20), QColor::fromRgba(color), greeting->isActive());
        return image;
    });
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { (void)send(); });
    column_->addWidget(sendButton_);
    // Room left over stays below the form.
    column_->addStretch(1);

    series::SeriesGlassIconButtonOptions close;
    close.tooltip = QStringLiteral("閉じる");
    close.onPressed = [this] { requestClose(); };
    auto* closeButton = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")), close);
    closeButton->setObjectName(QStringLiteral("study-coach-close"));
    GlassDialogOptions dialog;
    dialog.title = kTitle;
    dialog.content = body_;
    dialog.leading = closeButton;
    dialog.maxWidth = kMaxWidth;
    dialog.maxHeight = kMaxHeight;
    dialog.expand = true;
    dialog_ = new GlassDialog(std::move(dialog), this);

    rebuild();
    QPointer<StudyCoachPanel> self(this);
    if (options_.preview)
        (void)StudyCoachPanelFlow::loadPreview(self);
    else
        (void)StudyCoachPanelFlow::load(self);
}

StudyCoachPanel::~StudyCoachPanel() { close(); }

void StudyCoachPanel::close() {
    if (!shown_)
        return;
    shown_ = false;
    client_->dispose();
}

void StudyCoachPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dialog_->setGeometry(rect());
    updateControls();
}

int StudyCoachPanel::sourceCardWidth(double height, double width, double keyboard, bool quiz) {
    const double limit = std::clamp(width - 32, 140.0, 320.0);
    return int(std::clamp(height + keyboard - (quiz ? 540 : 450), 140.0, limit));
}

QString StudyCoachPanel::modeLabel(const QString& mode) {
    if (mode == QLatin1String("answer"))
        return QStringLiteral("答えを聞く");
    if (mode == QLatin1String("hint"))
        return QStringLiteral("段階ヒント");
    if (mode == QLatin1String("review"))
        return QStringLiteral("途中式・解答の添削");
    if (mode == QLatin1String("quiz"))
        return QStringLiteral("確認問題");
    return QStringLiteral("質問");
}

QString StudyCoachPanel::defaultQuestion(const QString& mode) {
    if (mode == QLatin1String("answer"))
        return QStringLiteral("この問題の答えと解き方を教えてください。");
    if (mode == QLatin1String("hint"))
        return QStringLiteral("この問題のヒントをください。");
    if (mode == QLatin1String("review"))
        return QStringLiteral("この途中式と解答を添削してください。");
    if (mode == QLatin1String("drawing"))
        return QStringLiteral("囲った資料が関数の式なら、その式のグラフを描いてください。図形の条件なら、その条件に合う図を描いてください。文字の模写ではなく数学の図を作成してください。");
    return QStringLiteral("この資料から学習を助けてください。");
}

QString StudyCoachPanel::sendLabel() const {
    if (!owner_)
        return QStringLiteral("ログインしてください");
    if (mode_ == QLatin1String("answer"))
        return QStringLiteral("答えを聞く");
    if (mode_ == QLatin1String("hint"))
        return QStringLiteral("ヒント ") + QString::number(std::min(hintStep_ + 1, 3)) + QStringLiteral("/3");
    if (mode_ == QLatin1String("quiz"))
        return QStringLiteral("確認問題を作成");
    return current().wholePage ? QStringLiteral("このページを質問する") : QStringLiteral("囲って質問する");
}

QString StudyCoachPanel::pasteText(const boost::json::object& message) {
    if (text(message, "mode") == QLatin1String("quiz")) {
        QStringList blocks;
        for (const StudyCoachQuestion& q : questionsOf(message))
            blocks.append(q.question + QStringLiteral("\n解答：") + q.answer + QStringLiteral("\n") + q.explanation);
        return blocks.join(QStringLiteral("\n\n"));
    }
    return coachPlainText(text(message, "text"));
}

bool StudyCoachPanel::sameAccount() const { return shown_ && NotesAccount::publicId() == owner_; }

boost::json::object* StudyCoachPanel::threadRecord() {
    if (previewThread_)
        return &*previewThread_;
    if (threadId_.isEmpty())
        return nullptr;
    for (boost::json::object& thread : history_->threads())
        if (text(thread, "id") == threadId_)
            return &thread;
    return nullptr;
}

const boost::json::object* StudyCoachPanel::thread() const { return const_cast<StudyCoachPanel*>(this)->threadRecord(); }

QList<boost::json::object> StudyCoachPanel::messages() const {
    const boost::json::object* record = thread();
    return record ? messagesOf(*record) : QList<boost::json::object>();
}

void StudyCoachPanel::newThread() {
    const QString id = nowId();
    boost::json::object thread{{"id", servicejson::string(id)},
                               {"noteId", servicejson::string(current().source.noteId)},
                               {"title", servicejson::string(current().source.label)},
                               {"messages", boost::json::array()}};
    QList<boost::json::object>& threads = history_->threads();
    threads.prepend(std::move(thread));
    while (threads.size() > StudyCoachHistory::kMaxThreads)
        threads.removeLast();
    threadId_ = id;
    hintStep_ = 0;
}

QList<boost::json::object> StudyCoachPanel::chooserThreads() const {
    QList<boost::json::object> threads;
    if (!current().wholePage || previewThread_)
        return threads;
    for (const boost::json::object& thread : history_->threads())
        if (text(thread, "noteId") == current().source.noteId)
            threads.append(thread);
    return threads.size() > 1 ? threads : QList<boost::json::object>();
}

QStringList StudyCoachPanel::chooserLabels() const {
    QStringList labels;
    for (const boost::json::object& thread : chooserThreads())
        labels.append(text(thread, "title") + QStringLiteral(" · ") + QString::number(messagesOf(thread).size()) +
                      QStringLiteral("件の相談"));
    return labels;
}

void StudyCoachPanel::chooseThread(const QString& id) {
    if (busy_)
        return;
    for (const boost::json::object& thread : history_->threads())
        if (text(thread, "id") == id) {
            threadId_ = id;
            hintStep_ = 0;
            rebuild();
            return;
        }
}

void StudyCoachPanel::setMode(const QString& mode) {
    if (busy_)
        return;
    mode_ = mode;
    hintStep_ = 0;
    rebuild();
}

void StudyCoachPanel::setQuestionCount(int count) {
    questionCount_ = std::clamp(count, 1, 5);
    rebuild();
}

void StudyCoachPanel::setDifficulty(const QString& difficulty) {
    difficulty_ = difficulty;
    rebuild();
}

void StudyCoachPanel::setError(std::optional<QString> text) { error_ = std::move(text); }

void StudyCoachPanel::requestClose() {
    if (busy_)
        return;
    if (options_.onClose) {
        options_.onClose();
        return;
    }
    if (!notesPopSheet(this)) {
        if (series::SeriesNavigator* navigator = series::SeriesNavigator::of(this))
            navigator->maybePop();
    }
}

QFuture<void> StudyCoachPanel::load() { return StudyCoachPanelFlow::load(QPointer<StudyCoachPanel>(this)); }
QFuture<void> StudyCoachPanel::send(bool revealAnswer) {
    return StudyCoachPanelFlow::send(QPointer<StudyCoachPanel>(this), revealAnswer);
}
QFuture<void> StudyCoachPanel::changeSource(int index) {
    return StudyCoachPanelFlow::changeSource(QPointer<StudyCoachPanel>(this), index);
}
QFuture<void> StudyCoachPanel::showAnswer(boost::json::object message) {
    return StudyCoachPanelFlow::showAnswer(QPointer<StudyCoachPanel>(this), std::move(message));
}
QFuture<void> StudyCoachPanel::paste(boost::json::object message) {
    return StudyCoachPanelFlow::paste(QPointer<StudyCoachPanel>(this), std::move(message));
}
QFuture<void> StudyCoachPanel::retrySave() { return StudyCoachPanelFlow::retrySave(QPointer<StudyCoachPanel>(this)); }

void StudyCoachPanel::quizResult(const QString& messageId, const QList<int>& wrong, const QList<int>& correct) {
    boost::json::object* record = threadRecord();
    if (!record)
        return;
    boost::json::value* list = record->if_contains("messages");
    if (!list || !list->is_array())
        return;
    for (boost::json::value& entry : list->as_array()) {
        if (!entry.is_object() || text(entry.as_object(), "id") != messageId)
            continue;
        entry.as_object()["wrong"] = intArray(wrong);
        entry.as_object()["correct"] = intArray(correct);
    }
    if (options_.preview)
        return;
    (void)StudyCoachPanelFlow::saveMarks(QPointer<StudyCoachPanel>(this));
}

QWidget* StudyCoachPanel::messageCard(const QString& id) const { return cards_.value(id); }

QWidget* StudyCoachPanel::quizCard(const QString& id) const {
    QWidget* card = cards_.value(id);
    return card ? card->findChild<CoachQuiz*>() : nullptr;
}

QWidget* StudyCoachPanel::actionCards(const QString& id) const {
    QWidget* card = cards_.value(id);
    return card ? card->findChild<QWidget*>(QStringLiteral("study-actions-") + id) : nullptr;
}

QWidget* StudyCoachPanel::citationChip(const QString& id) const {
    QWidget* card = cards_.value(id);
    return card ? card->findChild<QWidget*>(QStringLiteral("study-coach-citation")) : nullptr;
}

QStringList StudyCoachPanel::visibleLines() const {
    QStringList lines;
    if (accountLine_->isVisibleTo(body_))
        lines.append(accountLine_->text());
    if (errorLine_->isVisibleTo(body_))
        lines.append(errorLine_->text());
    return lines;
}

QWidget* StudyCoachPanel::makeCard(const boost::json::object& message) {
    ++cardsBuilt_;
    const QString id = text(message, "id");
    const QString mode = text(message, "mode");
    auto* card = new MessageCard(cardsArea_->strip());
    card->setObjectName(QStringLiteral("study-coach-message-") + id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* heading = label<KeptHeightLabel>(modeLabel(mode) + QStringLiteral(" · ") + text(message, "question"), 14, card, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("study-coach-heading"));
    column->addWidget(heading);
    if (mode != QLatin1String("quiz")) {
        column->addWidget(new CoachAnswerText(text(message, "text"), false, card));
        QPointer<StudyCoachPanel> self(this);
        card->onTap = [self, id] {
            if (!self)
                return;
            for (const boost::json::object& m : self->messages())
                if (text(m, "id") == id) {
                    (void)self->showAnswer(m);
                    return;
                }
        };
    }
    const QList<boost::json::object> actions = CoachActions::fromMessage(message);
    if (!actions.isEmpty()) {
        std::optional<QString> studyDay = servicejson::textMember(client_->status(), "study_day");
        auto* cards = new CoachActionCards(actions, coachActions_, studyDay, card);
        cards->setObjectName(QStringLiteral("study-actions-") + id);
        column->addWidget(cards);
    }
    const QList<StudyCoachQuestion> questions = questionsOf(message);
    if (!questions.isEmpty()) {
        QPointer<StudyCoachPanel> self(this);
        column->addWidget(new CoachQuiz(questions, indicesOf(message, "wrong"), indicesOf(message, "correct"),
                                        [self, id](const QList<int>& wrong, const QList<int>& correct) {
                                            if (self)
                                                self->quizResult(id, wrong, correct);
                                        },
                                        card));
    }
    bool cited = false;
    if (const boost::json::value* citations = servicejson::find(message, "citations"); citations && citations->is_array())
        for (const boost::json::value& entry : citations->as_array())
            cited = cited || (entry.is_string() && entry.as_string() == "P1");
    if (cited) {
        CoachSource source;
        if (const boost::json::value* stored = servicejson::find(message, "source"); stored && stored->is_object()) {
            try {
                source = CoachSource::fromJson(stored->as_object());
            } catch (...) {
            }
        }
        auto* chip = new NotesActionButton(NotesActionButton::Kind::Outlined, QStringLiteral("参照：") + source.label, card);
        chip->setObjectName(QStringLiteral("study-coach-citation"));
        chip->setLeadingIcon(bookIcon());
        chip->setFullyRounded(true);
        QPointer<StudyCoachPanel> self(this);
        connect(chip, &QAbstractButton::clicked, this, [self, source] {
            if (!self || self->busy_)
                return;
            const auto open = self->options_.onOpenSource;
            self->requestClose();
            if (open)
                open(source);
        });
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    if (mode == QLatin1String("quiz")) {
        auto* add = new NotesActionButton(NotesActionButton::Kind::Text, kAddToNote, card);
        add->setObjectName(QStringLiteral("study-coach-add"));
        add->setLeadingIcon(stickyIcon());
        QPointer<StudyCoachPanel> self(this);
        connect(add, &QAbstractButton::clicked, this, [self, id] {
            if (!self || self->busy_)
                return;
            for (const boost::json::object& m : self->messages())
                if (text(m, "id") == id) {
                    (void)self->paste(m);
                    return;
                }
        });
        column->addWidget(add, 0, Qt::AlignLeft);
    }
    return card;
}

void StudyCoachPanel::rebuild() {
    labelLine_->setText(current().source.label);

    // The thread chooser.
    const QList<boost::json::object> threads = chooserThreads();
    while (QLayoutItem* item = chooserRow_->layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    chooserRow_->setVisible(!threads.isEmpty());
    if (!threads.isEmpty()) {
        QList<series::SeriesSelectItem> items;
        const QStringList labels = chooserLabels();
        for (qsizetype i = 0; i < threads.size(); ++i)
            items.append({text(threads[i], "id"), series::SeriesView::text(labels[i])});
        QPointer<StudyCoachPanel> self(this);
        auto* select = new series::SeriesSelect(items, threadId_, busy_ ? std::function<void(const QVariant&)>()
                                                                         : [self](const QVariant& value) {
                                                                               if (self)
                                                                                   self->chooseThread(value.toString());
                                                                           },
                                                {}, chooserRow_);
        select->setObjectName(QStringLiteral("study-coach-threads"));
        chooserRow_->layout()->addWidget(select);
    }

    // The source card: the page choice again each time, the picture only when it changed.
    {
        auto* layout = static_cast<QVBoxLayout*>(sourceCard_->layout());
        // A choice rebuilds the panel from inside the select's own callback: it goes later.
        if (pageSelect_) {
            pageSelect_->hide();
            layout->removeWidget(pageSelect_);
            pageSelect_->deleteLater();
            pageSelect_ = nullptr;
        }
        if (options_.pages.size() > 1) {
            QList<series::SeriesSelectItem> items;
            for (qsizetype i = 0; i < options_.pages.size(); ++i)
                items.append({int(i), series::SeriesView::text(options_.pages[i].source.label)});
            QPointer<StudyCoachPanel> self(this);
            pageSelect_ = new series::SeriesSelect(items, page_, busy_ ? std::function<void(const QVariant&)>()
                                                                        : [self](const QVariant& value) {
                                                                              if (self)
                                                                                  (void)self->changeSource(value.toInt());
                                                                          },
                                                   {}, sourceCard_);
            pageSelect_->setObjectName(QStringLiteral("study-coach-pages"));
            layout->insertWidget(0, pageSelect_);
        }
        if (!picture_) {
            auto* picture = new SourceImage(sourceCard_);
            picture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            picture->setObjectName(QStringLiteral("study-coach-image"));
            QPointer<SourceImage> shown(picture);
            picture->onTap = [this, shown] {
                if (shown)
                    (void)showNotesImageSheet(this, shown->image(), QStringLiteral("囲った範囲"), 6, 0.5);
            };
            layout->addWidget(picture);
            picture_ = picture;
        }
        if (image_ && *image_ != shownImage_) {
            static_cast<SourceImage*>(picture_)->setImage(*image_);
            shownImage_ = *image_;
        }
        picture_->setVisible(bool(image_));
    }

    // The message cards, kept by id while the thread stays.
    const QString threadKey = thread() ? text(*thread(), "id") : QString();
    if (threadKey != cardsThread_) {
        for (QWidget* card : std::as_const(cards_))
            delete card;
        cards_.clear();
        cardOrder_.clear();
        cardsThread_ = threadKey;
    }
    // Only what changed is touched: cards of messages that went are removed, new ones
    // made, and the list is given the order again only when it differs (it places only the
    // cards that moved).
    QStringList ids;
    const boost::json::object* record = thread();
    const boost::json::value* list = record ? servicejson::find(*record, "messages") : nullptr;
    if (list && list->is_array())
        for (const boost::json::value& entry : list->as_array())
            if (entry.is_object())
                ids.append(text(entry.as_object(), "id"));
    const QSet<QString> keep(ids.begin(), ids.end());
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!keep.contains(it.key())) {
            delete it.value();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    if (ids != cardOrder_) {
        QList<QWidget*> ordered;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QWidget*& card = cards_[ids[i]];
            if (!card) {
                for (const boost::json::value& entry : list->as_array())
                    if (entry.is_object() && text(entry.as_object(), "id") == ids[i]) {
                        card = makeCard(entry.as_object());
                        break;
                    }
            }
            ordered.append(card);
        }
        cardsArea_->setCards(ordered);
        cardOrder_ = ids;
    }
    const bool anyMessage = !ids.isEmpty();
    cardsArea_->setVisible(anyMessage);

    updateControls();
    Q_EMIT changed();
}

void StudyCoachPanel::updateControls() {
    const bool same = sameAccount();
    const bool quiz = mode_ == QLatin1String("quiz");
    const bool empty = cardOrder_.isEmpty() && !error_;
    if (empty) {
        const QSize available = size().isEmpty() ? QSize(kMaxWidth, kMaxHeight) : size().boundedTo(QSize(kMaxWidth, kMaxHeight));
        const int width = sourceCardWidth(available.height(), available.width(), 0, quiz);
        if (sourceCard_->minimumWidth() != width || sourceCard_->maximumWidth() != width)
            sourceCard_->setFixedWidth(width);
        if (!sourceCentred_) {
            column_->setAlignment(sourceCard_, Qt::AlignHCenter);
            sourceCentred_ = true;
        }
    } else {
        if (sourceCard_->minimumWidth() != 0 || sourceCard_->maximumWidth() != QWIDGETSIZE_MAX) {
            sourceCard_->setMinimumWidth(0);
            sourceCard_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        if (sourceCentred_) {
            column_->setAlignment(sourceCard_, Qt::Alignment());
            sourceCentred_ = false;
        }
    }
    // The picture is a square as wide as the card.
    if (picture_) {
        const int side = std::min(empty ? sourceCard_->maximumWidth() : std::max(140, body_->width()), int(kMaxWidth));
        if (picture_->minimumHeight() != side || picture_->maximumHeight() != side)
            picture_->setFixedHeight(side);
    }
    progress_->setVisible(busy_);
    accountLine_->setVisible(NotesAccount::publicId() != owner_);
    errorLine_->setVisible(bool(error_));
    errorLine_->setText(error_.value_or(QString()));
    {
        const QColor error = QColor::fromRgba(series::Theme::of(this).colorScheme.error);
        if (errorLine_->palette().color(QPalette::WindowText) != error) {
            QPalette p = errorLine_->palette();
            p.setColor(QPalette::WindowText, error);
            errorLine_->setPalette(p);
        }
    }
    retryButton_->setVisible(error_ && error_->contains(QStringLiteral("保存")));
    retryButton_->setEnabled(!busy_);
    picker_->setMode(mode_);
    picker_->setEnabled(!busy_);
    quizRow_->setVisible(quiz);
    auto* count = static_cast<series::SeriesSelect*>(countSelect_);
    if (count->value() != QVariant(questionCount_))
        count->setValue(questionCount_);
    auto* difficulty = static_cast<series::SeriesSelect*>(difficultySelect_);
    if (difficulty->value() != QVariant(difficulty_))
        difficulty->setValue(difficulty_);
    quizRow_->setEnabled(!busy_);
    const QString hint = mode_ == QLatin1String("review") ? QStringLiteral("どこを確認してほしいですか？")
                                                           : QStringLiteral("例：この問題の考え方を教えて");
    if (field_->placeholderText() != hint)
        field_->setPlaceholderText(hint);
    if (field_->isReadOnly() != busy_)
        field_->setReadOnly(busy_);
    if (field_->isEnabled() == busy_)
        field_->setEnabled(!busy_);
    revealButton_->setVisible(mode_ == QLatin1String("hint") && hintStep_ > 0);
    revealButton_->setEnabled(!busy_);
    sendButton_->setText(sendLabel());
    sendButton_->setEnabled(!options_.preview && !busy_ && same && !(mode_ == QLatin1String("hint") && hintStep_ >= 3));
    for (QWidget* card : std::as_const(cards_))
        for (auto* button : card->findChildren<NotesActionButton*>(Qt::FindDirectChildrenOnly))
            if (button->objectName() == QLatin1String("study-coach-citation") ||
                button->objectName() == QLatin1String("study-coach-add"))
                button->setEnabled(!busy_);
}

QFuture<void> showStudyCoach(QWidget* context, int initialPage,
                             std::function<QFuture<bool>(const QString&, const CoachPage&)> onDrawFigure,
                             std::function<void(const CoachSource&)> onOpenSource,
                             std::function<QFuture<void>(const QString&, const CoachSource&, CoachPasteKind)> onPaste,
                             QList<CoachPage> pages, std::function<bool(const QString&)> isFigureRequest) {
    if (!NotesAccount::publicId())
        return showCoachLoginRequired(context);
    if (pages.isEmpty())
        return engine::readyFuture();
    StudyCoachPanelOptions options;
    options.pages = std::move(pages);
    options.initialPage = initialPage;
    options.onDrawFigure = std::move(onDrawFigure);
    options.onOpenSource = std::move(onOpenSource);
    options.onPaste = std::move(onPaste);
    options.isFigureRequest = std::move(isFigureRequest);
    auto promise = engine::startedPromise<void>();
    engine::whenDone(showNotesFormSheet(context, [options] { return new StudyCoachPanel(options); }),
                     [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
