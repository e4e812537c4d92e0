#pragma once

// Changing the account picture: the picture card (the current picture large, with
// "写真を選んで変更") and the direct way of the header's edit badge. Both pick an image
// file, crop it to a 512 x 512 PNG and upload it.

#include <QByteArray>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace notes {

class AccountPictureCircle;
class SettingsText;

class AccountAvatarCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("プロフィール画像");
    static inline const QString kFailedPrefix = QStringLiteral("プロフィール画像を変更できませんでした。");

    explicit AccountAvatarCard(QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QByteArray>& pictureBytes() const { return bytes_; }
    AccountPictureCircle* picture() const { return picture_; }
    QAbstractButton* changeButton() const { return button_; }
    void setCloseButton(QWidget* button);

    // "写真を選んで変更"; ends when the change has ended.
    QFuture<void> change();

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct AvatarCardSteps;
    void refresh();

    bool busy_ = false;
    bool guarded_ = false;
    std::optional<QString> error_;
    std::optional<QByteArray> bytes_;
    AccountPictureCircle* picture_ = nullptr;
    QWidget* pictureBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    QAbstractButton* button_ = nullptr;
    QWidget* closeButton_ = nullptr;
};

// With editImmediately the direct change, else the card; ends when it is over.
QFuture<void> showAccountAvatar(QWidget* context, bool editImmediately = false);
// Picks, crops and uploads a new picture; one run at a time in the whole process.
QFuture<void> editAccountAvatar(QWidget* context);
// Whether a direct change is under way.
bool accountAvatarEditing();

// The image file dialog (jpg, jpeg, png, bmp, webp, gif, tif, tiff, apng): the path, or
// none when nothing was chosen.
QFuture<std::optional<QString>> pickAccountPicture();

}  // namespace notes
