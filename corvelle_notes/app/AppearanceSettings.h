#pragma once

// The application's settings sheet, "アプリ設定": an index of grouped rows whose rows open
// a section of the sheet in place, unfold an inline picker (display mode, PDF quality,
// save mode) or open the support form in the browser. Pages that the sections open are
// pushed into the sheet's settings flow.
//
// Rows whose section belongs to a part of the program that is not built yet (the AI
// consent, cloud sync) are left out.

#include "shell/AppearanceValues.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace notes {

class Library;
class NotesAppearance;
class NotesSlidingPage;
class SettingsRow;
class SettingsSwitchRow;
class SettingsText;

namespace settings_text {
inline const QString kTitle = QStringLiteral("アプリ設定");
inline const QString kSupport = QStringLiteral("お問い合わせ");
inline const QString kWriting = QStringLiteral("筆記と操作");
inline const QString kDisplayMode = QStringLiteral("表示モード");
inline const QString kPdfQuality = QStringLiteral("PDFの表示品質");
inline const QString kSave = QStringLiteral("保存");
inline const QString kSaveFailed = QStringLiteral("設定を保存できませんでした。空き容量を確認してください。");
inline const QString kSaveModeFailed = QStringLiteral("保存方式を変更できませんでした。空き容量を確認してください。");
inline const QString kSupportFailed = QStringLiteral("お問い合わせフォームを開けませんでした。");
inline const QString kSaveModeBusy = QStringLiteral("保存方式を変更中…");
inline const QString kSaveModeMixed = QStringLiteral("ノートごとに設定が異なります。選ぶとすべてに適用します。");
inline const QString kSaveModeAuto = QStringLiteral("書いた内容を自動で保存します。");
inline const QString kSaveModeManual = QStringLiteral("右上の保存ボタンで内容を保存します。");
inline const QString kPenOnly = QStringLiteral("ペンでのみ書き込む");
inline const QString kAccount = QStringLiteral("アカウントとプライバシー");
inline const QString kAccountInfo = QStringLiteral("アカウント情報");
inline const QString kEditProfile = QStringLiteral("表示名・ハンドルネーム");
inline const QString kEditEmail = QStringLiteral("メールアドレスを変更");
inline const QString kCredits = QStringLiteral("素材クレジット");
inline const QString kAiConsent = QStringLiteral("AIへの送信の同意");
inline const QString kProfileSaved = QStringLiteral("アカウント情報を保存しました。");
inline const QString kEmailSent = QStringLiteral("新しいメールアドレスへ確認メールを送信しました。確認後に変更されます。");
}  // namespace settings_text

// The display text of a theme mode: "端末に合わせる", "ライト" or "ダーク".
QString displayModeText(ThemeMode mode);

// The save-mode state of the preferences and a library: the default (`defaultAutoSave`,
// on when unset) and whether some notebook that is not purged differs from it.
struct SaveModeState {
    bool defaultOn = true;
    bool mixed = false;
    static SaveModeState of(const NotesAppearance& store, const Library* library);
};

// The settings sheet's root page.
class AppearanceSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static constexpr int kContentTop = 88;
    static constexpr int kPickerMs = 260;
    static constexpr int kTitleFadeMs = 240;
    static constexpr int kSnackMs = 4000;

    AppearanceSettings(std::shared_ptr<Library> library, NotesAppearance* store = nullptr, QWidget* parent = nullptr);
    ~AppearanceSettings() override;

    // The current section's title, none on the index.
    std::optional<QString> section() const { return section_; }
    std::optional<QString> expanded() const { return expanded_; }
    QList<std::optional<QString>> history() const { return history_; }
    bool forward() const { return forward_; }
    bool saveModeBusy() const { return saveModeBusy_; }
    const std::shared_ptr<Library>& library() const { return library_; }
    NotesAppearance& store() const;

    void openSection(const QString& title);
    void backSection();
    // An account edit was saved: back to the section before it with its notice.
    void finishAccountEdit(const QString& kind);
    // The current section is one of the two account edit pages.
    bool editingAccount() const;
    // Set while an account edit is being sent: back and "完了" are disabled.
    bool accountBusy() const { return accountBusy_; }
    const std::optional<QString>& notice() const { return notice_; }
    // Opens or closes an inline row of the index; one at a time.
    void toggle(const QString& title);
    // Stores the preferences (with a theme mode when given); a failure shows a message.
    QFuture<bool> save(std::optional<ThemeMode> mode = std::nullopt);
    // Rewrites the save mode of the preferences and of every notebook of the library.
    QFuture<void> changeSaveMode(bool autoSave);
    // Opens the support form in the browser.
    QFuture<void> openSupport();
    // Closes the sheet.
    void done();

    // The title shown, the sliding body and the current section's scroll area.
    QString title() const;
    NotesSlidingPage* body() const { return body_; }
    QScrollArea* scrollArea() const;
    QWidget* header() const { return header_; }

    // Shows the stored values again (the sheet calls it on every change of the preferences).
    void refresh();

Q_SIGNALS:
    void sectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSection();
    QWidget* buildIndex();
    QWidget* buildWriting();
    QWidget* buildAccountSection();
    void setAccountBusy(bool busy);
    QWidget* inlineRow(const QString& title, const QString& icon, const QString& detail, QWidget* picker);
    QWidget* displayModePicker();
    QWidget* pdfQualityPicker();
    QWidget* saveModePicker();
    void showSection();
    void place();
    void refreshHeader();
    void notify(const QString& message);

    std::shared_ptr<Library> library_;
    NotesAppearance* store_;
    std::optional<QString> section_;
    std::optional<QString> expanded_;
    bool forward_ = true;
    bool saveModeBusy_ = false;
    bool accountBusy_ = false;
    bool guarded_ = false;
    std::optional<QString> notice_;
    QWidget* confirm_ = nullptr;
    QList<std::optional<QString>> history_;
    QHash<QString, int> scrollPositions_;
    NotesSlidingPage* body_ = nullptr;
    QWidget* header_ = nullptr;
    SettingsText* titleText_ = nullptr;
    QWidget* back_ = nullptr;
    // What refresh() updates on the index.
    QPointer<SettingsRow> displayRow_;
    QPointer<SettingsRow> pdfRow_;
    QList<QPointer<SettingsRow>> displayChoices_;
    QList<QPointer<SettingsRow>> pdfChoices_;
    QList<QPointer<SettingsRow>> saveChoices_;
    QPointer<SettingsText> saveStatus_;
    QPointer<SettingsSwitchRow> penOnly_;
};

// Opens the settings sheet (with the library when one is given) and completes when it
// closes. The sheet turns light or dark at once with the display mode.
QFuture<void> showAppearanceSettings(QWidget* context, std::shared_ptr<Library> library = {},
                                     NotesAppearance* store = nullptr);

}  // namespace notes
