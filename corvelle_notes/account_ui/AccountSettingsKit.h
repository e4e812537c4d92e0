#pragma once

// The small pieces of the account settings pages: their line icons, the progress ring,
// the round account picture, the 40-px picture of a saved account and the red button of
// destructive actions.

#include <QAbstractButton>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRgb>
#include <QUrl>
#include <QWidget>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace notes {

class ServiceHttpClient;

enum class AccountGlyph {
    Person,
    Badge,
    SwitchAccount,
    Privacy,
    Document,
    Lock,
    Info,
    Logout,
    PersonRemove,
    Login,
    QrScanner,
    PersonAdd,
    PhotoLibrary,
    Edit,
    OpenInNew,
};

// Paints a line icon into `box` (drawn on a 24-unit grid) in `color`.
void paintAccountGlyph(QPainter& painter, const QRectF& box, AccountGlyph glyph, QColor color);
// The icon as an image of `size` logical pixels.
QImage accountGlyphImage(AccountGlyph glyph, double size, QRgb color, qreal devicePixelRatio);

// A spinning arc of a given diameter and stroke in the primary colour (or a given one).
class AccountRing : public QWidget {
    Q_OBJECT
public:
    AccountRing(int diameter, double stroke, QWidget* parent = nullptr);
    void setColor(std::optional<QRgb> color);
    QSize sizeHint() const override { return QSize(diameter_, diameter_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    double stroke_;
    std::optional<QRgb> color_;
    QTimer* timer_;
    int step_ = 0;
};

// A picture decoded to cover a square of `side` device pixels; null when it does not decode.
QImage decodeCoverPicture(const QByteArray& bytes, int side);

// A circle showing a picture cover-fitted, or a person outline on a fill.
class AccountPictureCircle : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int diameter = 96;
        double placeholderIcon = 42;
        // None: the primary colour at 10 %.
        std::optional<QRgb> fill;
        // None: the primary colour.
        std::optional<QRgb> iconColor;
    };
    explicit AccountPictureCircle(Look look, QWidget* parent = nullptr);

    void setDiameter(int diameter);
    // The encoded picture to show; none shows the placeholder.
    void setBytes(const std::optional<QByteArray>& bytes);
    bool showsPicture() const { return !picture_.isNull(); }
    QSize sizeHint() const override { return QSize(look_.diameter, look_.diameter); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    std::optional<QByteArray> bytes_;
    QImage picture_;
    qreal decodedRatio_ = 0;
};

// The pictures of saved accounts, each decoded once at the switcher's 40 px: downloads
// run one per address over one connection, and a failed download is not retried while
// the process runs.
class SavedAccountPictures : public QObject {
    Q_OBJECT
public:
    static constexpr int kSide = 40;
    static constexpr qint64 kTimeoutMs = 15'000;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    static SavedAccountPictures& instance();

    // The decoded picture for the address at the pixel ratio, or null while it loads or
    // when it failed; a first request starts its download.
    QImage picture(const QUrl& address, qreal devicePixelRatio);
    // The session's own picture at 40 px, decoded once per picture.
    QImage sessionPicture(qreal devicePixelRatio);
    // How many pictures were decoded (the benchmark and tests read it).
    int decodeCount() const { return decodes_; }
    void resetForTesting();

Q_SIGNALS:
    void arrived();

private:
    SavedAccountPictures() = default;
    ServiceHttpClient* client();

    QHash<QString, QByteArray> bytes_;
    QHash<QString, QImage> decoded_;
    QHash<QString, bool> failed_;
    QHash<QString, bool> loading_;
    std::optional<QByteArray> sessionBytes_;
    QImage sessionDecoded_;
    ServiceHttpClient* client_ = nullptr;
    int decodes_ = 0;
};

// The 40 x 40 round picture of one saved account: the session's own picture for the
// signed-in account, else the saved profile's picture address, else a person outline on a
// light neutral fill.
class SavedAccountAvatarView : public QWidget {
    Q_OBJECT
public:
    explicit SavedAccountAvatarView(boost::json::object account, QWidget* parent = nullptr);
    // What the circle shows now.
    enum class Shows { Session, Address, Placeholder };
    Shows shows() const;
    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    boost::json::object account_;
    std::optional<QUrl> address_;
};

// A filled button 48 px high in fixed colours (the destructive action), showing a ring in
// place of its text while busy.
class AccountColoredButton : public QAbstractButton {
    Q_OBJECT
public:
    AccountColoredButton(const QString& label, QRgb background, QRgb foreground, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb background_;
    QRgb foreground_;
    bool busy_ = false;
    AccountRing* ring_;
};

// A labelled text field of the account forms: the label above a rounded box holding the
// line edit, and an optional supporting text of up to three lines under it.
class AccountTextField : public QWidget {
    Q_OBJECT
public:
    AccountTextField(const QString& key, const QString& label, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    // Puts a line edit of the caller's in place of the field's own (which is deleted).
    void adoptEdit(QLineEdit* edit);
    QString label() const { return label_; }
    void setSupportingText(const QString& text);
    QString supportingText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QString label_;
    QLineEdit* edit_;
    QWidget* box_;
    QLabel* caption_;
    QLabel* support_;
};

// A wrapping line in the theme's error colour (14 px, medium), hidden until it has text.
QLabel* accountErrorText(const QString& key, QWidget* parent = nullptr);

// A vertical box with no margins; the pages build their columns from it.
QWidget* accountColumn(QWidget* parent = nullptr, QMargins margins = {}, int spacing = 0);

// The primary colour of the theme around a view.
QRgb accountPrimary(const QWidget* context);

}  // namespace notes
