#pragma once

// The study web sites card: the four built-in sites and the user's own, each row with
// the site's icon, its name and host; a form to add a site; a tap on a row closes the
// card with that site's link. StudyWeb::choose shows it as the editor's tool popover.

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "coach/WebShortcuts.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace notes {

class LocalStore;
class NotesActionButton;
class ServiceHttpClient;

// The icon of one site row: the site's favicon, or a circle with the first character of
// its name while none could be loaded.
class SiteIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;
    static constexpr int kDecodeSize = 64;
    explicit SiteIcon(const QString& name, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    bool hasImage() const { return !image_.isNull(); }
    // The letter of the circle: the first user-perceived character, or "?".
    QString letter() const { return letter_; }
    static QString letterOf(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    QImage image_;
};

class WebShortcutsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr qint64 kIconBytes = 1024 * 1024;
    static constexpr qint64 kIconTimeoutMs = 10'000;
    static constexpr int kNameLength = 60;
    static inline const QString kNote =
        QStringLiteral("サイトのアイコンを表示するため各サイトへ接続します。ログイン・動画再生はサイトの対応状況によります。");

    // Over the given store, or a store of its own.
    explicit WebShortcutsCard(std::shared_ptr<LocalStore> store = {}, QWidget* parent = nullptr);
    ~WebShortcutsCard() override;

    WebShortcuts& sites() const { return *sites_; }
    bool formOpen() const { return formOpen_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* linkField() const { return link_; }
    NotesActionButton* addButton() const { return addSite_; }
    NotesActionButton* submitButton() const { return submit_; }
    QLabel* errorLabel() const { return error_; }
    // The rows shown: built-in first, then the user's; each row's object name is
    // "study-site-<index>" and its link is its property "link".
    QList<QWidget*> rows() const;
    // No icon request is under way.
    bool iconsSettled() const { return waiting_.isEmpty(); }
    // The icon of the row for this link (the first such row), or null.
    SiteIcon* iconFor(const QString& link) const;

    void openForm();
    void cancelForm();
    void submit();
    void removeSite(int index);
    // A row's tap: the card closes with the link, unless a save runs.
    void choose(const QString& link);

    // Where a site's icon is asked for; tests point it at a local server.
    using IconAddress = std::function<QUrl(const QUrl& site)>;
    static void setIconAddressForTesting(IconAddress address);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The card closes: with the chosen link, or with none (its close button).
    void closed(std::optional<QString> link);
    // An icon request ended (tests wait for it).
    void iconSettled(const QString& link);

private:
    void rebuild();
    QWidget* makeRow(const WebSite& site, bool builtIn, int index);
    void loadIcon(const QString& link, SiteIcon* icon);

    std::unique_ptr<WebShortcuts> sites_;
    ServiceHttpClient* http_;
    bool formOpen_ = false;
    QString typedName_;
    QString typedLink_;
    QWidget* header_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* link_ = nullptr;
    NotesActionButton* submit_ = nullptr;
    NotesActionButton* addSite_ = nullptr;
    QList<QPointer<QWidget>> rows_;
    // Icons fetched by this card, by icon address (a failure is a null image).
    QHash<QString, QImage> icons_;
    QHash<QString, QList<QPointer<SiteIcon>>> waiting_;
};

// Shows the card as the editor's tool popover anchored at `anchor`; the future ends with
// the chosen link, or none when the popover was dismissed. What StudyWeb's picker is.
QFuture<std::optional<QString>> showWebShortcutsCard(QWidget* opener, QWidget* anchor);

}  // namespace notes
