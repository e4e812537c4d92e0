#pragma once

// The study-matching profile of the signed-in account, shown inline in the profile setup
// page: the goal type, the examination year, one chosen goal from the maker's master
// lists, whether each is public, and whether the user takes part in recommendations.
// Every change is saved at once to "matching.php"; saves never run in parallel (changes
// made during a save are sent by the running save). In preview nothing is requested.
//
// MasterPicker is the sheet that searches a master list and picks an entry, or adds a
// qualification that the list lacks.

#include "account/NotesProfileApi.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace notes {

class AppTimer;

class MatchingProfilePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLoadFailure = QStringLiteral("読み込めませんでした。");
    static inline const QString kSaveFailure = QStringLiteral("保存できませんでした。もう一度お試しください。");

    MatchingProfilePage(NotesProfileApi api, bool preview, QWidget* parent = nullptr);
    ~MatchingProfilePage() override;

    // --- The lists ---
    // (value, label) in their order.
    static const QList<QPair<QString, QString>>& goalTypes();
    static const QList<QPair<QString, QString>>& goalKinds();
    // The stored year first (when there is one), then the current year to 12 years on, each once.
    static QList<int> yearsFor(std::optional<int> stored, int currentYear);
    static boost::json::object previewProfile();
    // true, 1 or "1".
    static bool takesPart(const boost::json::value* enabled);

    // --- State ---
    bool preview() const { return preview_; }
    const std::optional<boost::json::object>& profile() const { return profile_; }
    const QHash<qint64, QString>& labels() const { return labels_; }
    const std::optional<QString>& error() const { return error_; }
    bool saving() const { return saving_; }
    bool dirty() const { return dirty_; }
    // The first goal's id, if any, and the button's text.
    std::optional<qint64> firstGoal() const;
    QString goalText() const;
    std::optional<int> storedYear() const;

    // --- Actions ---
    QFuture<void> load();
    QFuture<void> save();
    // Applies a change to the profile, rebuilds and (unless in preview) saves.
    void change(const std::function<void(boost::json::object& profile)>& apply);
    void chooseGoalType(const QString& value);
    void chooseYear(int year);
    void setVisibility(const QString& key, bool visible);
    void setRecommendations(bool enabled);
    void toggleRecommendations();
    void removeGoal();
    // The goal kind sheet, then the master picker.
    QFuture<void> pickGoal();
    void applyPick(const boost::json::object& item);

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct MatchingSteps;
    void rebuild();

    bool preview_;
    std::optional<MatchingApi> client_;
    std::optional<boost::json::object> profile_;
    QHash<qint64, QString> labels_;
    std::optional<QString> error_;
    bool started_ = false;
    bool saving_ = false;
    bool dirty_ = false;
    bool loading_ = false;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> rows_;
};

class MasterPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 300;
    static inline const QString kEmpty = QStringLiteral("該当する項目がありません。未設定のまま後から追加できます。");
    static inline const QString kSearchFailure = QStringLiteral("一覧を読み込めませんでした。");
    static inline const QString kAddEmpty = QStringLiteral("検索欄に追加したい資格・検定名を入力してください。");
    static inline const QString kAddFailure = QStringLiteral("登録できませんでした。サーバー更新と通信状態をご確認ください。");

    MasterPicker(std::optional<MatchingApi> client, QString kind, QWidget* parent = nullptr);
    ~MasterPicker() override;

    static QList<boost::json::object> sampleItems(const QString& kind, const QString& query);

    const QString& kind() const { return kind_; }
    QLineEdit* searchField() const { return search_; }
    const QList<boost::json::object>& items() const { return items_; }
    const std::optional<QString>& message() const { return message_; }
    bool adding() const { return adding_; }
    int sequence() const { return sequence_; }
    bool searchPending() const { return bool(timer_); }

    // Searches now with the field's text (the timer is cancelled).
    QFuture<void> search();
    QFuture<void> addQualification();
    // Closes the sheet with a copy of the item.
    void pick(const boost::json::object& item);

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct MatchingSteps;
    void rebuildResults();
    void scheduleSearch();

    std::optional<MatchingApi> client_;
    QString kind_;
    QLineEdit* search_ = nullptr;
    QLabel* messageLine_ = nullptr;
    QWidget* addButton_ = nullptr;
    QVBoxLayout* results_ = nullptr;
    QList<boost::json::object> items_;
    std::optional<QString> message_;
    int sequence_ = 0;
    bool adding_ = false;
    std::unique_ptr<AppTimer> timer_;
};

// The goal-kind sheet: the chosen kind's value, or nothing when dismissed.
QFuture<std::optional<QString>> showGoalKindSheet(QWidget* context);
// The master picker sheet: the chosen item, or nothing.
QFuture<std::optional<boost::json::object>> showMasterPicker(QWidget* context, std::optional<MatchingApi> client,
                                                             QString kind);

}  // namespace notes
