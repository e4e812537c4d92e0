/*
 * Builds the settings sheet: a sliding body of sections under a floating header. section_ names
 * the page on show, with nullopt for the index, and history_ holds the pages to return to;
 * openSection and backSection change both and call showSection, which builds the page anew.
 * Choices reach the NotesAppearance store through save or changeSaveMode, and the store's changed
 * signal, connected in showAppearanceSettings, calls refresh to update the rows in place. While
 * accountBusy_ is set, the header buttons and the route's pop guard keep the sheet open.
 */
#include "app/AppearanceSettings.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account_ui/AccountAvatarCard.h"
#include "account_ui/AccountSettingsContent.h"
#include "account_ui/AccountSettingsInfo.h"
#include "account_ui/AccountSettingsKit.h"
#include "aids/WritingSettings.h"
#include "app/NotesApp.h"
#include "coach/AiSharingPermissionSettings.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/ChromeIcons.h"
#include "design/GlassDialog.h"
#include "design/NotesCardTheme.h"
#include "design/NotesColors.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetConfirm.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "library/LibraryCloud.h"
#include "library/NotesSyncCard.h"
#include "model/Library.h"
#include "shell/LegalDocument.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QCborMap>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <tuple>

namespace notes {

using namespace settings_text;

// System leaves the switch and shares the final return, so a value outside the three modes also
// gets that text.
QString displayModeText(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Dark:
        return QStringLiteral("ダーク");
    case ThemeMode::Light:
        return QStringLiteral("ライト");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("端末に合わせる");
}

// An unset default counts as automatic saving. One notebook that differs from the default is
// enough for mixed, and purged ones do not count: with the default on, notebooks set on and off
// give mixed, but if the second is purged the state is plain automatic. Without a library the
// state is never mixed.
SaveModeState SaveModeState::of(const NotesAppearance& store, const Library* library) {
    SaveModeState state;
    state.defaultOn = store.defaultAutoSave.value_or(true);
    if (library) {
        for (const NotebookPtr& notebook : library->notebooks()) {
            if (!notebook->purged && notebook->autoSave != state.defaultOn) {
                state.mixed = true;
                break;
            }
        }
    }
    return state;
}

namespace {

// A question mark on the support row's tile.
void paintSupportMark(QPainter& painter, const QRectF& tile) {
    // The font and pen set below must not leak into what the caller paints next.
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, QStringLiteral("?"));
    painter.restore();
}

// An index row that unfolds its picker under itself (260 ms, eased in and out).
class InlineRow : public QWidget {
public:
    InlineRow(SettingsRowOptions options, QWidget* picker, bool expanded) {
        setObjectName(QStringLiteral("settings-inline-") + options.title);
        // toggle checks this property before it casts a widget to InlineRow; the class has no
        // Q_OBJECT, so qobject_cast could not tell it apart.
        setProperty("inlineRow", true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        options.trailing = expanded ? SettingsTrailing::Collapse : SettingsTrailing::Expand;
        row_ = new SettingsRow(options, this);
        column->addWidget(row_);
        expander_ = new QWidget(this);
        expander_->setObjectName(QStringLiteral("settings-expanded-") + options.title);
        auto* inner = new QVBoxLayout(expander_);
        inner->setContentsMargins(0, 0, 0, 0);
        // The picker arrives without a parent; from here on the expander owns it.
        picker->setParent(expander_);
        inner->addWidget(picker);
        picker_ = picker;
        column->addWidget(expander_);
        animation_ = new QVariantAnimation(this);
        animation_->setEasingCurve(series::SeriesCurves::easeInOutCubic());
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { expander_->setFixedHeight(value.toInt()); });
        // The picker stays visible while it folds and is hidden only at the end. The same signal
        // also ends an unfolding, hence the check of expanded_.
        connect(animation_, &QVariantAnimation::finished, this, [this] {
            if (!expanded_)
                expander_->hide();
        });
        // The first state is set without animation, so an index that is built again shows its open
        // row already open.
        expanded_ = expanded;
        expander_->setVisible(expanded);
        expander_->setFixedHeight(expanded ? pickerHeight() : 0);
    }

    SettingsRow* row() const { return row_; }
    bool expanded() const { return expanded_; }

    // Folds or unfolds from the height the expander has at this moment, so a tap during the
    // animation turns it round without a jump: a picker caught at 80 pixels while opening closes
    // from 80 to 0. Asking for the state already held does nothing.
    void setExpanded(bool expanded) {
        if (expanded == expanded_)
            return;
        expanded_ = expanded;
        row_->setTrailing(expanded ? SettingsTrailing::Collapse : SettingsTrailing::Expand);
        const int target = expanded ? pickerHeight() : 0;
        // Shown before the animation starts in both directions, as a hidden expander would leave
        // nothing to see while the height changes.
        expander_->show();
        animation_->stop();
        animation_->setDuration(series::SeriesMotion::duration(AppearanceSettings::kPickerMs));
        animation_->setStartValue(expander_->height());
        animation_->setEndValue(target);
        // With no duration the end state is set directly, visibility included, and the finished
        // handler is not needed.
        if (animation_->duration() == 0) {
            expander_->setFixedHeight(target);
            expander_->setVisible(expanded);
            return;
        }
        animation_->start();
    }

private:
    // The width is taken as at least 320, so a row that is still narrow does not measure wrapped
    // text far too tall: 100 is measured as 320, while 500 stays 500. Pickers without a height for
    // width give their size hint.
    int pickerHeight() const {
        const int width = std::max(this->width(), 320);
        return picker_->hasHeightForWidth() ? picker_->heightForWidth(width) : picker_->sizeHint().height();
    }

    SettingsRow* row_ = nullptr;
    QWidget* expander_ = nullptr;
    QWidget* picker_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    // The state the row is heading for, set before the animation starts; the finished handler
    // reads it to learn which way it ran.
    bool expanded_ = false;
};

// The index's account row: the account picture, the name and "アカウントとプライバシー".
// It follows the session and its picture by itself. A long press changes the picture.
class AccountIndexRow : public QWidget {
public:
    static constexpr int kLongPressMs = 500;

    // Both callbacks may be empty, and each is checked before it is called. The row listens to the
    // account itself because AppearanceSettings::refresh does not touch it.
    AccountIndexRow(std::function<void()> onTap, std::function<void()> onLongPress)
        : onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)) {
        setObjectName(QStringLiteral("settings-category-") + kAccount);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(76);
        picture_ = new AccountPictureCircle({.diameter = 52, .placeholderIcon = 28, .fill = {}, .iconColor = {}}, this);
        picture_->setObjectName(QStringLiteral("settings-index-avatar"));
        // Presses on the picture go through to the row, so a tap or long press works there as
        // well.
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        longPress_ = new QTimer(this);
        longPress_->setSingleShot(true);
        longPress_->setInterval(kLongPressMs);
        // Clearing pressed_ here makes the release that follows count for nothing, so a long press
        // does not also open the account section. The action itself needs a signed-in account.
        connect(longPress_, &QTimer::timeout, this, [this] {
            pressed_ = false;
            update();
            if (NotesAccount::token() && onLongPress_)
                onLongPress_();
        });
        connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, [this] { refresh(); });
        connect(&NotesAccount::avatar(), &AccountAvatar::changed, this, [this] { refresh(); });
        refresh();
    }

    // Gives the product's account label when signed out, the display name when there is one, and a
    // plain signed-in text when the name is missing or empty.
    QString titleText() const {
        if (!NotesAccount::token())
            return QStringLiteral("Corvelleアカウント");
        const std::optional<QString>& name = NotesAccount::displayName();
        return name && !name->isEmpty() ? *name : QStringLiteral("ログイン済み");
    }
    // Starts the long-press action at once, under the same token condition as the timer.
    void longPress() {
        if (NotesAccount::token() && onLongPress_)
            onLongPress_();
    }
    QSize sizeHint() const override { return QSize(320, 76); }

protected:
    // Centres the 52 pixel picture vertically: in a row 76 high it sits at (76 - 52) / 2 = 12.
    void resizeEvent(QResizeEvent*) override { picture_->move(SettingsRow::kInset, (height() - 52) / 2); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        longPress_->start();
        update();
    }
    // Counts as a tap only when the press began here, the long-press timer has not fired and the
    // pointer is still inside the row.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool was = pressed_;
        pressed_ = false;
        longPress_->stop();
        update();
        // The tap comes last because it can switch the section and so replace the page this row is
        // on; the row's own state is settled by then.
        if (was && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pressed_)
            painter.fillRect(rect(), QColor::fromRgba(series::withOpacity(settingsForeground(this), 0.06)));
        const double x = SettingsRow::kInset + 52 + SettingsRow::kGap;
        // The text column starts after the picture and leaves 28 pixels for the chevron. The lower
        // bound of 0 keeps a very narrow row from giving a negative width.
        const double width = std::max(0.0, this->width() - x - SettingsRow::kInset - 28);
        QFont title = font();
        title.setPixelSize(20);
        title.setWeight(QFont::DemiBold);
        QFont subtitle = font();
        subtitle.setPixelSize(12);
        const QFontMetricsF titleMetrics(title);
        const QFontMetricsF subtitleMetrics(subtitle);
        // Centres the two lines and the 2 pixels between them as one block. With line heights of
        // 27 and 16 in a row of 76, the title starts at (76 - 27 - 16 - 2) / 2 = 15.5 and the
        // subtitle at 15.5 + 27 + 2 = 44.5.
        double y = (height() - titleMetrics.height() - subtitleMetrics.height() - 2) / 2;
        painter.setFont(title);
        painter.setPen(QColor::fromRgba(settingsForeground(this)));
        painter.drawText(QRectF(x, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(titleText(), Qt::ElideRight, width));
        y += titleMetrics.height() + 2;
        painter.setFont(subtitle);
        painter.setPen(QColor::fromRgba(settingsMutedForeground(this)));
        painter.drawText(QRectF(x, y, width, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, kAccount);
        // The chevron is 6 wide and 12 high, centred 12 pixels in from the right inset, which
        // keeps it within the 28 pixels the text leaves free.
        const double cx = this->width() - SettingsRow::kInset - 12;
        const double cy = height() / 2.0;
        painter.setPen(QPen(QColor::fromRgba(series::withOpacity(settingsMutedForeground(this), 0.6)), 2,
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(cx - 3, cy - 6), QPointF(cx + 3, cy), QPointF(cx - 3, cy + 6)}));
    }

private:
    void refresh() {
        // Without a token the placeholder is shown, whatever bytes the avatar still holds.
        picture_->setBytes(NotesAccount::token() ? NotesAccount::avatar().bytes() : std::nullopt);
        // The name is not stored in the row; paintEvent reads it afresh, so a repaint is all a
        // change of name needs.
        update();
    }

    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    AccountPictureCircle* picture_ = nullptr;
    QTimer* longPress_ = nullptr;
    bool pressed_ = false;
};

// Makes a box with a vertical layout. Callers cast its layout to QVBoxLayout without a check, so
// the layout type must stay as it is.
QWidget* column(QWidget* parent, QMargins margins = {}, int spacing = 0) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return box;
}

}  // namespace

// AppearanceSettings ---------------------------------------------------------------------------

AppearanceSettings::AppearanceSettings(std::shared_ptr<Library> library, NotesAppearance* store, QWidget* parent)
    : QWidget(parent), library_(std::move(library)), store_(store) {
    setObjectName(QStringLiteral("appearance-settings"));
    // Created before the header, and place raises the header again, so the pages slide beneath it.
    body_ = new NotesSlidingPage(this);
    body_->setObjectName(QStringLiteral("settings-body"));

    // The header floats over the top of the body.
    auto* bar = new SettingsHeaderBar(kHeaderHeight);
    bar->setObjectName(QStringLiteral("settings-header-bar"));
    titleText_ = new SettingsText(kTitle, 18, 600, false, Qt::AlignCenter, bar);
    titleText_->setProperty("seriesRole", QStringLiteral("title"));
    titleText_->setCrossFadeMs(kTitleFadeMs);
    series::SeriesGlassIconButton::Options backOptions;
    // The busy flag is tested here as well as in the button's enabled state, so leaving the
    // section is refused however the handler is reached.
    backOptions.onPressed = [this] {
        if (!accountBusy_)
            backSection();
    };
    backOptions.tooltip = QStringLiteral("設定へ戻る");
    auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                   backOptions, bar);
    back->setObjectName(QStringLiteral("settings-back"));
    // refreshHeader casts this pointer back to SeriesGlassIconButton, so it must keep pointing to
    // a button of that type.
    back_ = back;
    auto* confirm = new NotesSheetConfirm(
        [this] {
            if (!accountBusy_)
                done();
        },
        QStringLiteral("完了"), QStringLiteral("settings-done"), bar);
    confirm_ = confirm;
    confirm->setObjectName(QStringLiteral("settings-done-control"));
    bar->title = titleText_;
    bar->leading = back;
    bar->trailing = confirm;
    bar->setFixedHeight(kHeaderHeight);
    auto* frost = new NotesFrostedHeader(bar);
    header_ = new NotesFlowHeader(frost, this);
    header_->setObjectName(QStringLiteral("settings-header"));
    // Has to be last: it uses the body, the header, the title and the back button made above.
    showSection();
}

AppearanceSettings::~AppearanceSettings() = default;

// A null store_ stands for the shared instance. Code in this class should come through here and
// not use store_ directly, unless the receiver accepts null.
NotesAppearance& AppearanceSettings::store() const { return store_ ? *store_ : NotesAppearance::instance(); }

QString AppearanceSettings::title() const { return section_.value_or(kTitle); }

// Null before the first page is set and whenever the current page is not a scroll area, so callers
// have to check.
QScrollArea* AppearanceSettings::scrollArea() const {
    return body_->current() ? qobject_cast<QScrollArea*>(body_->current()) : nullptr;
}

// Pushes the current section, including the nullopt of the index, before switching. Going from the
// index to the account and on to its details leaves nullopt and kAccount in history_, and two
// steps back undo them in reverse. The notice is dropped so that the message of an earlier edit
// does not show up again.
void AppearanceSettings::openSection(const QString& title) {
    notice_.reset();
    history_.append(section_);
    section_ = title;
    forward_ = true;
    showSection();
}

// Returns to the section opened from, or to the index when the history is empty.
void AppearanceSettings::backSection() {
    forward_ = false;
    if (history_.isEmpty())
        section_.reset();
    else
        section_ = history_.takeLast();
    showSection();
}

// Leaves the edit page after it has reported its end. The busy state is lifted first so that the
// header works again, and the notice is set before showSection because the details page receives
// it when it is built. With an empty history the details page is the place to return to.
void AppearanceSettings::finishAccountEdit(const QString& kind) {
    setAccountBusy(false);
    forward_ = false;
    section_ = history_.isEmpty() ? std::optional<QString>(kAccountInfo) : history_.takeLast();
    notice_ = kind == QLatin1String("profile") ? kProfileSaved : kEmailSent;
    showSection();
}

bool AppearanceSettings::editingAccount() const { return section_ == kEditProfile || section_ == kEditEmail; }

// Sets the flag and both buttons together. The pop guard installed in showEvent reads the same
// flag, so a route pop is refused for as long as the buttons are disabled.
void AppearanceSettings::setAccountBusy(bool busy) {
    accountBusy_ = busy;
    back_->setEnabled(!busy);
    confirm_->setEnabled(!busy);
}

void AppearanceSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While an account edit is being sent the sheet stays.
    if (guarded_)
        return;
    if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
        // Set only once a route has been found, so a first show outside a route leaves the guard
        // to be installed at a later one.
        guarded_ = true;
        const QPointer<AppearanceSettings> self(this);
        // The guard may outlive the sheet; with the sheet gone it no longer holds the route back.
        route->setPopGuard([self] { return !self || !self->accountBusy_; }, [] {});
    }
}

// Keeps at most one picker open. With the display picker open, a tap on the PDF row moves
// expanded_ there, so one row folds while the other unfolds; a second tap on the same row clears
// expanded_ and everything folds. The rows animate in place, and buildIndex reads expanded_ when
// the index is built again.
void AppearanceSettings::toggle(const QString& title) {
    expanded_ = expanded_ == title ? std::nullopt : std::optional<QString>(title);
    if (QScrollArea* scroll = scrollArea()) {
        const QString prefix = QStringLiteral("settings-inline-");
        // The rows lie inside groups, so the search covers all descendants and not just direct
        // children.
        for (QWidget* widget : scroll->widget()->findChildren<QWidget*>()) {
            if (!widget->objectName().startsWith(prefix) || !widget->property("inlineRow").toBool())
                continue;
            const QString rowTitle = widget->objectName().mid(prefix.size());
            // An empty expanded_ equals no title, so every row is then told to fold.
            static_cast<InlineRow*>(widget)->setExpanded(expanded_ == rowTitle);
        }
    }
}

// Replaces the page with a new one for section_ and slides it in the direction of forward_. The
// old scroll position has to be read first, while that page is still the current one; it is filed
// under the page's object name, which includes the section.
void AppearanceSettings::showSection() {
    // Each section keeps its own scroll position while the sheet is open.
    if (QScrollArea* scroll = scrollArea())
        scrollPositions_.insert(scroll->objectName(), scroll->verticalScrollBar()->value());
    const QString key = section_.value_or(QStringLiteral("index"));
    if (editingAccount()) {
        // The edit page brings its own scrolling column and button.
        const QString kind = section_ == kEditProfile ? QStringLiteral("profile") : QStringLiteral("email");
        const QPointer<AppearanceSettings> self(this);
        auto* page = new AccountSettingsEditPage(
            kind,
            [self](bool) {
                // The answer can come after the sheet has gone or the edit page has been left; it
                // must then not move the sheet to another section.
                if (self && self->editingAccount())
                    self->finishAccountEdit(self->section_ == kEditProfile ? QStringLiteral("profile")
                                                                           : QStringLiteral("email"));
            },
            [self](bool busy) {
                if (self)
                    self->setAccountBusy(busy);
            },
            kContentTop);
        body_->setPage(key, page, forward_);
        place();
        refreshHeader();
        header_->raise();
        Q_EMIT sectionChanged();
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settings-scroll-") + key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    scroll->setWidget(buildSection());
    scroll->widget()->setAutoFillBackground(false);
    body_->setPage(key, scroll, forward_);
    place();
    // A section not seen before starts at 0. The bar limits a value to its range, so the position
    // is set only after the page is in the body and place has sized it.
    const int position = scrollPositions_.value(scroll->objectName(), 0);
    scroll->verticalScrollBar()->setValue(position);
    refreshHeader();
    header_->raise();
    Q_EMIT sectionChanged();
}

// The row pointers belong to the page being replaced, so they are cleared before the builders fill
// them again. Sections without such rows leave them null, and refresh skips them. A section name
// matched by neither test gets the index.
QWidget* AppearanceSettings::buildSection() {
    penOnly_ = nullptr;
    displayRow_ = nullptr;
    pdfRow_ = nullptr;
    displayChoices_.clear();
    pdfChoices_.clear();
    saveChoices_.clear();
    saveStatus_ = nullptr;
    if (section_ == kWriting)
        return buildWriting();
    if (section_ == kAccount || section_ == kAccountInfo || section_ == kCredits || section_ == kAiConsent)
        return buildAccountSection();
    return buildIndex();
}

// Builds the index in groups of rows, each followed by a gap of 24. The top margin of kContentTop
// keeps the first group clear of the header, which covers the top of the body.
QWidget* AppearanceSettings::buildIndex() {
    QWidget* content = column(nullptr, QMargins(20, kContentTop, 20, 24));
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    auto group = [&](const QList<QWidget*>& rows) {
        layout->addWidget(new SettingsRowGroup(rows, false, content));
        layout->addSpacing(24);
    };

    // Account and help.
    const QPointer<AppearanceSettings> self(this);
    auto* account = new AccountIndexRow(
        [self] {
            if (self)
                self->openSection(kAccount);
        },
        [self] {
            if (self)
                startDetached(showAccountAvatar(self));
        });
    SettingsRowOptions support;
    support.title = kSupport;
    support.leadingPainter = paintSupportMark;
    support.icon = QStringLiteral("support");
    support.trailing = SettingsTrailing::Chevron;
    support.onTap = [this] { openSupport(); };
    group({account, new SettingsRow(support)});

    // Writing and display.
    SettingsRowOptions writing;
    writing.title = kWriting;
    writing.icon = QStringLiteral("pen");
    writing.subtitle = QStringLiteral("利き手・Apple Pencil・筆圧");
    writing.trailing = SettingsTrailing::Chevron;
    writing.onTap = [this] { openSection(kWriting); };
    SettingsRowOptions display;
    display.title = kDisplayMode;
    display.icon = QStringLiteral("display-dark");
    display.subtitle = displayModeText(store().themeMode);
    display.onTap = [this] { toggle(kDisplayMode); };
    auto* displayRow = new InlineRow(display, displayModePicker(), expanded_ == kDisplayMode);
    // Kept so that refresh can change the subtitle when another mode is chosen, without building
    // the index again.
    displayRow_ = displayRow->row();
    SettingsRowOptions pdf;
    pdf.title = kPdfQuality;
    pdf.icon = QStringLiteral("file-pdf");
    pdf.subtitle = QString::number(store().pdfDpi) + QStringLiteral(" dpi");
    pdf.onTap = [this] { toggle(kPdfQuality); };
    auto* pdfRow = new InlineRow(pdf, pdfQualityPicker(), expanded_ == kPdfQuality);
    pdfRow_ = pdfRow->row();
    group({new SettingsRow(writing), displayRow, pdfRow});

    // Storage.
    SettingsRowOptions saving;
    saving.title = kSave;
    saving.icon = QStringLiteral("save");
    saving.subtitle = QStringLiteral("自動保存・手動保存");
    saving.onTap = [this] { toggle(kSave); };
    // This row's subtitle is fixed; the state in force is told by the status line inside the
    // picker.
    group({new InlineRow(saving, saveModePicker(), expanded_ == kSave)});

    // Sync: the library's Google Drive page.
    if (library_ && NotesDriveSync::supported()) {
        // The group appears only with a library and where Drive sync is supported, so a sheet
        // opened without a library has no sync row.
        SettingsRowOptions sync;
        sync.key = QStringLiteral("settings-sync-google-drive");
        sync.title = QStringLiteral("Google Drive");
        sync.icon = QStringLiteral("cloud-sync");
        sync.trailing = SettingsTrailing::Chevron;
        sync.onTap = [self] {
            if (self && self->library_)
                engine::startDetached(showNotesDriveSync(self, self->library_.get()));
        };
        auto* caption = settingsCaption(QStringLiteral("同期"), content);
        caption->setObjectName(QStringLiteral("settings-sync-caption"));
        layout->addWidget(caption);
        group({new SettingsRow(sync)});
    }
    // Takes up the spare height, so the groups stay together at the top of a tall sheet.
    layout->addStretch(1);
    return content;
}

QWidget* AppearanceSettings::displayModePicker() {
    QWidget* picker = column(nullptr);
    picker->setObjectName(QStringLiteral("settings-display-mode"));
    const std::pair<ThemeMode, const char*> modes[] = {
        {ThemeMode::System, "system"}, {ThemeMode::Light, "light"}, {ThemeMode::Dark, "dark"}};
    for (const auto& [mode, name] : modes) {
        SettingsRowOptions options;
        options.key = QStringLiteral("display-mode-") + QString::fromLatin1(name);
        options.title = displayModeText(mode);
        options.icon = DisplayModeIcon::iconName(mode == ThemeMode::System  ? DisplayModeIcon::Mode::System
                                                 : mode == ThemeMode::Light ? DisplayModeIcon::Mode::Light
                                                                            : DisplayModeIcon::Mode::Dark);
        options.trailing = store().themeMode == mode ? SettingsTrailing::Check : SettingsTrailing::None;
        // The mode is handed to save and not written into the store here, unlike the PDF
        // resolution and the pen setting.
        options.onTap = [this, mode] { save(mode); };
        auto* row = new SettingsRow(options, picker);
        // refresh reads the mode back from this property to decide which row gets the check mark.
        row->setProperty("themeMode", int(mode));
        displayChoices_.append(row);
        picker->layout()->addWidget(row);
    }
    return picker;
}

// A row is checked only when its value equals the stored one, so a stored 200 would leave all
// three unchecked.
QWidget* AppearanceSettings::pdfQualityPicker() {
    QWidget* picker = column(nullptr, QMargins(0, 0, 0, 12));
    picker->setObjectName(QStringLiteral("settings-pdf-quality"));
    const std::pair<int, QString> qualities[] = {
        {150, QStringLiteral("標準")}, {300, QStringLiteral("高画質")}, {450, QStringLiteral("最高画質")}};
    for (const auto& [dpi, label] : qualities) {
        SettingsRowOptions options;
        options.key = QStringLiteral("pdf-quality-%1").arg(dpi);
        options.title = label;
        options.subtitle = QString::number(dpi) + QStringLiteral(" dpi");
        options.trailing = store().pdfDpi == dpi ? SettingsTrailing::Check : SettingsTrailing::None;
        options.onTap = [this, dpi = dpi] {
            // Written first, because save takes no resolution and passes on only a theme mode.
            store().pdfDpi = dpi;
            save();
        };
        auto* row = new SettingsRow(options, picker);
        row->setProperty("dpi", dpi);
        pdfChoices_.append(row);
        picker->layout()->addWidget(row);
    }
    auto* note = new SettingsText(QStringLiteral("高画質ほどメモリを使用します。"), 12, 400, true, Qt::AlignLeft, picker);
    note->setContentsMargins(SettingsRow::kInset, 0, SettingsRow::kInset, 0);
    auto* noteBox = column(picker, QMargins(SettingsRow::kInset, 0, SettingsRow::kInset, 0));
    // Moves the note from the picker into a box of its own, whose layout then places it.
    note->setParent(noteBox);
    noteBox->layout()->addWidget(note);
    picker->layout()->addWidget(noteBox);
    return picker;
}

// The rows here are made without a check mark, because the mark depends on the notebooks as well
// as on the stored default; refresh works it out.
QWidget* AppearanceSettings::saveModePicker() {
    QWidget* picker = column(nullptr, QMargins(0, 0, 0, 14));
    picker->setObjectName(QStringLiteral("settings-save-mode"));
    const std::tuple<bool, QString, const char*> choices[] = {
        {true, QStringLiteral("自動保存"), "sync"}, {false, QStringLiteral("手動保存"), "save"}};
    for (const auto& [value, label, icon] : choices) {
        SettingsRowOptions options;
        options.key = QStringLiteral("settings-save-mode-") + (value ? QStringLiteral("true") : QStringLiteral("false"));
        options.title = label;
        options.icon = QString::fromLatin1(icon);
        options.onTap = [this, value = value] { changeSaveMode(value); };
        auto* row = new SettingsRow(options, picker);
        row->setProperty("autoSave", value);
        saveChoices_.append(row);
        picker->layout()->addWidget(row);
    }
    QWidget* lines = column(picker, QMargins(SettingsRow::kInset, 12, SettingsRow::kInset, 0), 4);
    saveStatus_ = new SettingsText(QString(), 12, 400, true, Qt::AlignLeft, lines);
    saveStatus_->setObjectName(QStringLiteral("settings-save-mode-status"));
    lines->layout()->addWidget(saveStatus_);
    lines->layout()->addWidget(
        new SettingsText(QStringLiteral("すべてのノートと、新しく作るノートに適用します。"), 11, 400, true, Qt::AlignLeft, lines));
    picker->layout()->addWidget(lines);
    // Sets the check marks, the status text and the enabled state. It also covers an index built
    // again while a change of save mode is still running: the new rows start out disabled.
    refresh();
    return picker;
}

// The callbacks hold a QPointer to the sheet and do nothing once it has gone.
QWidget* AppearanceSettings::buildAccountSection() {
    QWidget* content = column(nullptr, QMargins(20, kContentTop, 20, 24));
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    const QPointer<AppearanceSettings> self(this);
    if (section_ == kAccount) {
        AccountSettingsActions actions;
        actions.openInfo = [self] {
            if (self)
                self->openSection(kAccountInfo);
        };
        actions.openCredits = [self] {
            if (self)
                self->openSection(kCredits);
        };
        actions.openConsent = [self] {
            if (self)
                self->openSection(kAiConsent);
        };
        layout->addWidget(new AccountSettingsContent(actions, content));
    } else if (section_ == kAiConsent) {
        layout->addWidget(new AiSharingPermissionSettings(content));
    } else if (section_ == kAccountInfo) {
        layout->addWidget(new AccountSettingsInfo(
            [self](const QString& kind) {
                if (self)
                    self->openSection(kind == QLatin1String("profile") ? kEditProfile : kEditEmail);
            },
            notice_, content));
    } else {
        // buildSection sends four sections here and three are handled above, which leaves
        // kCredits.
        layout->addWidget(new NotesCreditsContent(content));
    }
    layout->addStretch(1);
    return content;
}

// The pen switch stands for two stored values and shows on when either asks for the pen. With
// stylusOnly false and palmRejection at "stylus" it is on.
QWidget* AppearanceSettings::buildWriting() {
    QWidget* content = column(nullptr, QMargins(20, kContentTop, 20, 24));
    NotesAppearance& prefs = store();
    auto* penOnly = new SettingsSwitchRow(
        QStringLiteral("settings-pen-only"), kPenOnly, QStringLiteral("ペンで筆記し、指でページを移動"),
        prefs.stylusOnly || prefs.palmRejection == u"stylus", [this](bool on) {
            NotesAppearance& prefs = store();
            if (on) {
                prefs.stylusOnly = true;
            } else {
                // Both values have to be cleared, or the switch would read as on again at the next
                // refresh. A palmRejection other than "stylus" is the user's separate choice and
                // is kept.
                prefs.stylusOnly = false;
                if (prefs.palmRejection == u"stylus")
                    prefs.palmRejection = QStringLiteral("standard");
            }
            save();
        });
    penOnly_ = penOnly;
    // Receives store_ itself, which may be null, and not the resolved reference.
    content->layout()->addWidget(new WritingSettings([this] { save(); }, penOnly, store_, content));
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

// Brings the rows of the current page in line with the store without building them again. It can
// run on any section, as pointers to rows that are not on the page are null and skipped.
void AppearanceSettings::refresh() {
    NotesAppearance& prefs = store();
    if (displayRow_)
        displayRow_->setSubtitle(displayModeText(prefs.themeMode));
    if (pdfRow_)
        pdfRow_->setSubtitle(QString::number(prefs.pdfDpi) + QStringLiteral(" dpi"));
    for (const QPointer<SettingsRow>& row : displayChoices_) {
        if (row)
            row->setTrailing(ThemeMode(row->property("themeMode").toInt()) == prefs.themeMode ? SettingsTrailing::Check
                                                                                              : SettingsTrailing::None);
    }
    for (const QPointer<SettingsRow>& row : pdfChoices_) {
        if (row)
            row->setTrailing(row->property("dpi").toInt() == prefs.pdfDpi ? SettingsTrailing::Check
                                                                          : SettingsTrailing::None);
    }
    const SaveModeState state = SaveModeState::of(prefs, library_.get());
    for (const QPointer<SettingsRow>& row : saveChoices_) {
        if (!row)
            continue;
        const bool value = row->property("autoSave").toBool();
        // In a mixed state neither row is checked: with the default on and one notebook set to
        // manual, both marks are off and the status line shows kSaveModeMixed.
        row->setTrailing(!state.mixed && value == state.defaultOn ? SettingsTrailing::Check : SettingsTrailing::None);
        row->setEnabled(!saveModeBusy_);
    }
    if (saveStatus_) {
        // Busy is tested first, because notebooks are changed one by one and the state can look
        // mixed in the middle of a run.
        saveStatus_->setText(saveModeBusy_ ? kSaveModeBusy
                             : state.mixed ? kSaveModeMixed
                             : state.defaultOn ? kSaveModeAuto
                                               : kSaveModeManual);
    }
    // Reads the same pair of values as buildWriting; the two conditions have to stay alike.
    if (penOnly_)
        penOnly_->setValue(prefs.stylusOnly || prefs.palmRejection == u"stylus");
    update();
}

void AppearanceSettings::refreshHeader() {
    const QString key = section_.value_or(QStringLiteral("index"));
    titleText_->setText(title());
    titleText_->setObjectName(QStringLiteral("settings-title-") + key);
    // The index has nothing to go back to, so the button is hidden there.
    back_->setVisible(section_.has_value());
    if (auto* back = static_cast<series::SeriesGlassIconButton*>(back_)) {
        // Changes only the label in a copy of the options, so the press handler and the tooltip
        // set in the constructor are kept.
        series::SeriesGlassIconButton::Options options = back->options();
        // An empty history and a stored nullopt both mean the index and give kTitle. On the
        // account page opened from the index the label is therefore kTitle, and on the details
        // page opened from there it is kAccount.
        const std::optional<QString> destination = history_.isEmpty() ? std::nullopt : history_.last();
        options.destinationLabel = destination.value_or(kTitle);
        back->setOptions(options);
    }
    series::SeriesNavigationHistory::namePage(this, title());
}

// Asks the store to save what has been written into it, together with the mode if one is given. A
// failure shows a message on the sheet, and the caller gets the same future to wait on.
QFuture<bool> AppearanceSettings::save(std::optional<ThemeMode> mode) {
    QFuture<bool> saved = store().update(true, mode);
    const QPointer<AppearanceSettings> self(this);
    engine::whenDone(saved, self, [self](QFuture<bool> done) {
        if (!engine::answeredYes(done))
            self->notify(kSaveFailed);
    });
    return saved;
}

// Stores the new default, then saves each notebook that differs, stopping at the first failure. A
// failure puts back the default and the notebook that failed, but not those already saved. With A
// and C automatic, B manual and a change to manual, A is saved and B skipped; if C then fails, the
// default and C are automatic again while A stays manual, which shows as mixed.
QFuture<void> AppearanceSettings::changeSaveMode(bool value) {
    // A second request during a run is dropped and answered at once; two runs would overwrite each
    // other's values.
    if (saveModeBusy_)
        return engine::readyFuture();
    saveModeBusy_ = true;
    refresh();
    auto promise = engine::startedPromise<void>();
    const QPointer<AppearanceSettings> self(this);
    NotesAppearance* prefs = &store();
    // This shared reference keeps the library alive until the run ends, even if the sheet is
    // destroyed before.
    const std::shared_ptr<Library> library = library_;
    // Kept as an optional, so a default that was never set goes back to unset and not to a fixed
    // value.
    const std::optional<bool> remembered = prefs->defaultAutoSave;
    // Runs to its end even when the sheet has gone; it touches the sheet only while shown.
    auto finish = [self, promise] {
        if (self) {
            // Cleared before refresh, which reads it to enable the rows and choose the status
            // text.
            self->saveModeBusy_ = false;
            self->refresh();
        }
        // Finished with or without the sheet, after success and after failure, so whoever waits on
        // the future is released.
        promise->finish();
    };
    auto fail = [self, prefs, remembered, finish] {
        prefs->defaultAutoSave = remembered;
        // The outcome of this write is ignored, as the failure is reported to the user anyway.
        engine::whenDone(prefs->update(), [](QFuture<bool>) {});
        if (self)
            self->notify(kSaveModeFailed);
        finish();
    };
    prefs->defaultAutoSave = value;
    engine::whenDone(prefs->update(), [library, value, finish, fail](QFuture<bool> stored) {
        if (!engine::answeredYes(stored)) {
            fail();
            return;
        }
        // Without a library there are no notebooks to change, and the stored default is the whole
        // change.
        if (!library) {
            finish();
            return;
        }
        // One notebook after another, in catalogue order, over a copy of the list.
        auto notebooks = std::make_shared<QList<NotebookPtr>>(library->notebooks());
        auto step = std::make_shared<std::function<void(qsizetype)>>();
        // The function refers to itself only weakly. A strong reference inside its own captures
        // would form a cycle and keep the function, the list and the library alive for good.
        const std::weak_ptr<std::function<void(qsizetype)>> weakStep = step;
        *step = [library, value, finish, fail, notebooks, weakStep](qsizetype i) {
            // Purged notebooks and those that already have the value need no save. The test runs
            // at each step, so a notebook purged during an earlier save is skipped too.
            while (i < notebooks->size() && ((*notebooks)[i]->purged || (*notebooks)[i]->autoSave == value))
                ++i;
            if (i >= notebooks->size()) {
                finish();
                return;
            }
            const NotebookPtr notebook = (*notebooks)[i];
            const bool old = notebook->autoSave;
            // Set before the save is started; the old value is kept for the failure branch.
            notebook->autoSave = value;
            // The callback takes a strong reference to the step function. While a save is running
            // it is what keeps the function alive, since the variable that created it has gone out
            // of scope.
            engine::whenDone(library->saveFull(notebook, false),
                             [notebook, old, i, fail, next = weakStep.lock()](QFuture<bool> saved) {
                                 if (!engine::answeredYes(saved)) {
                                     notebook->autoSave = old;
                                     fail();
                                     return;
                                 }
                                 (*next)(i + 1);
                             });
        };
        (*step)(0);
    });
    return promise->future();
}

// Asks the platform to open the support page in an external application. The future ends whether
// or not that worked and carries no result; a failure is told only by the message on the sheet.
QFuture<void> AppearanceSettings::openSupport() {
    QCborMap arguments;
    arguments.insert(QStringLiteral("url"), NotesSite::supportPage().toString(QUrl::FullyEncoded));
    arguments.insert(QStringLiteral("mode"), QStringLiteral("externalApplication"));
    auto promise = engine::startedPromise<void>();
    const QPointer<AppearanceSettings> self(this);
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kUrlLauncher))
                         .invoke(QStringLiteral("launch"), arguments),
                     [self, promise](QFuture<engine::MethodResult> done) {
                         bool opened = false;
                         // A failed call may throw when its result is taken; opened then stays
                         // false and the case is handled like a refusal.
                         try {
                             const engine::MethodResult result = engine::takeResult(done);
                             opened = result.isSuccess() && result.value().toBool();
                         } catch (...) {
                         }
                         // No message is shown when the sheet has gone or been hidden in the
                         // meantime.
                         if (!opened && self && self->isVisible())
                             self->notify(kSupportFailed);
                         promise->finish();
                     });
    return promise->future();
}

// Closes through the surrounding settings flow when there is one; otherwise the sheet is popped
// directly.
void AppearanceSettings::done() {
    if (NotesSettingsFlow* flow = NotesSettingsFlow::of(this))
        flow->close();
    else
        notesPopSheet(this);
}

void AppearanceSettings::notify(const QString& message) { showNotesSnackBar(this, message, kSnackMs); }

// The body fills the whole widget and the header covers its top, so pages have to leave
// kContentTop free themselves.
void AppearanceSettings::place() {
    body_->setGeometry(rect());
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    header_->raise();
}

void AppearanceSettings::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The sheet ---------------------------------------------------------------------------------

namespace {

// An explicit light or dark choice decides; only System asks for the theme the application
// prefers.
bool sheetDark(const NotesAppearance& store) {
    switch (store.themeMode) {
    case ThemeMode::Dark:
        return true;
    case ThemeMode::Light:
        return false;
    case ThemeMode::System:
        break;
    }
    return NotesApp::preferredTheme().isDark();
}

}  // namespace

// Opens the sheet and returns a future that ends when it has closed. Without a context or a root
// navigator nothing is shown and the future is already finished, so callers can wait on it either
// way.
QFuture<void> showAppearanceSettings(QWidget* context, std::shared_ptr<Library> library, NotesAppearance* store) {
    auto promise = engine::startedPromise<void>();
    if (!context || !series::SeriesNavigator::root(context)) {
        promise->finish();
        return promise->future();
    }
    // Resolved here for the look and the change signal. The page receives store as it was given
    // and resolves a null by itself.
    NotesAppearance* prefs = store ? store : &NotesAppearance::instance();
    // The flow's close callback is made before the sheet exists, so it reaches the sheet through
    // this shared holder, filled in once the sheet has been built. The QPointer inside turns null
    // when the sheet is destroyed, and closing then does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QFuture<QVariant> shown = showNotesFormSheet(context, [library, prefs, store, holder]() -> QWidget* {
        auto* page = new AppearanceSettings(library, store);
        auto* flow = new NotesSettingsFlow(page, [holder] {
            if (*holder)
                notesPopSheet(*holder);
        });
        auto* card = new NotesCardTheme(flow, sheetDark(*prefs));
        QWidget* sheet = notesAdaptiveDialog(new NotesSettingsCardSize(card),
                                             {.clip = true, .elevation = 6, .safeBottom = false, .radius = 16});
        *holder = sheet;
        // Every change of the preferences shows at once, the light or dark look included.
        QObject::connect(prefs, &NotesAppearance::changed, card, [card, page, prefs] {
            card->setDark(sheetDark(*prefs));
            page->refresh();
        });
        return sheet;
    });
    // The value the sheet returns is dropped; only the fact that it closed is passed on.
    engine::whenDone(shown, [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
