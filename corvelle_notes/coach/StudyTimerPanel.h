#pragma once

// The study timer panel: the editor opens it from "学習タイマー" (openStudyTimer) to choose
// a category and a reference book and to start a session; while a session runs it shows
// the running bar.

#include <QFuture>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <boost/json/object.hpp>

#include "coach/NotesStudyBar.h"
#include "shell/NotesActionButton.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace notes {

class NotesStudy;

// One choice of the panel: a rounded card with a small label and the selected option's
// label over an arrow; a tap expands the options (the selected one checked), and a tap on
// an option hands its key to the callback and collapses the list. The height follows
// over 240 ms.
class TimerChoice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 240;
    static constexpr int kClosedHeight = 64;
    static constexpr int kOptionHeight = 44;
    static constexpr double kRadius = 16;

    // `options`: key and label, in order.
    TimerChoice(const QString& label, const QString& selected, std::vector<std::pair<QString, QString>> options,
                std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString selectedKey() const { return selected_; }
    // The selected option's label, or empty when the key is not among the options.
    QString selectedLabel() const;
    const std::vector<std::pair<QString, QString>>& options() const { return options_; }
    bool expanded() const { return expanded_; }
    void toggle();
    // What a tap on the option at `index` does.
    void choose(int index);
    // The option row at a point, or -1.
    int optionAt(QPoint point) const;
    int targetHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    QString selected_;
    std::vector<std::pair<QString, QString>> options_;
    std::function<void(const QString&)> onChanged_;
    bool expanded_ = false;
    double shownHeight_ = kClosedHeight;
    QVariantAnimation* motion_;
};

class StudyTimerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kIdleHeight = 220;
    static constexpr int kRunningHeight = 164;
    static constexpr int kChoiceHeight = 80;
    static constexpr int kErrorHeight = 48;
    static inline const QString kStoreFailed = QStringLiteral("端末に保存できませんでした。空き容量を確認してください。");
    static inline const QString kNoBook = QStringLiteral("参考書を指定しない");

    // `model` none: the process-wide study model.
    explicit StudyTimerPanel(NotesStudy* model = nullptr, QWidget* parent = nullptr);
    ~StudyTimerPanel() override;

    NotesStudy* model() const { return model_; }

    // The panel's content as it is now.
    QList<boost::json::object> shownCategories() const;
    std::optional<boost::json::object> effectiveCategory() const;
    QList<boost::json::object> offeredBooks() const;
    std::optional<boost::json::object> effectiveBook() const;
    // The body's height below the header for a screen this high.
    int bodyHeight(double screenHeight) const;
    int bodyHeight() const;
    const std::optional<QString>& error() const { return error_; }
    bool starting() const { return starting_; }

    TimerChoice* categoryChoice() const { return categoryChoice_; }
    TimerChoice* bookChoice() const { return bookChoice_; }
    NotesActionButton* startButton() const { return start_; }
    NotesStudyBar* bar() const { return bar_; }

    void selectCategory(const QString& id);
    void selectBook(const QString& key);
    // The start button's run step; closes the panel after a start that left a session.
    void startSession();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The panel asks to be closed (its close button, a successful start).
    void closeRequested();

private:
    void rebuild();
    double screenHeight() const;

    QPointer<NotesStudy> model_;
    std::optional<QString> selectedCategory_;
    std::optional<QString> selectedBook_;
    bool starting_ = false;
    std::optional<QString> error_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<TimerChoice> categoryChoice_;
    QPointer<TimerChoice> bookChoice_;
    QPointer<NotesActionButton> start_;
    QPointer<NotesStudyBar> bar_;
    QPointer<QLabel> errorLabel_;
    QString builtSignature_;
};

// Opens the study timer panel as the editor's tool popover anchored at `anchor`, once the
// current owner's study state is loaded; the future ends when the panel closes.
QFuture<void> openStudyTimer(QWidget* context, QWidget* anchor);

}  // namespace notes
