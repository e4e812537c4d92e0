/*
 * Shows the study sites as a card in a tool bubble and closes it with the link the user taps. The
 * site list signals its changes, and rebuild() answers by reading its state and making the rows
 * anew, while the add form is kept and put back in. Each row asks loadIcon() for a picture, which
 * comes from the card's cache or from a request shared by the rows waiting for the same address;
 * without one the row shows a letter. The link leaves through closed(), which
 * showWebShortcutsCard() passes on as the bubble's result.
 */
#include "coach/WebShortcutsCard.h"

#include "account/ServiceHttpClient.h"
#include "coach/StudyIcons.h"
#include "coach/WebShortcuts.h"
#include "design/NotesCardHeader.h"
#include "design/ToolBubble.h"
#include "engine/Futures.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "ink/PictureAllocation.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace notes {

namespace {

WebShortcutsCard::IconAddress& iconAddress() {
    static WebShortcutsCard::IconAddress address;
    return address;
}

// An installed replacement takes precedence over the usual favicon address. A link that
// studySiteUri() refuses gives an empty URL, which loadIcon() treats as nothing to fetch.
QUrl iconUrlFor(const QString& link) {
    const std::optional<QUrl> site = studySiteUri(link);
    if (!site)
        return {};
    return iconAddress() ? iconAddress()(*site) : studySiteIconUri(*site);
}

// Decodes an icon at 64 x 64; a null image when the bytes are no image.
QImage decodeIcon(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The target size has to be set before read() to take effect. The comparison after reading
    // catches a picture that still comes out at another size and stretches it to the square.
    reader.setScaledSize(QSize(SiteIcon::kDecodeSize, SiteIcon::kDecodeSize));
    // Checked before read(), so a picture that does not fit is not read here, and the null image
    // leaves the row on its letter.
    if (!pictureFitsIn(reader, 64))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != QSize(SiteIcon::kDecodeSize, SiteIcon::kDecodeSize))
        image = image.scaled(SiteIcon::kDecodeSize, SiteIcon::kDecodeSize, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

// The thin bar under the header while the list loads or saves.
class ThinProgress : public QWidget {
public:
    explicit ThinProgress(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(3); }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(series::withOpacity(scheme.primary, 0.2)));
        // A still mark, not a measure of progress: it fills the left third of the track, 100 of
        // 300 pixels.
        painter.fillRect(QRect(0, 0, width() / 3, height()), QColor::fromRgba(scheme.primary));
    }
};

// One site: icon, name over host, and the open mark or the remove button. A tap closes
// the card with the link.
class SiteRow : public QWidget {
public:
    SiteRow(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to fall inside the row, so a press that is dragged off it does nothing
        // and the user can back out of a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        if (!underMouse())
            return;
        const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(series::withOpacity(scheme.onSurface, 0.05)));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // The highlight depends on underMouse(), so both entering and leaving have to ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::function<void()> onTap_;
};

class OpenMark : public QWidget {
public:
    explicit OpenMark(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintStudyIcon(painter, StudyIcon::Open, QRectF(rect()),
                       QColor::fromRgba(series::Theme::of(this).colorScheme.onSurfaceVariant));
    }
};

QLabel* textLabel(const QString& text, int pixelSize, QRgb color, bool bold = false) {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    label->setText(text);
    // Lets a tap on the text fall through to the SiteRow beneath it, which handles the release.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// --- SiteIcon -----------------------------------------------------------------------------

SiteIcon::SiteIcon(const QString& name, QWidget* parent) : QWidget(parent), letter_(letterOf(name)) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Cuts at a grapheme boundary rather than after one QChar, so a letter with a combining mark or a
// character stored as a surrogate pair stays whole. " wikipedia" gives "W", and a blank name gives
// "?".
QString SiteIcon::letterOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

void SiteIcon::setImage(const QImage& image) {
    image_ = image;
    update();
}

void SiteIcon::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // A null image, as cached for a failed fetch, falls through to the circle with the letter.
    if (!image_.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(box, 7, 7);
        painter.setPen(Qt::NoPen);
        // The picture is scaled to device pixels and the brush is shrunk by the same ratio, which
        // keeps it sharp: at a ratio of 2 an icon w units wide gets 2w pixels, and the scale of
        // 0.5 lays them over w units. Filling a path with a brush gives the rounded corners
        // antialiased edges.
        QBrush brush(image_.scaled(size() * devicePixelRatioF(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QTransform scale;
        scale.scale(1 / devicePixelRatioF(), 1 / devicePixelRatioF());
        brush.setTransform(scale);
        painter.setBrush(brush);
        painter.drawPath(clip);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(scheme.secondaryContainer));
    painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(scheme.onSecondaryContainer));
    painter.drawText(box, Qt::AlignCenter, letter_);
}

// --- WebShortcutsCard ---------------------------------------------------------------------

void WebShortcutsCard::setIconAddressForTesting(IconAddress address) { iconAddress() = std::move(address); }

WebShortcutsCard::WebShortcutsCard(std::shared_ptr<LocalStore> store, QWidget* parent)
    : QWidget(parent), sites_(std::make_unique<WebShortcuts>(std::move(store))), http_(new ServiceHttpClient(this)) {
    setObjectName(QStringLiteral("web-shortcuts-card"));
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    QPointer<WebShortcutsCard> guard(this);
    header_ = new NotesCardHeader(QStringLiteral("学習用Webサイト"), [guard] {
        if (guard)
            Q_EMIT guard->closed(std::nullopt);
    });
    layout->addWidget(header_);
    progress_ = new ThinProgress;
    layout->addWidget(progress_);
    error_ = textLabel({}, 13, scheme.error);
    error_->setObjectName(QStringLiteral("web-shortcuts-error"));
    error_->setWordWrap(true);
    error_->setContentsMargins(20, 8, 20, 0);
    layout->addWidget(error_);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    column_ = new QVBoxLayout(list_);
    column_->setContentsMargins(12, 8, 12, 8);
    column_->setSpacing(2);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);

    // The add form: kept while the card lives, so a cancelled form keeps its texts.
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("web-shortcuts-form"));
    auto* formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(8, 4, 8, 8);
    formColumn->setSpacing(8);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("web-shortcuts-name"));
    name_->setPlaceholderText(QStringLiteral("名前"));
    name_->setAccessibleName(QStringLiteral("名前"));
    name_->setMaxLength(kNameLength);
    link_ = new QLineEdit;
    link_->setObjectName(QStringLiteral("web-shortcuts-link"));
    link_->setPlaceholderText(QStringLiteral("https://example.com"));
    link_->setAccessibleName(QStringLiteral("リンク"));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Enter in the link field reaches submit() even while the submit button is disabled, so
    // submit() has to check for a running save itself.
    connect(link_, &QLineEdit::returnPressed, this, &WebShortcutsCard::submit);
    formColumn->addWidget(textLabel(QStringLiteral("名前"), 12, scheme.onSurfaceVariant));
    formColumn->addWidget(name_);
    formColumn->addWidget(textLabel(QStringLiteral("リンク"), 12, scheme.onSurfaceVariant));
    formColumn->addWidget(link_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("web-shortcuts-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, &WebShortcutsCard::cancelForm);
    submit_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("追加"));
    submit_->setObjectName(QStringLiteral("web-shortcuts-submit"));
    connect(submit_, &QAbstractButton::clicked, this, &WebShortcutsCard::submit);
    buttons->addWidget(cancel);
    buttons->addWidget(submit_);
    formColumn->addLayout(buttons);
    // The form is in the column only while it is open. Giving it a parent here means it has an
    // owner, and is deleted with the list, even if it is never opened.
    form_->setParent(list_);
    form_->hide();

    addSite_ = new NotesActionButton(NotesActionButton::Kind::Outlined, QStringLiteral("Webサイトを追加"));
    addSite_->setObjectName(QStringLiteral("web-shortcuts-add"));
    addSite_->setFullyRounded(true);
    // Drawn at the screen's ratio: 18 units at a ratio of 2 make an image of 36 x 36 pixels, and
    // setDevicePixelRatio() lets the painter keep working in the 18 units.
    addSite_->setLeadingIcon([](QRgb color, qreal ratio) {
        QImage image(QSize(18, 18) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintStudyIcon(painter, StudyIcon::Plus, QRectF(0, 0, 18, 18), QColor::fromRgba(color));
        return image;
    });
    connect(addSite_, &QAbstractButton::clicked, this, &WebShortcutsCard::openForm);
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(16, 8, 16, 0);
    addRow->addWidget(addSite_);
    layout->addLayout(addRow);

    // load() emits changed() before it returns, so rebuild() runs from here on. The widgets it
    // touches, such as the progress bar, the buttons, the form and the column, have to exist by
    // now.
    connect(sites_.get(), &WebShortcuts::changed, this, &WebShortcutsCard::rebuild);
    (void)sites_->load();
    rebuild();
}

// The client is closed here while the card's own members still exist; as a child object it is
// deleted later, by the base class.
WebShortcutsCard::~WebShortcutsCard() { http_->close(); }

QSize WebShortcutsCard::sizeHint() const { return {kWidth, 560}; }

// A row that has been destroyed reads as null through its QPointer and is left out.
QList<QWidget*> WebShortcutsCard::rows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& row : rows_)
        if (row)
            out << row.data();
    return out;
}

// Compares with the link exactly as the row was made with it. If two rows carry the same link, the
// first one wins, and the built-in sites come first.
SiteIcon* WebShortcutsCard::iconFor(const QString& link) const {
    for (QWidget* row : rows())
        if (row->property("link").toString() == link)
            return row->findChild<SiteIcon*>();
    return nullptr;
}

void WebShortcutsCard::openForm() {
    if (formOpen_ || !sites_->canAdd())
        return;
    // Set before clearError(), because that emits changed() and the rebuild it sets off should
    // already show the form.
    formOpen_ = true;
    sites_->clearError();
    rebuild();
    // Comes last, when rebuild() has put the form into the column and made it visible.
    name_->setFocus();
}

// Leaves the typed texts in the fields; submit() empties them after a successful save.
void WebShortcutsCard::cancelForm() {
    formOpen_ = false;
    sites_->clearError();
    rebuild();
}

void WebShortcutsCard::submit() {
    if (sites_->saving())
        return;
    QPointer<WebShortcutsCard> guard(this);
    // For an invalid, duplicate or unsaved site the answer is false and the error is set, which
    // rebuild() has shown by way of changed(). The form then stays open with its texts, so the
    // user can correct them or try again.
    engine::whenDone(sites_->add(name_->text(), link_->text()), [guard](QFuture<bool> done) {
        if (!guard || !engine::answeredYes(done) || guard->sites_->error())
            return;
        guard->formOpen_ = false;
        guard->name_->clear();
        guard->link_->clear();
        // save() emitted changed() while formOpen_ was still true, so one more rebuild is needed
        // to take the form out.
        guard->rebuild();
    });
}

// The index is the site's place in sites() when its row was made. It stays right because a change
// of the list emits changed(), and rebuild() then makes new rows with new indexes.
void WebShortcutsCard::removeSite(int index) {
    if (sites_->saving())
        return;
    (void)sites_->remove(index);
}

void WebShortcutsCard::choose(const QString& link) {
    // A tap during a save is dropped, so the card stays open until the result of the write can be
    // shown.
    if (sites_->saving())
        return;
    Q_EMIT closed(link);
}

QWidget* WebShortcutsCard::makeRow(const WebSite& site, bool builtIn, int index) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPointer<WebShortcutsCard> guard(this);
    const QString link = site.url;
    // The callback holds the link by value and the card by QPointer, so it depends neither on the
    // site list, which may change, nor on the card still being there.
    auto* row = new SiteRow([guard, link] {
        if (guard)
            guard->choose(link);
    });
    row->setProperty("link", link);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(12);
    auto* icon = new SiteIcon(site.name);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* name = textLabel({}, 15, scheme.onSurface, true);
    // The width is measured with the label's own bold font, which is why the label is made empty
    // first and gets its text here. A name wider than 240 pixels ends in an ellipsis.
    name->setText(QFontMetrics(name->font()).elidedText(site.name, Qt::ElideRight, 240));
    const std::optional<QUrl> url = studySiteUri(site.url);
    QLabel* host = textLabel(url ? url->host() : site.url, 12, scheme.onSurfaceVariant);
    texts->addWidget(name);
    texts->addWidget(host);
    line->addLayout(texts, 1);
    if (builtIn) {
        line->addWidget(new OpenMark);
    } else {
        auto* remove = new StudyIconButton(StudyIcon::Remove, QStringLiteral("一覧から削除"), 36);
        remove->setObjectName(QStringLiteral("study-site-remove-") + QString::number(index));
        remove->setEnabled(!sites_->saving());
        connect(remove, &QAbstractButton::clicked, this, [guard, index] {
            if (guard)
                guard->removeSite(index);
        });
        line->addWidget(remove);
    }
    loadIcon(link, icon);
    return row;
}

// Gives the icon its picture from the cache, from a running request or from a new one. The key is
// the icon's address, not the site's link: two https sites on one host and port share a favicon
// address, so one request serves both.
void WebShortcutsCard::loadIcon(const QString& link, SiteIcon* icon) {
    const QUrl address = iconUrlFor(link);
    const QString key = address.toString();
    // Without an address there is nothing to fetch: the letter stays and the link is reported as
    // settled at once.
    if (address.isEmpty()) {
        Q_EMIT iconSettled(link);
        return;
    }
    if (icons_.contains(key)) {
        // The cache holds null images for failed fetches as well, so a later rebuild of this card
        // does not ask the same address again.
        icon->setImage(icons_.value(key));
        return;
    }
    QList<QPointer<SiteIcon>>& waiting = waiting_[key];
    waiting.append(icon);
    // More than one waiting icon means a request is already running. This happens when a rebuild
    // during the fetch makes a new row for the same site: its icon joins the list and gets the
    // same reply.
    if (waiting.size() > 1)
        return;
    QPointer<WebShortcutsCard> guard(this);
    QFuture<HttpReply> fetching;
    try {
        // The body is capped: an icon larger than this is no icon of ours to show.
        fetching = http_->get(address, {}, kIconTimeoutMs, kIconBytes);
    } catch (...) {
        // With a failed future the handler below still empties the waiting list. Without it, later
        // icons for this address would join a list that no request is going to answer.
        fetching = engine::failedFuture<HttpReply>(std::current_exception());
    }
    engine::whenDone(fetching, [guard, key, link](QFuture<HttpReply> done) {
        if (!guard)
            return;
        QImage image;
        try {
            const HttpReply reply = engine::takeResult(done);
            // A reply outside 200 to 299, such as a 404 page, leaves the image null, just as a
            // failed request does.
            if (reply.status >= 200 && reply.status < 300)
                image = decodeIcon(reply.body);
        } catch (...) {
        }
        guard->icons_.insert(key, image);
        // take() removes the list while handing it over, which ends the wait for this address.
        // Icons deleted by a rebuild in the meantime read as null and are skipped.
        for (const QPointer<SiteIcon>& waiting : guard->waiting_.take(key))
            if (waiting)
                waiting->setImage(image);
        Q_EMIT guard->iconSettled(link);
    });
}

// Brings the whole card in line with the site list and formOpen_. Rows are thrown away and made
// again rather than updated, so it can run as often as needed, and pictures already fetched come
// back from the cache.
void WebShortcutsCard::rebuild() {
    const bool saving = sites_->saving();
    progress_->setVisible(sites_->loading() || saving);
    const std::optional<QString>& error = sites_->error();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    // The conditions of canAdd() plus a closed form: with 99 sites the button can be pressed, with
    // 100 it cannot.
    addSite_->setEnabled(!sites_->loading() && !saving && !formOpen_ && sites_->sites().size() < WebShortcuts::kMaxSites);
    submit_->setEnabled(!saving);

    while (QLayoutItem* item = column_->takeAt(0)) {
        // The form is passed over because it is used again, together with the texts typed into it.
        if (QWidget* widget = item->widget(); widget && widget != form_) {
            widget->hide();
            // Deletion has to wait: a click on a remove button leads through remove(), save() and
            // changed() back to this loop while that button is still delivering its signal.
            widget->deleteLater();
        }
        // Frees the layout item alone; a widget in a layout belongs to its parent widget, not to
        // the item.
        delete item;
    }
    rows_.clear();
    // A closed form has no place in the column but is still a child of list_, so it has to be
    // hidden or it would be drawn over the rows.
    form_->setVisible(formOpen_);
    if (formOpen_)
        column_->addWidget(form_);
    int index = 0;
    for (const WebSite& site : WebShortcuts::builtInSites()) {
        QWidget* row = makeRow(site, true, -1);
        // The numbering runs on from the built-in rows to the user's own. With four built-in
        // sites, the user's first row is "study-site-4", while its remove button, numbered by
        // place in sites(), is "study-site-remove-0".
        row->setObjectName(QStringLiteral("study-site-") + QString::number(index++));
        rows_ << row;
        column_->addWidget(row);
    }
    const QList<WebSite>& own = sites_->sites();
    for (int i = 0; i < own.size(); ++i) {
        QWidget* row = makeRow(own[i], false, i);
        row->setObjectName(QStringLiteral("study-site-") + QString::number(index++));
        rows_ << row;
        column_->addWidget(row);
    }
    QLabel* note = textLabel(kNote, 11, series::Theme::of(this).colorScheme.onSurfaceVariant);
    note->setObjectName(QStringLiteral("web-shortcuts-note"));
    note->setWordWrap(true);
    note->setContentsMargins(8, 8, 8, 0);
    column_->addWidget(note);
    // Takes up the spare height, so a short list stays at the top of the card instead of being
    // spread out.
    column_->addStretch(1);
}

QFuture<std::optional<QString>> showWebShortcutsCard(QWidget* opener, QWidget* anchor) {
    ToolBubbleOptions options;
    options.anchorKey = anchor;
    return showToolBubbleFor<QString>(opener, [](QWidget* parent) {
        // The empty store argument makes WebShortcuts create a LocalStore for this card, so the
        // list is read afresh when the card opens.
        auto* card = new WebShortcutsCard({}, parent);
        QPointer<WebShortcutsCard> guard(card);
        // A chosen link goes out as a QVariant holding its text, and closing from the header as an
        // invalid QVariant.
        QObject::connect(card, &WebShortcutsCard::closed, card, [guard](std::optional<QString> link) {
            if (guard)
                popToolBubble(guard, link ? QVariant(*link) : QVariant());
        });
        return card;
    }, options);
}

}  // namespace notes
