/*
 * Builds a page of cards, each of which opens a screen, dialog or sheet to be tried out, and holds
 * some of those previews itself. experiments() is the table behind it: the page's constructor
 * turns each entry into an ExperimentCard, and a card runs its entry's action with itself as the
 * context widget, from which the navigator is looked up. Whole pages go through pushPage and share
 * the frame made by titledListPage; sheets are built by callbacks handed to the form sheet
 * functions. Creation previews work on a library whose store lies in a temporary folder.
 */
#include "app/NotesExperimentsScreen.h"

#include "account_ui/DeviceLoginOpeners.h"
#include "app/CoachExperiment.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/ProfileSetupPage.h"
#include "aids/MathConversionDialog.h"
#include "aids/WritingHandSetup.h"
#include "app/AppearanceSettings.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/NotesBackButton.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetDialog.h"
#include "engine/Async.h"
#include "library/CreateLibraryCard.h"
#include "model/Library.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesIntroduction.h"
#include "shell/NotesSnackBar.h"
#include "shell/NotesUpdateSheet.h"
#include "shell/PdfExportProgress.h"
#include "shell/SettingsRows.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

namespace {

// The page's top bar: the back control and the title.
QWidget* topBar(const QString& title, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(NotesExperimentsScreen::kTopBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new NotesBackButton(bar));
    auto* text = new SettingsText(title, 20, 700, false, Qt::AlignLeft | Qt::AlignVCenter, bar);
    text->setProperty("seriesRole", QStringLiteral("title"));
    // The stretch gives the title all the width that the back control leaves.
    row->addWidget(text, 1);
    return bar;
}

// A page's scrolling list, at most `maxWidth` wide and centred.
QVBoxLayout* centredList(QWidget* page, int maxWidth, QScrollArea** scrollOut) {
    // The scroll area is handed out through scrollOut and is in no layout yet: the caller has to
    // place it. The returned column belongs to the inner list widget, so callers get the right
    // parent for their rows from its parentWidget().
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the holder follow the viewport's width; without it the holder would stay at its own
    // size and the list could not be centred in the page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(20, 8, 20, 32);
    auto* list = new QWidget(holder);
    list->setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    outer->addStretch(1);
    // The large stretch lets the list take nearly all the width until it meets its maximum; what
    // is left then goes to the two sides. With a holder of 800 and a maximum of 640, the margins
    // leave 760, so about 60 is added on each side.
    outer->addWidget(list, 100);
    outer->addStretch(1);
    scroll->setWidget(holder);
    if (scrollOut)
        *scrollOut = scroll;
    return column;
}

// A whole page: the top bar with `title` over the centred scrolling list, which it gives.
QVBoxLayout* titledListPage(QWidget* page, const QString& title, int maxWidth) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar(title, page));
    QScrollArea* scroll = nullptr;
    QVBoxLayout* list = centredList(page, maxWidth, &scroll);
    // Only the list scrolls; the bar above it has a fixed height and stays in place.
    layout->addWidget(scroll, 1);
    return list;
}

// An outlined card of radius 22: the icon on a rounded tile, the bold title, the subtitle
// and a chevron; the whole card runs the experiment.
class ExperimentCard : public QWidget {
public:
    // The parameter is moved from in the initialiser list, so the body has to read everything from
    // experiment_.
    ExperimentCard(NotesExperiment experiment, QWidget* parent) : QWidget(parent), experiment_(std::move(experiment)) {
        // NotesExperimentsScreen::card finds the card by this name.
        setObjectName(experiment_.key);
        setAccessibleName(experiment_.title);
        setAccessibleDescription(experiment_.subtitle);
        // An empty action converts to false, which disables the card and, through Qt, its child
        // widgets too.
        setEnabled(bool(experiment_.action));
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        auto* tile = new Tile(experiment_.icon, this);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(new SettingsText(experiment_.title, 16, 700, false, Qt::AlignLeft, this));
        texts->addWidget(new SettingsText(experiment_.subtitle, 13, 400, true, Qt::AlignLeft, this));
        row->addLayout(texts, 1);
        // Together with the right margin of 16 this keeps the texts out of the last 40 pixels,
        // where paintEvent draws the chevron.
        row->addSpacing(24);
    }
    // Shared by mouse and keyboard. The card passes itself as the context, so the action starts
    // its search for a navigator from a widget inside the page.
    void run() {
        if (isEnabled() && experiment_.action)
            experiment_.action(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
        QPainterPath path;
        // A pen 1 wide is centred on its path, so the inset of 0.5 makes the outline cover the
        // pixels from 0 to 1 instead of being cut in half by the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        painter.fillPath(path, QColor::fromRgba(pressed_ ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow));
        painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        painter.drawPath(path);
        // Set after the fill and the outline, so of what is painted here a disabled card fades
        // just the chevron.
        painter.setOpacity(isEnabled() ? 1.0 : 0.38);
        QPen pen(QColor::fromRgba(scheme.onSurfaceVariant), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The chevron's middle. On a card 400 by 72 it is (374, 36), and the line runs from (371,
        // 30) through (377, 36) to (371, 42).
        const QPointF c(width() - 26, height() / 2.0);
        painter.drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::EnabledChange)
            update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = isEnabled();
        update();
        // The accepted press keeps the mouse with this card, so the release arrives here even when
        // the pointer has moved off it.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The pressed look is cleared before the action runs, because the action may open
        // something over the card. A release outside the card clears it too but runs nothing,
        // which is how a press is taken back.
        const bool was = pressed_;
        pressed_ = false;
        update();
        if (was && rect().contains(event->position().toPoint()))
            run();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys go to the base class, which leaves them unaccepted so that they can reach the
        // parent widget.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            run();
        else
            QWidget::keyPressEvent(event);
    }

private:
    // The icon's square. It handles no mouse events, so a press on it passes on to the card.
    class Tile : public QWidget {
    public:
        Tile(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(44, 44); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 12, 12);
            painter.fillPath(path, QColor::fromRgba(scheme.secondaryContainer));
            // Rendered for the screen's pixel ratio but drawn into a fixed 24 by 24 rectangle, so
            // the size on the page doesn't depend on the image's pixels. The offset centres it:
            // (44 - 24) / 2 = 10.
            const QImage image = NotesIcon::render(icon_, 24, scheme.onSecondaryContainer, false, devicePixelRatioF());
            painter.drawImage(QRectF(10, 10, 24, 24), image);
        }

    private:
        QString icon_;
    };

    NotesExperiment experiment_;
    bool pressed_ = false;
};

// The sheet of a page that fills its own route (a full page).
void pushPage(QWidget* context, std::function<QWidget*()> build) {
    // Without a navigator nothing opens and build is never called. Otherwise the route keeps build
    // and calls it to make its page, so it must not hold references to locals of the caller.
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(context);
    if (!navigator)
        return;
    (void)navigator->push(new series::SeriesPageRoute([build = std::move(build)](series::SeriesRoute&) { return build(); }));
}

// A page in the application's theme on its background.
class PlainPage : public QWidget {
protected:
    // The theme is looked up at each paint and not stored, so a theme changed while the page is
    // open shows at the next repaint.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.surface));
    }
};

}  // namespace

// The experiments --------------------------------------------------------------------------------

namespace {

// The create card over a library of its own, in a temporary folder that goes with it: what
// is made in the preview is never part of the real library.
void previewCreateCard(QWidget* context, CreateLibraryCardInputs inputs) {
    // Replaces a library the caller may have set. Each call makes a new one, so what is created in
    // one preview doesn't turn up in the next.
    inputs.library = CreationPreviewStore::previewLibrary();
    (void)showCreateLibraryCard(context, std::move(inputs));
}

// The PDF progress card at 3 of 20 pages; "取消" shows the cancelling line, and the card
// closes a moment later, as an export would.
constexpr int kPreviewCancelMs = 600;

// The card, the route and the cancel callback refer to one another before all of them exist.
// Shared QPointers solve this: the callbacks capture the empty holders, which are filled once the
// objects are made, and a holder becomes null again when its object is deleted, without keeping it
// alive.
void previewPdfProgress(QWidget* context) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(context);
    if (!navigator)
        return;
    auto route = std::make_shared<QPointer<series::SeriesRoute>>();
    *route = notesFormSheetRoute(
        context,
        [route] {
            auto card = std::make_shared<QPointer<PdfExportProgressCard>>();
            *card = new PdfExportProgressCard(3, 20, false, [card, route] {
                // The count stays at 3 of 20; only the last argument changes, which turns on the
                // cancelling line.
                if (*card)
                    (*card)->setProgress(3, 20, true);
                // The timer is tied to qApp and not to the card, so it fires even if the sheet has
                // gone by then. That is why the route is checked for null and for being active
                // first, which also covers a second timer started by another press.
                QTimer::singleShot(kPreviewCancelMs, qApp, [route] {
                    if (*route && (*route)->isActive())
                        (*route)->navigator()->popRoute(*route);
                });
            });
            return PdfExportProgressCard::dialog(*card);
        },
        false);
    (void)navigator->push(*route);
}

// The formula page: what is typed is shown typeset underneath; nothing is stored.
constexpr int kMathExperimentMaxLength = 500;

QWidget* mathExperimentPage() {
    auto* page = new PlainPage;
    page->setObjectName(QStringLiteral("math-experiment"));
    QVBoxLayout* list = titledListPage(page, QStringLiteral("数式の実験"), 640);
    // The widget inside the scroll area that holds the column, used as parent for the rows.
    QWidget* listWidget = list->parentWidget();
    list->addWidget(new SettingsText(QStringLiteral("数式を入力すると、下に表示します。"), 14, 400, true, Qt::AlignLeft, listWidget));
    list->addSpacing(12);
    list->addWidget(new SettingsText(QStringLiteral("数式"), 13, 600, false, Qt::AlignLeft, listWidget));
    auto* field = new QPlainTextEdit(QStringLiteral("y = \\frac{x^{2}+1}{\\sqrt{3}}"), listWidget);
    field->setObjectName(QStringLiteral("math-experiment-text"));
    QFont font = field->font();
    font.setPixelSize(16);
    field->setFont(font);
    // Room for three lines and 24 pixels around them, cut to a whole number: a line spacing of 20
    // gives 84. It measures the font set just above, so the font has to come first.
    field->setFixedHeight(int(3 * QFontMetricsF(font).lineSpacing() + 24));
    list->addWidget(field);
    list->addWidget(
        new SettingsText(QStringLiteral("例：x^{2}、\\frac{a}{b}、\\sqrt{x}"), 12, 400, true, Qt::AlignLeft, listWidget));
    list->addSpacing(12);
    // The view is given its colour with the text. The handler below reads the theme again at each
    // edit, so typing after a theme change also brings the new colour.
    const QColor onSurface = QColor::fromRgba(series::SeriesTheme::of(listWidget).colorScheme.onSurface);
    auto* view = new MathExpressionView(field->toPlainText(), onSurface, listWidget);
    list->addWidget(view);
    // With the view as the connection's context, the connection ends when the view is deleted, and
    // the handler can't reach a view that has gone.
    QObject::connect(field, &QPlainTextEdit::textChanged, view, [field, view] {
        QString text = field->toPlainText();
        // Cuts from the end, wherever the new text went in: pasting 20 characters into the middle
        // of a full field of 500 drops the last 20. The length is in UTF-16 units, so a character
        // outside the basic plane counts as two.
        if (text.size() > kMathExperimentMaxLength) {
            text.truncate(kMathExperimentMaxLength);
            // Without the blocker setPlainText would emit textChanged and enter this handler
            // again. The view still gets the shortened text, since setText follows below in the
            // same run.
            const QSignalBlocker block(field);
            field->setPlainText(text);
            // setPlainText puts the cursor at the start; moving it lets the user go on typing at
            // the end.
            field->moveCursor(QTextCursor::End);
        }
        view->setText(text, QColor::fromRgba(series::SeriesTheme::of(view).colorScheme.onSurface));
    });
    list->addStretch(1);
    return page;
}

}  // namespace

// The cards' order on the page is the order of this list. A key also becomes the card's object
// name, so keys must be unique, or card() would find just one of the two. Actions run when a card
// is chosen, not when the list is made, so building it opens nothing. The three creation entries
// share previewCreateCard and differ only in their inputs: none, startAsFolder or pagesOnly.
QList<NotesExperiment> NotesExperimentsScreen::experiments() {
    // Shared by the note and folder entries; the page entry has a text of its own.
    const QString creation = QStringLiteral("プレビューと設定を一緒にスクロールして確認します。");
    // Shared by the three coach entries, which differ in the state they pass.
    const auto coachLine = QStringLiteral("実際のカードをサンプルの内容で表示します。AIへの送信やノートへの保存はしません。");
    // Screens of parts that are not built yet have no action: their cards are disabled.
    return {
        {QStringLiteral("experiment-create-note"), QStringLiteral("all-notes"), QStringLiteral("新しいノート"), creation,
         [](QWidget* context) { previewCreateCard(context, {}); }},
        {QStringLiteral("experiment-create-folder"), QStringLiteral("all-notes"), QStringLiteral("新しいフォルダ"), creation,
         [](QWidget* context) { previewCreateCard(context, {.startAsFolder = true}); }},
        {QStringLiteral("experiment-create-page"), QStringLiteral("page-add"), QStringLiteral("新しいページを追加"),
         QStringLiteral("用紙設定とシート表示を確認します。"),
         [](QWidget* context) { previewCreateCard(context, {.pagesOnly = true}); }},
        {QStringLiteral("experiment-pdf-progress"), QStringLiteral("file-pdf"), QStringLiteral("PDF書き出しの進捗"),
         QStringLiteral("3/20ページの進捗と取消ボタンを確認します。"), previewPdfProgress},
        {QStringLiteral("experiment-introduction"), QStringLiteral("hand"), QStringLiteral("初回のご案内"),
         QStringLiteral("ようこそ、ログイン案内、利き手設定を順に確認します。"),
         [](QWidget* context) { (void)showNotesIntroduction(context, true); }},
        {QStringLiteral("experiment-login"), QStringLiteral("app-settings"), QStringLiteral("ログイン画面"),
         QStringLiteral("画面と入力操作を確認。ログインや送信はしません。"),
         [](QWidget* context) { (void)showNotesLogin(context, LoginScreenOptions{.preview = true}); }},
        {QStringLiteral("experiment-qr-camera"), QStringLiteral("camera"), QStringLiteral("二次元コードの読み取り"),
         QStringLiteral("カメラを起動してログイン用コードを読み取ります。"),
         [](QWidget* context) { (void)showDeviceLoginScanner(context, true, false); }},
        {QStringLiteral("experiment-qr-confirm"), QStringLiteral("class-qr"), QStringLiteral("読み取り後のログイン確認"),
         QStringLiteral("番号を確認して許可する画面です。実際のログイン許可は行いません。"),
         [](QWidget* context) { (void)showDeviceLoginScanner(context, true, true); }},
        {QStringLiteral("experiment-qr-login"), QStringLiteral("class-qr"), QStringLiteral("二次元コードでログイン"),
         QStringLiteral("別のログイン済み端末で読み取り、番号を確認して許可する実際のログインを試せます。"),
         [](QWidget* context) { (void)showNotesLogin(context, LoginScreenOptions{.openDeviceLogin = true}); }},
        {QStringLiteral("experiment-registration"), QStringLiteral("class-members"), QStringLiteral("新規アカウント登録画面"),
         QStringLiteral("登録フォームを確認。実際のアカウントは作成しません。"),
         [](QWidget* context) {
             (void)showNotesLogin(context, LoginScreenOptions{.registering = true, .preview = true});
         }},
        {QStringLiteral("experiment-profile-setup"), QStringLiteral("class-members"),
         QStringLiteral("初回アカウント設定画面"),
         QStringLiteral("表示名・学年などの初回設定を確認。アカウントには保存しません。"),
         [](QWidget* context) { (void)showProfileSetup(context, true); }},
        {QStringLiteral("experiment-handedness"), QStringLiteral("hand"), QStringLiteral("初回の利き手選択"),
         QStringLiteral("枠線のあるカードで初回の利き手選択を確認。選んだ利き手は設定に反映されます。"),
         [](QWidget* context) { (void)chooseWritingHand(context, true); }},
        {QStringLiteral("experiment-writing-settings"), QStringLiteral("pen"), QStringLiteral("書き心地と表示の設定"),
         QStringLiteral("筆圧カーブ、パームリジェクション、吸着、テーマを試す。変更は通常の設定にも反映されます。"),
         [](QWidget* context) { (void)showAppearanceSettings(context); }},
        {QStringLiteral("experiment-app-update"), QStringLiteral("sync"), QStringLiteral("アップデートのご案内"),
         QStringLiteral("任意の更新と必須の更新を確認。管理画面の設定には影響しません。"),
         [](QWidget* context) { pushPage(context, [] { return new NotesUpdatePreview; }); }},
        {QStringLiteral("experiment-whats-new"), QStringLiteral("app-settings"), QStringLiteral("アップデート後のご案内"),
         QStringLiteral("更新後に新機能と改善点を紹介するシートを確認します。"),
         [](QWidget* context) { (void)showNotesWhatsNew(context); }},
        {QStringLiteral("experiment-coach-question"), QStringLiteral("comment-add"), QStringLiteral("コーチへの質問"),
         coachLine, [](QWidget* context) { (void)showCoachExperiment(context, CoachExperimentState::question); }},
        {QStringLiteral("experiment-coach-answer"), QStringLiteral("comment-add"), QStringLiteral("コーチの回答"), coachLine,
         [](QWidget* context) { (void)showCoachExperiment(context, CoachExperimentState::answer); }},
        {QStringLiteral("experiment-coach-drawing"), QStringLiteral("shapes"), QStringLiteral("コーチの図"), coachLine,
         [](QWidget* context) { (void)showCoachExperiment(context, CoachExperimentState::drawing); }},
        {QStringLiteral("experiment-math"), QStringLiteral("text"), QStringLiteral("数式の表示"),
         QStringLiteral("分数・累乗・平方根の表示を自由に試す。ノートには保存しません。"),
         [](QWidget* context) { pushPage(context, [] { return mathExperimentPage(); }); }},
        {QStringLiteral("experiment-hand-illustrations"), QStringLiteral("hand"), QStringLiteral("利き手のイラスト"),
         QStringLiteral("左右のイラストを、今のテーマで並べて確認。設定は変更しません。"), showHandIllustrations},
    };
}

NotesExperimentsScreen::NotesExperimentsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("experiments-screen"));
    QVBoxLayout* list = titledListPage(this, QStringLiteral("実験環境"), kMaxWidth);
    QWidget* listWidget = list->parentWidget();
    list->addWidget(new SettingsText(QStringLiteral("試して、書きやすさを見つける"), 22, 700, false, Qt::AlignLeft, listWidget));
    list->addWidget(new SettingsText(QStringLiteral("同じ画面を何度でも開いて、見え方や操作を確かめられます。"), 14, 400, true,
                                     Qt::AlignLeft, listWidget));
    list->addSpacing(8);
    // The list is a temporary that lives as long as the loop, and each card keeps its own copy of
    // the entry, so nothing refers to the list afterwards.
    for (const NotesExperiment& experiment : experiments())
        list->addWidget(new ExperimentCard(experiment, listWidget));
    // Takes up spare height at the bottom, so a short list stays at the top instead of being
    // spread out.
    list->addStretch(1);
    series::SeriesNavigationHistory::namePage(this, QStringLiteral("実験環境"));
}

// The search goes through all descendants, as the cards lie deep inside the scroll area. An
// unknown key gives null.
QWidget* NotesExperimentsScreen::card(const QString& key) const { return findChild<QWidget*>(key); }

// The screen is put inside a PlainPage, which paints the surface colour behind it. The zero
// margins let the screen cover that page entirely.
void NotesExperimentsScreen::open(QWidget* context) {
    pushPage(context, [] {
        auto* page = new PlainPage;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new NotesExperimentsScreen(page));
        return page;
    });
}

// The update notice preview ------------------------------------------------------------------------

NotesUpdatePreview::NotesUpdatePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("update-preview"));
    QVBoxLayout* list = titledListPage(this, QStringLiteral("更新案内のプレビュー"), 640);
    QWidget* listWidget = list->parentWidget();
    // Flipping the switch only records the choice in required_; nothing opens until the button is
    // pressed, and showSheet reads the value then.
    switch_ = new SettingsSwitchRow(QStringLiteral("update-preview-required"), QStringLiteral("必須のアップデート"),
                                    QStringLiteral("プレビューのみ。実際の更新案内は変更されません。"), false,
                                    [this](bool on) { required_ = on; });
    list->addWidget(new SettingsRowGroup({switch_}, true, listWidget));
    auto* show = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("更新案内を表示"), listWidget);
    show->setObjectName(QStringLiteral("update-preview-show"));
    show->setFullyRounded(true);
    show->setMinimumButtonHeight(48);
    connect(show, &QAbstractButton::clicked, this, [this] { showSheet(); });
    list->addWidget(show);
    list->addStretch(1);
    series::SeriesNavigationHistory::namePage(this, QStringLiteral("更新案内のプレビュー"));
}

// Builds the notice from the current switch setting and pushes it on the root navigator; with no
// navigator it does nothing.
void NotesUpdatePreview::showSheet() {
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(this);
    if (!navigator)
        return;
    // Copied, so that the sheet's contents, the flag given to the route and the guard below all
    // follow the same value.
    const bool required = required_;
    // The options and their callbacks are made before the sheet they act on, so they capture this
    // holder, which is filled once the sheet exists. After the sheet is deleted it reads null and
    // the callbacks do nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    const QPointer<NotesUpdatePreview> self(this);
    series::SeriesRoute* route = notesFormSheetRoute(
        this,
        [required, holder, self]() -> QWidget* {
            NotesUpdateSheetOptions options;
            options.required = required;
            options.version = QStringLiteral("2.2.0");
            // Pressing update in the preview just shows a message over the sheet; no store is
            // opened.
            options.onUpdate = [holder] {
                if (*holder)
                    showNotesSnackBar(*holder, NotesUpdatePreview::kNoStore, 4000);
            };
            options.onClose = [holder] {
                if (*holder)
                    notesPopSheet(*holder);
            };
            auto* sheet = new NotesUpdateSheet(options);
            *holder = sheet;
            return sheet;
        },
        !required);
    // For a required update the guard answers false whenever a pop asks it, in addition to the
    // flag passed above. It is set before the push, so the sheet is never shown without it.
    if (required)
        route->setPopGuard([] { return false; });
    (void)navigator->push(route);
}

// The creation previews' store --------------------------------------------------------------------

CreationPreviewStore::CreationPreviewStore() : CreationPreviewStore(std::make_shared<QTemporaryDir>()) {}

// The base class is constructed before dir_, yet its options need the folder's path. The folder is
// therefore made by the delegating constructor and passed in; dir_ then shares it. QTemporaryDir
// removes its folder when destroyed, so the folder lasts while the store holds its reference.
CreationPreviewStore::CreationPreviewStore(std::shared_ptr<QTemporaryDir> dir) : LocalStore(optionsFor(dir)), dir_(dir) {}

CreationPreviewStore::~CreationPreviewStore() = default;

// Runs before the base class is constructed, so it may use nothing but its argument.
LocalStoreOptions CreationPreviewStore::optionsFor(const std::shared_ptr<QTemporaryDir>& dir) {
    LocalStoreOptions options;
    // The callback captures the path as a string and not dir itself, so the options don't keep the
    // temporary folder alive.
    const QString folder = dir->path();
    options.supportFolder = [folder] { return folder; };
    return options;
}

std::shared_ptr<Library> CreationPreviewStore::previewLibrary() {
    // Each call makes a new store and with it a new folder, so two preview libraries never share
    // files.
    return std::make_shared<Library>(LibraryOptions{.store = std::make_shared<CreationPreviewStore>()});
}

// The hand illustrations ---------------------------------------------------------------------------

void showHandIllustrations(QWidget* context) {
    (void)showNotesFormSheet(context, [] {
        auto* body = new QWidget;
        // Two illustrations of 130 take 260 of the 320, which leaves 60 for the gaps around them.
        body->setFixedWidth(320);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        // Left comes first, so the left hand stands on the left, as the two are compared side by
        // side.
        for (const bool left : {true, false}) {
            auto* column = new QVBoxLayout;
            column->setSpacing(8);
            auto* art = new WritingHandIllustration(left, body);
            art->setFixedSize(130, 120);
            art->setObjectName(left ? QStringLiteral("hand-illustration-left") : QStringLiteral("hand-illustration-right"));
            column->addWidget(art, 0, Qt::AlignHCenter);
            column->addWidget(new SettingsText(left ? QStringLiteral("左利き") : QStringLiteral("右利き"), 14, 600, false,
                                               Qt::AlignHCenter, body));
            // Equal stretch gives both columns the same width, however long their captions are.
            row->addLayout(column, 1);
        }
        // The dialog takes its buttons in its constructor, so the button has to be made first, and
        // its click can be connected only afterwards, when there is a dialog to close.
        auto* close = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("閉じる"));
        auto* dialog = new NotesSheetDialog(QStringLiteral("利き手のイラスト"), body, {close});
        // The dialog is the connection's context as well as the captured pointer, so the handler
        // can't run once the dialog has been deleted.
        QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog); });
        return dialog;
    });
}

}  // namespace notes
