#include "app/AppearanceSettings.h"

#include "aids/WritingSettings.h"
#include "app/NotesApp.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "design/ChromeIcons.h"
#include "design/GlassDialog.h"
#include "design/NotesCardTheme.h"
#include "design/NotesChrome.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetConfirm.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/Library.h"
#include "shell/LegalDocument.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QCborMap>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <tuple>

namespace notes {

using namespace settings_text;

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
        picker->setParent(expander_);
        inner->addWidget(picker);
        picker_ = picker;
        column->addWidget(expander_);
        animation_ = new QVariantAnimation(this);
        animation_->setEasingCurve(series::SeriesCurves::easeInOutCubic());
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { expander_->setFixedHeight(value.toInt()); });
        connect(animation_, &QVariantAnimation::finished, this, [this] {
            if (!expanded_)
                expander_->hide();
        });
        expanded_ = expanded;
        expander_->setVisible(expanded);
        expander_->setFixedHeight(expanded ? pickerHeight() : 0);
    }

    SettingsRow* row() const { return row_; }
    bool expanded() const { return expanded_; }

    void setExpanded(bool expanded) {
        if (expanded == expanded_)
            return;
        expanded_ = expanded;
        row_->setTrailing(expanded ? SettingsTrailing::Collapse : SettingsTrailing::Expand);
        const int target = expanded ? pickerHeight() : 0;
        expander_->show();
        animation_->stop();
        animation_->setDuration(series::SeriesMotion::duration(AppearanceSettings::kPickerMs));
        animation_->setStartValue(expander_->height());
        animation_->setEndValue(target);
        if (animation_->duration() == 0) {
            expander_->setFixedHeight(target);
            expander_->setVisible(expanded);
            return;
        }
        animation_->start();
    }

private:
    int pickerHeight() const {
        const int width = std::max(this->width(), 320);
        return picker_->hasHeightForWidth() ? picker_->heightForWidth(width) : picker_->sizeHint().height();
    }

    SettingsRow* row_ = nullptr;
    QWidget* expander_ = nullptr;
    QWidget* picker_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    bool expanded_ = false;
};

// The header's row: the back control at the left, the title centred, "完了" at the right.
class HeaderBar : public QWidget {
public:
    QWidget* title = nullptr;
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;

    QSize sizeHint() const override { return QSize(400, AppearanceSettings::kHeaderHeight); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int h = height();
        const QSize back = leading->sizeHint();
        leading->setGeometry(QRect(QPoint(8, (h - back.height()) / 2), back));
        const QSize done = trailing->sizeHint();
        trailing->setGeometry(QRect(QPoint(width() - done.width() - 8, (h - done.height()) / 2), done));
        const int side = std::max(back.width(), done.width()) + 12;
        title->setGeometry(QRect(side, 0, std::max(0, width() - 2 * side), h));
    }
};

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
    body_ = new NotesSlidingPage(this);
    body_->setObjectName(QStringLiteral("settings-body"));

    // The header floats over the top of the body.
    auto* bar = new HeaderBar;
    bar->setObjectName(QStringLiteral("settings-header-bar"));
    titleText_ = new SettingsText(kTitle, 18, 600, false, Qt::AlignCenter, bar);
    titleText_->setProperty("seriesRole", QStringLiteral("title"));
    titleText_->setCrossFadeMs(kTitleFadeMs);
    series::SeriesGlassIconButton::Options backOptions;
    backOptions.onPressed = [this] { backSection(); };
    backOptions.tooltip = QStringLiteral("設定へ戻る");
    auto* back = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded")),
                                                   backOptions, bar);
    back->setObjectName(QStringLiteral("settings-back"));
    back_ = back;
    auto* confirm = new NotesSheetConfirm([this] { done(); }, QStringLiteral("完了"), QStringLiteral("settings-done"), bar);
    confirm->setObjectName(QStringLiteral("settings-done-control"));
    bar->title = titleText_;
    bar->leading = back;
    bar->trailing = confirm;
    bar->setFixedHeight(kHeaderHeight);
    auto* frost = new NotesFrostedHeader(bar);
    header_ = new NotesFlowHeader(frost, this);
    header_->setObjectName(QStringLiteral("settings-header"));
    showSection();
}

AppearanceSettings::~AppearanceSettings() = default;

NotesAppearance& AppearanceSettings::store() const { return store_ ? *store_ : NotesAppearance::instance(); }

QString AppearanceSettings::title() const { return section_.value_or(kTitle); }

QScrollArea* AppearanceSettings::scrollArea() const {
    return body_->current() ? qobject_cast<QScrollArea*>(body_->current()) : nullptr;
}

void AppearanceSettings::openSection(const QString& title) {
    history_.append(section_);
    section_ = title;
    forward_ = true;
    showSection();
}

void AppearanceSettings::backSection() {
    forward_ = false;
    if (history_.isEmpty())
        section_.reset();
    else
        section_ = history_.takeLast();
    showSection();
}

void AppearanceSettings::toggle(const QString& title) {
    expanded_ = expanded_ == title ? std::nullopt : std::optional<QString>(title);
    if (QScrollArea* scroll = scrollArea()) {
        const QString prefix = QStringLiteral("settings-inline-");
        for (QWidget* widget : scroll->widget()->findChildren<QWidget*>()) {
            if (!widget->objectName().startsWith(prefix) || !widget->property("inlineRow").toBool())
                continue;
            const QString rowTitle = widget->objectName().mid(prefix.size());
            static_cast<InlineRow*>(widget)->setExpanded(expanded_ == rowTitle);
        }
    }
}

void AppearanceSettings::showSection() {
    // Each section keeps its own scroll position while the sheet is open.
    if (QScrollArea* scroll = scrollArea())
        scrollPositions_.insert(scroll->objectName(), scroll->verticalScrollBar()->value());
    const QString key = section_.value_or(QStringLiteral("index"));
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
    const int position = scrollPositions_.value(scroll->objectName(), 0);
    scroll->verticalScrollBar()->setValue(position);
    refreshHeader();
    header_->raise();
    Q_EMIT sectionChanged();
}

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
    return buildIndex();
}

QWidget* AppearanceSettings::buildIndex() {
    QWidget* content = column(nullptr, QMargins(20, kContentTop, 20, 24));
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    auto group = [&](const QList<QWidget*>& rows) {
        layout->addWidget(new SettingsRowGroup(rows, false, content));
        layout->addSpacing(24);
    };

    // Help. (The account row joins this group once the account pages exist.)
    SettingsRowOptions support;
    support.title = kSupport;
    support.leadingPainter = paintSupportMark;
    support.icon = QStringLiteral("support");
    support.trailing = SettingsTrailing::Chevron;
    support.onTap = [this] { openSupport(); };
    group({new SettingsRow(support)});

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
    displayRow_ = displayRow->row();
    SettingsRowOptions pdf;
    pdf.title = kPdfQuality;
    pdf.icon = QStringLiteral("file-pdf");
    pdf.subtitle = QString::number(store().pdfDpi) + QStringLiteral(" dpi");
    pdf.onTap = [this] { toggle(kPdfQuality); };
    auto* pdfRow = new InlineRow(pdf, pdfQualityPicker(), expanded_ == kPdfQuality);
    pdfRow_ = pdfRow->row();
    group({new SettingsRow(writing), displayRow, pdfRow});

    // Storage. ("同期" is offered only where Google Drive sync exists.)
    SettingsRowOptions saving;
    saving.title = kSave;
    saving.icon = QStringLiteral("save");
    saving.subtitle = QStringLiteral("自動保存・手動保存");
    saving.onTap = [this] { toggle(kSave); };
    group({new InlineRow(saving, saveModePicker(), expanded_ == kSave)});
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
        options.onTap = [this, mode] { save(mode); };
        auto* row = new SettingsRow(options, picker);
        row->setProperty("themeMode", int(mode));
        displayChoices_.append(row);
        picker->layout()->addWidget(row);
    }
    return picker;
}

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
    note->setParent(noteBox);
    noteBox->layout()->addWidget(note);
    picker->layout()->addWidget(noteBox);
    return picker;
}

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
    refresh();
    return picker;
}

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
                prefs.stylusOnly = false;
                if (prefs.palmRejection == u"stylus")
                    prefs.palmRejection = QStringLiteral("standard");
            }
            save();
        });
    penOnly_ = penOnly;
    content->layout()->addWidget(new WritingSettings([this] { save(); }, penOnly, store_, content));
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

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
        row->setTrailing(!state.mixed && value == state.defaultOn ? SettingsTrailing::Check : SettingsTrailing::None);
        row->setEnabled(!saveModeBusy_);
    }
    if (saveStatus_) {
        saveStatus_->setText(saveModeBusy_ ? kSaveModeBusy
                             : state.mixed ? kSaveModeMixed
                             : state.defaultOn ? kSaveModeAuto
                                               : kSaveModeManual);
    }
    if (penOnly_)
        penOnly_->setValue(prefs.stylusOnly || prefs.palmRejection == u"stylus");
    update();
}

void AppearanceSettings::refreshHeader() {
    const QString key = section_.value_or(QStringLiteral("index"));
    titleText_->setText(title());
    titleText_->setObjectName(QStringLiteral("settings-title-") + key);
    back_->setVisible(section_.has_value());
    if (auto* back = static_cast<series::SeriesGlassIconButton*>(back_)) {
        series::SeriesGlassIconButton::Options options = back->options();
        const std::optional<QString> destination = history_.isEmpty() ? std::nullopt : history_.last();
        options.destinationLabel = destination.value_or(kTitle);
        back->setOptions(options);
    }
    series::SeriesNavigationHistory::namePage(this, title());
}

QFuture<bool> AppearanceSettings::save(std::optional<ThemeMode> mode) {
    QFuture<bool> saved = store().update(true, mode);
    const QPointer<AppearanceSettings> self(this);
    engine::whenDone(saved, self, [self](QFuture<bool> done) {
        if (!engine::answeredYes(done))
            self->notify(kSaveFailed);
    });
    return saved;
}

QFuture<void> AppearanceSettings::changeSaveMode(bool value) {
    if (saveModeBusy_)
        return engine::readyFuture();
    saveModeBusy_ = true;
    refresh();
    auto promise = engine::startedPromise<void>();
    const QPointer<AppearanceSettings> self(this);
    NotesAppearance* prefs = &store();
    const std::shared_ptr<Library> library = library_;
    const std::optional<bool> remembered = prefs->defaultAutoSave;
    // Runs to its end even when the sheet has gone; it touches the sheet only while shown.
    auto finish = [self, promise] {
        if (self) {
            self->saveModeBusy_ = false;
            self->refresh();
        }
        promise->finish();
    };
    auto fail = [self, prefs, remembered, finish] {
        prefs->defaultAutoSave = remembered;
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
        if (!library) {
            finish();
            return;
        }
        // One notebook after another, in catalogue order, over a copy of the list.
        auto notebooks = std::make_shared<QList<NotebookPtr>>(library->notebooks());
        auto step = std::make_shared<std::function<void(qsizetype)>>();
        const std::weak_ptr<std::function<void(qsizetype)>> weakStep = step;
        *step = [library, value, finish, fail, notebooks, weakStep](qsizetype i) {
            while (i < notebooks->size() && ((*notebooks)[i]->purged || (*notebooks)[i]->autoSave == value))
                ++i;
            if (i >= notebooks->size()) {
                finish();
                return;
            }
            const NotebookPtr notebook = (*notebooks)[i];
            const bool old = notebook->autoSave;
            notebook->autoSave = value;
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
                         try {
                             const engine::MethodResult result = engine::takeResult(done);
                             opened = result.isSuccess() && result.value().toBool();
                         } catch (...) {
                         }
                         if (!opened && self && self->isVisible())
                             self->notify(kSupportFailed);
                         promise->finish();
                     });
    return promise->future();
}

void AppearanceSettings::done() {
    if (NotesSettingsFlow* flow = NotesSettingsFlow::of(this))
        flow->close();
    else
        notesPopSheet(this);
}

void AppearanceSettings::notify(const QString& message) { showNotesSnackBar(this, message, kSnackMs); }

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

QFuture<void> showAppearanceSettings(QWidget* context, std::shared_ptr<Library> library, NotesAppearance* store) {
    auto promise = engine::startedPromise<void>();
    if (!context || !series::SeriesNavigator::root(context)) {
        promise->finish();
        return promise->future();
    }
    NotesAppearance* prefs = store ? store : &NotesAppearance::instance();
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
    engine::whenDone(shown, [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
