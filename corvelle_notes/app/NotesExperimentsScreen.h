#pragma once

// "実験環境": a catalogue of previews. Each card opens one screen, sheet or card of the
// application so that its look and handling can be checked again and again, mostly in a
// preview mode that sends nothing and saves nothing. A card whose screen belongs to a part
// of the program that is not built yet is shown disabled.

#include "model/LocalStore.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace notes {

class SettingsSwitchRow;

struct NotesExperiment {
    QString key;
    QString icon;
    QString title;
    QString subtitle;
    // None: the screen it previews is not available in this build.
    std::function<void(QWidget* context)> action;
};

class NotesExperimentsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopBarHeight = 72;
    static constexpr int kMaxWidth = 680;

    explicit NotesExperimentsScreen(QWidget* parent = nullptr);

    // Every experiment, in the order shown.
    static QList<NotesExperiment> experiments();
    // The card of a key, or null.
    QWidget* card(const QString& key) const;

    // Pushes the screen as a full page over the context.
    static void open(QWidget* context);
};

// The update notice preview: a switch "必須のアップデート" and the button that shows the
// update sheet for 2.2.0 as it would be, without any store or server.
class NotesUpdatePreview : public QWidget {
    Q_OBJECT
public:
    inline static const QString kNoStore = QStringLiteral("プレビューのためストアは開きません。");

    explicit NotesUpdatePreview(QWidget* parent = nullptr);
    bool required() const { return required_; }
    SettingsSwitchRow* requiredSwitch() const { return switch_; }
    // Shows the previewed sheet (what "更新案内を表示" does).
    void showSheet();

private:
    bool required_ = false;
    SettingsSwitchRow* switch_ = nullptr;
};

class Library;

// The throw-away store of a creation preview: a file store rooted in a temporary folder of
// its own, removed with the store (and so with the preview's sheet). What the create card
// does in a preview therefore never reaches the application-support folder, whatever the
// card writes through its library.
class CreationPreviewStore : public LocalStore {
public:
    CreationPreviewStore();
    ~CreationPreviewStore() override;
    QString folder() const { return dir_->path(); }
    // A fresh catalogue over a fresh preview store (never loaded).
    static std::shared_ptr<Library> previewLibrary();

private:
    explicit CreationPreviewStore(std::shared_ptr<QTemporaryDir> dir);
    static LocalStoreOptions optionsFor(const std::shared_ptr<QTemporaryDir>& dir);
    std::shared_ptr<QTemporaryDir> dir_;
};

// The left and right hand illustrations side by side in the current theme.
void showHandIllustrations(QWidget* context);

}  // namespace notes
