#pragma once

// The photo of a sent chat question, fetched again from the service's media endpoint:
// a box while it loads, the photo cropped to fill once loaded (a tap opens it whole in the
// image sheet "画像"), and a retry button when the load failed.

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class ServiceHttpClient;

class CoachRemotePhoto : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 220;  // 12 : 11
    static constexpr int kDecodeWidth = 480;
    static constexpr int kSheetLongestSide = 4096;
    static constexpr qint64 kMostBytes = 12'582'912;
    static constexpr int kTimeoutMs = 20'000;
    inline static const QString kSignInAgain = QStringLiteral("再ログインが必要です。");
    inline static const QString kAccountChanged = QStringLiteral("アカウントが変更されました。");
    inline static const QString kExpired = QStringLiteral("画像の保存期限切れのため閲覧できなくなりました。");
    inline static const QString kUnavailable = QStringLiteral("画像を取得できませんでした。");
    inline static const QString kReload = QStringLiteral("画像を再読み込み");

    // The bytes of the photo of message `messageId` of `owner`'s chat, through `http`.
    // Fails with a format error carrying one of the sentences above, or with the request's
    // own failure when no answer came.
    static QFuture<QByteArray> load(ServiceHttpClient* http, const QString& messageId, std::optional<QString> owner);

    // Shows the load `request` (a subscription to a load the caller keeps across rebuilds);
    // `reload` starts a new load and gives a subscription to it.
    CoachRemotePhoto(QFuture<QByteArray> request, std::function<QFuture<QByteArray>()> reload,
                     QWidget* parent = nullptr);

    enum class State { Loading, Loaded, Failed };
    State state() const { return state_; }
    const QImage& thumbnail() const { return thumbnail_; }
    // The retry button's label while failed.
    QString failureText() const;
    // Opens the whole photo in the image sheet (when loaded).
    void openSheet();
    // Starts a new load (the retry button).
    void retry();

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QFuture<QByteArray> request);

    std::function<QFuture<QByteArray>()> reload_;
    State state_ = State::Loading;
    QByteArray bytes_;
    QImage thumbnail_;
    QString failure_;
    QWidget* retryButton_ = nullptr;
    QWidget* thumbnailView_ = nullptr;
    quint64 serial_ = 0;
};

// Decodes at most `longestSide` pixels on each side (scaled down to fit), within the
// decoder's allocation limit; a null image when the bytes do not decode.
QImage decodeCoachPhoto(const QByteArray& bytes, int longestSide);

}  // namespace notes
