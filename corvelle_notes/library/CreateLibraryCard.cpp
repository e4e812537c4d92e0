/*
 * Builds the card that creates a notebook or folder, edits a folder or adds pages, together with
 * its sliding type switch and the code that opens it in a dialog. The card's state lives in its
 * fields and one working page shared with the pickers, sliders and preview; setters change that
 * state and then call refresh(), which pushes it into the widgets. Imports run one item at a time
 * through importInTurn(), and each finished item goes through updateImported(), so pages gathered
 * before a failure stay. create() either returns pages directly or calls the library, then closes
 * the sheet with the result. Two flags, busy_ for a save and importing_ for an import, lock the
 * controls meanwhile, and asynchronous callbacks check that the card still exists before they
 * touch it.
 */
#include "library/CreateLibraryCard.h"

#include "design/CornerScanner.h"
#include "design/GlassDialog.h"
#include "design/NotebookPaperControls.h"
#include "design/NotesColorChooser.h"
#include "design/PageCover.h"
#include "design/NotesFormSheet.h"
#include "design/NotesHapticSlider.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetConfirm.h"
#include "documents/PdfEngine.h"
#include "documents/PictureFitting.h"
#include "documents/RenderNotePage.h"
#include "design/FolderCover.h"
#include "library/LibraryHome.h"
#include "model/FormatError.h"
#include "model/Library.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

// Also serves as a marker: refresh() compares error_ with this text to decide where the message
// goes, so another error must not use the same wording.
const QString CreateLibraryCard::kEmptyName = QStringLiteral("名前を入力してください。");
// Shown when there is no library to save to, or when the library reports failure without giving an
// error text of its own.
const QString CreateLibraryCard::kCreateFailed = QStringLiteral("作成できませんでした。");
// Shown when the library call threw, either directly or through its future.
const QString CreateLibraryCard::kThrown = QStringLiteral("保存できませんでした。もう一度お試しください。");

namespace {

constexpr const char* kCameraChannel = "corvelle/camera";

// Lengths are in pixels at 96 to the inch, and an inch is 25.4 mm. The default rule spacing of
// 18.8976 px therefore comes out as 5.0 mm.
double millimetres(double pixels) { return pixels * 25.4 / 96; }

// Undoes the sRGB gamma for one 0-255 channel, since luminance has to be summed from linear light.
// Dark values use the straight segment: 10 gives 0.039, below the limit, so it is divided by
// 12.92. The value 17 gives 0.067 and takes the power curve, ending near 0.0056.
double linearChannel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// An empty icon name leaves a button with text only. The 48 pixel minimum height keeps the touch
// target large whatever the label.
QPushButton* outlinedButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        button->setIcon(QIcon(QPixmap::fromImage(NotesIcon::render(icon, 20, 0xFF3E5D83, false, 2.0))));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgba(127,127,127,0.45); border-radius: 11px; padding: 0 10px;"
        " font-weight: 600; background: transparent; } QPushButton:disabled { color: rgba(127,127,127,0.6); }"));
    return button;
}

// Word wrap lets a long message grow downwards instead of forcing the card wider. The key becomes
// the object name; without one the label stays unnamed.
QLabel* lineLabel(QWidget* parent, const QString& key = {}) {
    auto* label = new QLabel(parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

// The folder artwork of the preview: a closed plain folder, square, centred, margin 12.
class FolderArtwork : public QWidget {
public:
    // The cover is a child of this widget and is deleted with it. Its colour is fixed here, so
    // refresh() builds a new artwork for another colour rather than changing this one.
    explicit FolderArtwork(quint32 color) {
        setObjectName(QStringLiteral("create-folder-artwork"));
        cover_ = new FolderCover(QColor::fromRgba(color), QStringLiteral("plain"), false, false, this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The 24 is the 12 pixel margin on both sides. In a 300 by 180 area the side is 156,
        // placed at (72, 12). Below 24 pixels the clamp gives an empty square instead of a
        // negative size.
        const int side = std::max(0, std::min(width(), height()) - 24);
        cover_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }

private:
    FolderCover* cover_;
};

// Asks the platform's file selector for paths. Kinds other than "pdf" get the picture extensions.
// An error reply or an exception gives an empty list rather than a failed future, so importMedia()
// sees nothing to import and ends without a message.
QFuture<QStringList> pickFilesOnChannel(QWidget*, const QString& kind) {
    QCborMap group;
    QCborArray extensions;
    if (kind == QLatin1String("pdf")) {
        group.insert(QStringLiteral("label"), QStringLiteral("PDF"));
        extensions.append(QStringLiteral("pdf"));
    } else {
        group.insert(QStringLiteral("label"), QStringLiteral("画像"));
        for (const char* extension : {"jpg", "jpeg", "png", "webp", "heic", "gif", "bmp", "tif", "tiff"})
            extensions.append(QString::fromLatin1(extension));
    }
    group.insert(QStringLiteral("extensions"), extensions);
    QCborMap arguments;
    arguments.insert(QStringLiteral("acceptedTypes"), QCborArray{group});
    auto promise = engine::startedPromise<QStringList>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kFileSelector))
                         .invoke(QStringLiteral("openFiles"), arguments),
                     [promise](QFuture<engine::MethodResult> done) {
                         QStringList paths;
                         try {
                             const engine::MethodResult result = engine::takeResult(done);
                             if (result.isSuccess()) {
                                 for (const QCborValue& path : result.value().toArray())
                                     paths.append(path.toString());
                             }
                         } catch (...) {
                         }
                         engine::finishWith(promise, paths);
                     });
    return promise->future();
}

// Three replies are told apart: an error becomes a FormatError on the future, a byte array is the
// photo, and anything else is an empty optional, which importMedia() takes as "no photo" and ends
// quietly.
QFuture<std::optional<QByteArray>> takePhotoOnChannel(QWidget*) {
    auto promise = engine::startedPromise<std::optional<QByteArray>>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(kCameraChannel)).invoke(QStringLiteral("capture")),
                     [promise](QFuture<engine::MethodResult> done) {
                         const engine::MethodResult result = engine::takeResult(done);
                         if (result.isError())
                             promise->setException(std::make_exception_ptr(FormatError(result.errorMessage())));
                         else if (result.isSuccess() && result.value().isByteArray())
                             promise->addResult(std::optional<QByteArray>(result.value().toByteArray()));
                         else
                             promise->addResult(std::optional<QByteArray>());
                         promise->finish();
                     });
    return promise->future();
}

}  // namespace

// Returns the whole file or throws FormatError when it can't be opened, can't be read or exceeds
// maxBytes. An empty file is not an error and gives an empty array. It blocks while reading, so
// the imports call it inside a worker.
QByteArray readBoundedFile(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("ファイルを開けません。"));
    // The reported size only sizes the first buffer; the read itself is what counts.
    QByteArray bytes;
    const qint64 reported = file.size();
    // Refuses a file that is too large by its own account before any memory is reserved for it.
    if (reported > maxBytes)
        throw FormatError(QStringLiteral("ファイルが大きすぎます。"));
    if (reported > 0)
        bytes.reserve(reported + 1);
    char buffer[1 << 16];
    while (true) {
        // One byte more than the limit may be read, and that byte is what reveals a file larger
        // than its reported size. With maxBytes 100, the loop asks for 1 more byte after 100; if
        // it arrives the size is 101, the next want is 0, and the check after the loop throws.
        const qint64 want = std::min<qint64>(sizeof buffer, maxBytes + 1 - bytes.size());
        if (want <= 0)
            break;
        const qint64 got = file.read(buffer, want);
        if (got < 0)
            throw FormatError(QStringLiteral("ファイルを読み込めません。"));
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    if (bytes.size() > maxBytes)
        throw FormatError(QStringLiteral("ファイルが大きすぎます。"));
    return bytes;
}

// The card reaches pickers, camera, scanner and cover only through these functions, so a caller
// can supply others. pickFiles, takePhoto and scan are called without a test and must be set;
// cover may be empty, in which case the preview gets no child for imports.
CreateLibraryCardPorts CreateLibraryCardPorts::platform() {
    CreateLibraryCardPorts ports;
    ports.pickFiles = pickFilesOnChannel;
    ports.takePhoto = takePhotoOnChannel;
    ports.scan = [](QWidget* context, const QByteArray& photo) { return showCornerScanner(context, photo); };
    // The imported pages' cover: their first page on white, fitted to the width.
    ports.cover = [](const NotebookPtr& notebook) -> QWidget* {
        auto* cover = new PageCover(notebook, nullptr, true, 0);
        cover->setObjectName(QStringLiteral("create-import-cover"));
        return cover;
    };
    return ports;
}

// Colours and labels -----------------------------------------------------------------------

const QList<quint32>& CreateLibraryCard::colors() {
    // The order here is the order of the folder swatches. ruleColors() sorts a copy, so this
    // shared list is not changed.
    static const QList<quint32> colors{0xFF85A99C, 0xFF6C94B4, 0xFFBC8D61, 0xFFA36E78,
                                       0xFF8963A1, 0xFF243C37, 0xFF111111, 0xFFE2E8E3};
    return colors;
}

// The weighted sum of the linear channels, from 0 for black to 1 for white. Green weighs most, as
// the eye is most sensitive to it. The alpha byte plays no part.
double CreateLibraryCard::relativeLuminance(quint32 argb) {
    return 0.2126 * linearChannel(qRed(argb)) + 0.7152 * linearChannel(qGreen(argb)) +
           0.0722 * linearChannel(qBlue(argb));
}

// The same colours from dark to light: 0xFF111111 comes first and 0xFFE2E8E3 last. The stable sort
// keeps the palette order for colours of equal luminance.
QList<quint32> CreateLibraryCard::ruleColors() {
    QList<quint32> sorted = colors();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](quint32 a, quint32 b) { return relativeLuminance(a) < relativeLuminance(b); });
    return sorted;
}

QString CreateLibraryCard::spacingLabel(double spacing) {
    return QStringLiteral("罫線の間隔 ") + QString::number(millimetres(spacing), 'f', 1) + QStringLiteral(" mm");
}

// Two decimals, where the spacing label has one, because rule widths are fractions of a
// millimetre: the default 0.8 px is 0.21 mm and would otherwise read 0.2.
QString CreateLibraryCard::widthLabel(double width) {
    return QStringLiteral("線の太さ ") + QString::number(millimetres(width), 'f', 2) + QStringLiteral(" mm");
}

// The page stores opacity in the colour's top byte while the card speaks of transparency, so the
// value is inverted. Alpha 255 gives 0%, and alpha 128 gives 0.498, shown as 50%.
QString CreateLibraryCard::transparencyLabel(quint32 color) {
    const double transparency = 1 - qAlpha(color) / 255.0;
    return QStringLiteral("線の透明度 ") + QString::number(std::lround(transparency * 100)) + QStringLiteral("%");
}

// keptPages is the number of pages the card holds when the failure arrives, including those from
// earlier imports, and not just the ones from the import that failed.
QString CreateLibraryCard::importFailure(int keptPages) {
    return QStringLiteral("取り込めませんでした。追加済みの") + QString::number(keptPages) +
           QStringLiteral("ページは保持しています。形式・空き容量をご確認ください。");
}

// The card ---------------------------------------------------------------------------------

CreateLibraryCard::CreateLibraryCard(CreateLibraryCardInputs inputs, CreateLibraryCardPorts ports, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), ports_(std::move(ports)), alive_(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("create-library-card"));
    // The working page: the template's paper, size and rules, else the defaults.
    const NotePage* from = inputs_.templatePage.get();
    // A new page takes over the template's values, so edits on the card leave the template as it
    // was. The pickers, sliders and preview all get this same object, so it must be changed in
    // place and not replaced.
    page_ = std::make_shared<NotePage>(NotePageOptions{
        .paper = from ? from->paper : QStringLiteral("grid"),
        .ruleSpacing = from ? from->ruleSpacing : 18.897637795275593,
        .ruleWidth = from ? from->ruleWidth : 0.8,
        .ruleColor = from ? from->ruleColor : 0xFFE2E8E3,
        .whiteboard = from ? from->whiteboard : false,
        .width = from ? from->width : 800,
        .height = from ? from->height : 1132,
    });
    if (inputs_.startAsFolder)
        folder_ = true;
    QString text = folder_ ? folderName_ : noteName_;
    // Editing wins over startAsFolder and starts from the name and colour the library holds now.
    // This has to happen before the name field is built, because the field takes its first text
    // from here.
    if (inputs_.editFolder && inputs_.library) {
        folder_ = true;
        folderName_ = inputs_.library->folderTitle(*inputs_.editFolder);
        text = folderName_;
        folderColor_ = inputs_.library->folderColor(*inputs_.editFolder);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(18);

    // mode() reads folder_, so it can only be asked once the lines above have settled the type.
    // Editing a folder and adding pages offer no choice of type, and switch_ stays null for them.
    const Mode shown = mode();
    if (shown == Mode::Notebook || shown == Mode::Folder) {
        // Shown in the dialog's header (makeDialog); until then the card holds it.
        switch_ = new CreateTypeSwitch(folder_, [this](bool folder) { changeType(folder); }, this);
        switch_->setObjectName(QStringLiteral("create-type-track"));
        switch_->hide();
    }

    // In pages mode name_ stays null. refresh() tests for that, while changeType() and create()
    // leave their pages-only path before they reach the field.
    if (!inputs_.pagesOnly) {
        NotebookNameField::Options options;
        options.label = folder_ ? QStringLiteral("フォルダ名") : QStringLiteral("ノート名");
        options.text = text;
        options.hint = QStringLiteral("名前を入力");
        options.maxLength = 80;
        options.key = QStringLiteral("create-name");
        options.onChanged = [this](const QString&) { refresh(); };
        options.onSubmitted = [this] { create(); };
        name_ = new NotebookNameField(options, this);
        column->addWidget(name_);
    }

    preview_ = new NotebookPaperPreview(page_, nullptr, this);
    preview_->setObjectName(QStringLiteral("create-preview"));
    column->addWidget(preview_);

    // Folder type: the colour.
    folderPart_ = new QWidget(this);
    {
        auto* folderColumn = new QVBoxLayout(folderPart_);
        folderColumn->setContentsMargins(0, 0, 0, 0);
        folderColumn->setSpacing(0);
        folderColumn->addWidget(makeNotebookFormLabel(QStringLiteral("フォルダの色"), folderPart_));
        folderColumn->addWidget(colorChoices(false));
    }
    column->addWidget(folderPart_);

    // Note type and pages mode: paper, rules, imports.
    notePart_ = new QWidget(this);
    auto* noteColumn = new QVBoxLayout(notePart_);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(14);
    paperPart_ = new QWidget(notePart_);
    {
        auto* paperColumn = new QVBoxLayout(paperPart_);
        paperColumn->setContentsMargins(0, 0, 0, 0);
        paperColumn->setSpacing(14);
        // Both pickers get the working page itself plus this callback, so after a change refresh()
        // only has to read the page again.
        auto changed = [this] { refresh(); };
        paper_ = new NotebookPaperPicker({page_, changed, true}, QStringLiteral("create-paper-"), paperPart_);
        paper_->setObjectName(QStringLiteral("create-paper-options"));
        paperColumn->addWidget(paper_);
        dimensions_ = new PaperDimensionsPicker({page_, changed, true}, true, paperPart_);
        paperColumn->addWidget(dimensions_);

        // Created without a parent; the form section built below receives it as its body. The
        // import body further down is handled the same way.
        auto* details = new QWidget;
        auto* rules = new QVBoxLayout(details);
        rules->setContentsMargins(0, 0, 0, 0);
        rules->setSpacing(6);
        plainLine_ = lineLabel(details);
        plainLine_->setText(QStringLiteral("無地の用紙には罫線がありません。"));
        rules->addWidget(plainLine_);
        ruleControls_ = new QWidget(details);
        auto* controls = new QVBoxLayout(ruleControls_);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(6);
        spacingText_ = lineLabel(ruleControls_, QStringLiteral("create-rule-spacing-label"));
        controls->addWidget(spacingText_);
        spacing_ = makeRuleSlider(page_, RuleSliderKind::Spacing, [this] { refresh(); },
                                  QStringLiteral("create-rule-spacing"), ruleControls_);
        controls->addWidget(spacing_);
        widthText_ = lineLabel(ruleControls_);
        controls->addWidget(widthText_);
        width_ = makeRuleSlider(page_, RuleSliderKind::Width, [this] { refresh(); },
                                QStringLiteral("create-rule-width"), ruleControls_);
        controls->addWidget(width_);
        controls->addWidget(makeNotebookFormLabel(QStringLiteral("罫線の色"), ruleControls_));
        controls->addWidget(colorChoices(true));
        transparencyText_ = lineLabel(ruleControls_);
        controls->addWidget(transparencyText_);
        NotesHapticSliderOptions transparency;
        // The slider runs in transparency, the page stores alpha. The same conversion is repeated
        // in refresh(), and setRuleTransparency() does the reverse.
        transparency.value = 1 - qAlpha(page_->ruleColor) / 255.0;
        transparency.minimum = 0;
        transparency.maximum = 1;
        transparency.formatter = [](double value) {
            return QStringLiteral("透明度 ") + QString::number(std::lround(value * 100)) + QStringLiteral("%");
        };
        transparency.onChanged = [this](double value) { setRuleTransparency(value); };
        transparency_ = new NotesHapticSlider(transparency, ruleControls_);
        transparency_->setObjectName(QStringLiteral("create-rule-transparency"));
        controls->addWidget(transparency_);
        rules->addWidget(ruleControls_);
        rules_ = new NotebookFormSection(QStringLiteral("罫線の設定"), QStringLiteral("create-paper-details"), details,
                                         paperPart_);
        paperColumn->addWidget(rules_);
    }
    noteColumn->addWidget(paperPart_);

    auto* divider = new QFrame(notePart_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(127,127,127,0.25);"));
    noteColumn->addWidget(divider);

    auto* importBody = new QWidget;
    {
        auto* importColumn = new QVBoxLayout(importBody);
        importColumn->setContentsMargins(0, 0, 0, 0);
        importColumn->setSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Each entry holds the kind, the label and the icon name. The kind is the string
        // importMedia() branches on and also ends the button's object name, so the two places must
        // agree.
        const QList<std::tuple<QString, QString, QString>> kinds{
            {QStringLiteral("photo"), QStringLiteral("写真"), QStringLiteral("file-image")},
            {QStringLiteral("camera"), QStringLiteral("カメラ"), QStringLiteral("camera")},
            {QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("file-pdf")},
        };
        for (const auto& [kind, label, icon] : kinds) {
            auto* button = outlinedButton(label, icon, importBody);
            button->setObjectName(QStringLiteral("create-import-") + kind);
            // The kind is captured by value, as the loop variables are gone by the time the button
            // is clicked.
            connect(button, &QPushButton::clicked, this, [this, kind] { importMedia(kind); });
            importButtons_.append(button);
            row->addWidget(button, 1);
        }
        importColumn->addLayout(row);
        progress_ = new QProgressBar(importBody);
        // Equal limits of 0 put a QProgressBar into its moving busy state. The length of an import
        // isn't known here, so only the count in the text below tells how far it has come.
        progress_->setRange(0, 0);
        progress_->setTextVisible(false);
        progress_->setMaximumHeight(4);
        importColumn->addWidget(progress_);
        progressText_ = lineLabel(importBody, QStringLiteral("create-import-progress"));
        importColumn->addWidget(progressText_);
    }
    imports_ = new NotebookFormSection(QStringLiteral("写真・PDFを取り込む"), QStringLiteral("create-import-options"),
                                       importBody, notePart_);
    noteColumn->addWidget(imports_);

    importedRow_ = new QWidget(notePart_);
    {
        auto* row = new QHBoxLayout(importedRow_);
        row->setContentsMargins(0, 0, 0, 0);
        importedText_ = lineLabel(importedRow_, QStringLiteral("create-imported-count"));
        row->addWidget(importedText_, 1);
        undoImport_ = new QPushButton(QStringLiteral("取り消す"), importedRow_);
        undoImport_->setObjectName(QStringLiteral("create-import-clear"));
        undoImport_->setFlat(true);
        undoImport_->setCursor(Qt::PointingHandCursor);
        undoImport_->setIcon(QIcon(QPixmap::fromImage(NotesIcon::render(QStringLiteral("trash"), 20, 0xFF3E5D83, false, 2.0))));
        // Discards the imported pages as a whole, along with their PDF, not just those of the last
        // import. The flags are tested here as well as through the button's enabled state.
        connect(undoImport_, &QPushButton::clicked, this, [this] {
            if (!busy_ && !importing_)
                updateImported({});
        });
        row->addWidget(undoImport_);
    }
    noteColumn->addWidget(importedRow_);
    column->addWidget(notePart_);

    errorLine_ = lineLabel(this, QStringLiteral("create-error"));
    QPalette errorPalette = errorLine_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.error));
    errorLine_->setPalette(errorPalette);
    column->addWidget(errorLine_);
    column->addStretch(1);

    // Has to come last: refresh() uses most of the widgets made above without a null test.
    refresh();
}

CreateLibraryCard::~CreateLibraryCard() { *alive_ = false; }

// The order of the tests matters: pagesOnly beats editFolder, and folder_ decides only when
// neither is set. The mode is worked out at each call, so it follows the type switch.
CreateLibraryCard::Mode CreateLibraryCard::mode() const {
    if (inputs_.pagesOnly)
        return Mode::Pages;
    if (inputs_.editFolder)
        return Mode::EditFolder;
    return folder_ ? Mode::Folder : Mode::Notebook;
}

// makeDialog() reads the title once. Notebook and folder share the same text, so switching between
// them in an open dialog needs no new title; the same holds for confirmLabel().
QString CreateLibraryCard::title() const {
    switch (mode()) {
    case Mode::Pages:
        return QStringLiteral("新しいページを追加");
    case Mode::EditFolder:
        return QStringLiteral("フォルダを編集");
    default:
        return QStringLiteral("新規作成");
    }
}

QString CreateLibraryCard::confirmLabel() const {
    switch (mode()) {
    case Mode::Pages:
        return QStringLiteral("ページを追加");
    case Mode::EditFolder:
        return QStringLiteral("変更を保存");
    default:
        return QStringLiteral("新規作成");
    }
}

// Makes the palette button and the swatches for either the rule colour or the folder colour. The
// buttons and swatches are also added to the lists refresh() walks to mark the selection and to
// lock them, so one that is left out there would never be updated.
QWidget* CreateLibraryCard::colorChoices(bool rule) {
    auto* row = new NotebookWrapRow(10);
    auto* palette = new series::SeriesGlassIconButton(new NotesIcon(QStringLiteral("palette"), std::nullopt, false, 22));
    palette->setObjectName(rule ? QStringLiteral("create-rule-palette") : QStringLiteral("create-folder-palette"));
    series::SeriesGlassIconButtonOptions options;
    options.tooltip = QStringLiteral("自由な色を選ぶ");
    QPointer<CreateLibraryCard> self(this);
    // The chooser answers later, when the card may have been deleted or closed; hence the QPointer
    // and the second check in the callback. A dismissed or failed chooser leaves the colour as it
    // was.
    options.onPressed = [self, rule] {
        if (!self || self->busy_)
            return;
        const quint32 current = rule ? self->page_->ruleColor : self->folderColor_;
        engine::whenDone(chooseNotesColor(self, current, {}), [self, rule](QFuture<std::optional<quint32>> done) {
            std::optional<quint32> color;
            try {
                color = engine::takeResult(done);
            } catch (...) {
            }
            if (!self || !color || self->closed_)
                return;
            if (rule)
                self->setRuleColor(*color);
            else
                self->setFolderColor(*color);
        });
    };
    palette->setOptions(options);
    palette->setFixedSize(44, 44);
    paletteButtons_.append(palette);
    row->addItem(palette);
    for (quint32 color : rule ? ruleColors() : colors()) {
        auto* swatch = new NotebookColorSwatch(color, [self, rule, color] {
            if (!self)
                return;
            if (rule)
                self->setRuleColor(color);
            else
                self->setFolderColor(color);
        });
        // The name holds the colour in decimal, for example create-color-4279308561 for
        // 0xFF111111. Both rows offer the same colours, so the name occurs once in each row and a
        // search has to start from the right row. The accessible name uses hexadecimal instead.
        swatch->setObjectName(QStringLiteral("create-color-") + QString::number(color));
        swatch->setAccessibleName(QStringLiteral("色 ") + QString::number(color & 0xFFFFFFFFu, 16).toLower());
        (rule ? ruleSwatches_ : folderSwatches_).append(swatch);
        row->addItem(swatch);
    }
    return row;
}

// Ignored during a save, because the library call already has its colour and a later choice would
// show something that isn't being stored.
void CreateLibraryCard::setFolderColor(quint32 color) {
    if (busy_)
        return;
    folderColor_ = color;
    previewContent_.clear();  // the artwork follows the colour
    refresh();
}

// Only red, green and blue are taken over; the alpha set with the transparency slider stays. With
// 0x80E2E8E3 on the page, the swatch 0xFF111111 gives 0x80111111.
void CreateLibraryCard::setRuleColor(quint32 color) {
    if (busy_)
        return;
    page_->ruleColor = (page_->ruleColor & 0xFF000000u) | (color & 0x00FFFFFFu);
    refresh();
}

void CreateLibraryCard::setRuleTransparency(double transparency) {
    if (busy_)
        return;
    // Transparency 0.25 gives 0.75 * 255 = 191.25, stored as alpha 191. refresh() then hands the
    // slider the stored value back, 0.251, so the control shows what the page really holds. The
    // clamp keeps the result within one byte.
    const int alpha = int(std::lround(std::clamp(1 - transparency, 0.0, 1.0) * 255));
    page_->ruleColor = (quint32(alpha) << 24) | (page_->ruleColor & 0x00FFFFFFu);
    refresh();
}

// Brings the widgets in line with the fields. It can be called at any time after construction and
// any number of times; code that changes the state has to call it, or the screen keeps the old
// values.
void CreateLibraryCard::refresh() {
    // Two degrees of locking: typing, switching type, paper choice, imports and closing stop
    // during both a save and an import, while sliders, swatches and palette buttons are blocked
    // only during a save.
    const bool locked = busy_ || importing_;
    const bool hasImports = !imported_.pages.isEmpty();
    if (switch_) {
        switch_->setFolder(folder_);
        switch_->setSwitchEnabled(!locked);
    }
    if (name_) {
        name_->setLabel(folder_ ? QStringLiteral("フォルダ名") : QStringLiteral("ノート名"));
        name_->setEditable(!locked);
        // The note type shows only the empty-name message under the field.
        if (folder_ || error_ == kEmptyName)
            name_->setErrorText(error_);
        else
            name_->setErrorText(std::nullopt);
    }

    // The preview's content: the folder artwork, the imports' cover or the paper.
    QString content;
    // A key for what the preview should hold. The child is built anew only when the key differs
    // from the last one, so refresh() calls from typing or a moving slider don't recreate the
    // artwork. The colour is part of the folder key, so a new colour gives a new artwork.
    if (folder_)
        content = QStringLiteral("folder:") + QString::number(folderColor_);
    else if (hasImports)
        content = QStringLiteral("imports");
    if (content != previewContent_) {
        previewContent_ = content;
        if (folder_)
            preview_->setChild(new FolderArtwork(folderColor_));
        else if (hasImports && ports_.cover)
            preview_->setChild(ports_.cover(importPreview_));
        else
            preview_->setChild(nullptr);
    }
    // The preview shares the working page and gets no notice of changes to it, so it is repainted
    // on each refresh.
    preview_->update();

    folderPart_->setVisible(folder_);
    notePart_->setVisible(!folder_);
    // Once there are imported pages, create() uses them and not the working page, so the paper
    // settings would have no effect and are hidden.
    paperPart_->setVisible(!hasImports);
    paper_->setEnabledFlag(!locked);
    dimensions_->setEnabledFlag(!locked);
    const bool plain = page_->paper == QLatin1String("plain");
    plainLine_->setVisible(plain);
    ruleControls_->setVisible(!plain);
    spacingText_->setText(spacingLabel(page_->ruleSpacing));
    widthText_->setText(widthLabel(page_->ruleWidth));
    transparencyText_->setText(transparencyLabel(page_->ruleColor));
    spacing_->setValue(page_->ruleSpacing);
    width_->setValue(page_->ruleWidth);
    transparency_->setValue(1 - qAlpha(page_->ruleColor) / 255.0);
    for (NotesHapticSlider* slider : {spacing_, width_, transparency_})
        slider->setEnabled(!busy_);
    for (NotebookColorSwatch* swatch : folderSwatches_) {
        // Alpha is left out of the comparison, here and for the rule swatches. A rule colour of
        // 0x80E2E8E3 therefore still marks the swatch 0xFFE2E8E3. A colour from the free chooser
        // that matches no swatch leaves the row without a mark.
        swatch->setSelected((swatch->color() & 0xFFFFFFu) == (folderColor_ & 0xFFFFFFu));
        swatch->setEnabled(!busy_);
    }
    for (NotebookColorSwatch* swatch : ruleSwatches_) {
        swatch->setSelected((swatch->color() & 0xFFFFFFu) == (page_->ruleColor & 0xFFFFFFu));
        swatch->setEnabled(!busy_);
    }
    for (QWidget* palette : paletteButtons_)
        palette->setEnabled(!busy_);
    for (QPushButton* button : importButtons_)
        button->setEnabled(!locked);
    progress_->setVisible(importing_);
    progressText_->setVisible(importing_);
    // The number counts items that were started, not finished: it reads 1 while the first file is
    // still being loaded.
    progressText_->setText(QStringLiteral("読み込み中… ") + QString::number(importCount_));
    importedRow_->setVisible(hasImports);
    importedText_->setText(QString::number(imported_.pages.size()) + QStringLiteral("ページを追加済み"));
    undoImport_->setEnabled(!locked);

    // The counterpart of the name field's error above. A failed save of a notebook appears on this
    // line, the same failure of a folder appears under its name field, and an empty name is
    // reported under the field for both.
    const bool lineShown = !folder_ && error_ && *error_ != kEmptyName;
    errorLine_->setText(lineShown ? *error_ : QString());
    errorLine_->setVisible(lineShown);

    // Both buttons belong to the dialog and are null until makeDialog() has set them.
    if (closeButton_)
        closeButton_->setEnabled(!locked);
    if (confirm_)
        confirm_->setEnabled(!locked);
    // No route is found while the card isn't yet placed in one. Later calls keep a tap outside the
    // sheet from closing it during a save or an import.
    if (series::SeriesRoute* route = series::SeriesRoute::of(this))
        route->settings().barrierDismissible = !locked;
}

// Each type keeps its own name: the text in the field is stored for the type being left, and the
// other type's text is put back. A name typed for a notebook is there again after a detour to the
// folder type. The old error is dropped, as it concerned the other type.
void CreateLibraryCard::changeType(bool folder) {
    if (busy_ || importing_ || folder == folder_ || inputs_.pagesOnly || inputs_.editFolder)
        return;
    const QString text = name_->field()->text();
    if (folder_)
        folderName_ = text;
    else
        noteName_ = text;
    folder_ = folder;
    name_->field()->setText(folder_ ? folderName_ : noteName_);
    error_.reset();
    refresh();
}

// Replaces the whole import result, so a caller that wants to add pages must pass the earlier ones
// too. The notebook made here exists just for the preview's cover; create() builds its own from
// imported_.
void CreateLibraryCard::updateImported(PageCreationResult result) {
    imported_ = std::move(result);
    if (imported_.pages.isEmpty()) {
        importPreview_.reset();
    } else {
        importPreview_ = std::make_shared<Notebook>(QStringLiteral("取り込みプレビュー"),
                                                    NotebookOptions{.pages = imported_.pages, .pdf = imported_.pdf});
    }
    previewContent_.clear();
    refresh();
}

// Runs one import from picking to the last page. Whichever branch is taken, it ends in the finish
// callback, which unlocks the card. A call during another import or a save does nothing and
// returns a finished future.
QFuture<void> CreateLibraryCard::importMedia(const QString& kind) {
    if (importing_ || busy_)
        return engine::readyFuture();
    // Set before the first asynchronous call, so a second click that arrives while the picker is
    // open is turned away.
    importing_ = true;
    error_.reset();
    importCount_ = 0;
    refresh();
    auto done = engine::startedPromise<void>();
    std::weak_ptr<bool> alive = alive_;
    QPointer<CreateLibraryCard> self(this);
    auto finish = [self, alive, done](QFuture<void> ended) {
        if (self && !alive.expired()) {
            // A cancelled operation ends the import without a message. Other failures are reported
            // with the pages kept: if 3 pages were there and the second photo fails after the
            // first came in, the message says 4.
            if (std::exception_ptr failure = engine::failureOf(ended)) {
                try {
                    std::rethrow_exception(failure);
                } catch (const engine::OperationCancelled&) {
                } catch (...) {
                    self->error_ = importFailure(int(self->imported_.pages.size()));
                }
            }
            self->importing_ = false;
            self->refresh();
        }
        // The returned future ends normally even after a failure, which has gone into error_ by
        // then, and also when the card no longer exists, so a waiting caller is released.
        done->finish();
    };

    if (kind == QLatin1String("pdf")) {
        engine::whenDone(ports_.pickFiles(this, kind), [self, finish](QFuture<QStringList> picked) {
            QStringList paths;
            try {
                paths = engine::takeResult(picked);
            } catch (...) {
            }
            if (!self)
                return finish(engine::readyFuture());
            engine::whenDone(self->importPdfs(paths), finish);
        });
    } else if (kind == QLatin1String("photo")) {
        engine::whenDone(ports_.pickFiles(this, kind), [self, finish](QFuture<QStringList> picked) {
            QStringList paths;
            try {
                paths = engine::takeResult(picked);
            } catch (...) {
            }
            if (!self)
                return finish(engine::readyFuture());
            // The list holds functions, not pictures. Each file is read and fitted only when its
            // turn comes, so a large selection isn't loaded into memory at once.
            QList<std::function<QFuture<QByteArray>()>> photos;
            for (const QString& path : paths) {
                photos.append([path] {
                    return engine::runInWorker<QByteArray>(
                        [path] { return fitPicture(readBoundedFile(path, kMaxPictureBytes)); });
                });
            }
            engine::whenDone(self->importPhotos(photos), finish);
        });
    } else if (kind == QLatin1String("camera")) {
        engine::whenDone(ports_.takePhoto(this), [self, finish](QFuture<std::optional<QByteArray>> taken) {
            std::optional<QByteArray> photo;
            try {
                photo = engine::takeResult(taken);
            } catch (...) {
                // Unlike a failed file picker, which counts as an empty choice, a failed camera is
                // passed on as a failure and makes finish show an error.
                return finish(engine::failedFuture<void>(FormatError(QStringLiteral("カメラを使えません。"))));
            }
            if (!self || !photo)
                return finish(engine::readyFuture());
            // A list with a single entry sends the camera photo down the same path as picked
            // files, including the corner scanner. The bytes are already in memory, so only the
            // fitting is left to the worker.
            QList<std::function<QFuture<QByteArray>()>> photos{[bytes = *photo] {
                return engine::runInWorker<QByteArray>([bytes] { return fitPicture(bytes); });
            }};
            engine::whenDone(self->importPhotos(photos), finish);
        });
    } else {
        // A kind that isn't known still goes through finish, so that importing_ is cleared again.
        finish(engine::readyFuture());
    }
    return done->future();
}

namespace {

using ImportNext = std::function<void()>;
using ImportFail = std::function<void(std::exception_ptr)>;
// One imported item: it calls `next` when it is in, `stop` to end the import early, `fail`
// with the first failure.
using ImportItem = std::function<void(int index, ImportNext next, ImportNext stop, ImportFail fail)>;

// Imports `count` items one after another while `alive` holds; `started` runs before each.
QFuture<void> importInTurn(int count, std::function<bool()> alive, std::function<void()> started,
                           ImportItem item) {
    // With two items the calls run step(0), item 0, next, step(1), item 1, next, step(2); there
    // the index has reached the count and the future finishes. An item must call exactly one of
    // its three callbacks, once: without a call the future stays open. An empty list finishes at
    // once.
    auto promise = engine::startedPromise<void>();
    // Held by a shared pointer because the function has to call itself again from a later
    // callback. It also captures that pointer, and thus keeps itself alive until stop or fail
    // clears it.
    auto step = std::make_shared<std::function<void(int)>>();
    ImportNext stop = [promise, step] {
        promise->finish();
        *step = nullptr;
    };
    ImportFail fail = [promise, step](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
        *step = nullptr;
    };
    *step = [count, alive, started, item, step, stop, fail](int index) {
        if (!alive() || index >= count)
            return stop();
        // Reached only after alive() has returned true, which is why the callers' started
        // functions use the card without a test of their own.
        started();
        item(index, [step, index] { (*step)(index + 1); }, stop, fail);
    };
    (*step)(0);
    return promise->future();
}

}  // namespace

// Each file is read in a worker and then appended to the pages held at that moment.
// appendPdfPages() returns the complete new result, so the files have to follow one another; run
// side by side, the later one would overwrite the other's pages.
QFuture<void> CreateLibraryCard::importPdfs(const QStringList& paths) {
    QPointer<CreateLibraryCard> self(this);
    return importInTurn(
        int(paths.size()), [self] { return self && !self->closed_; },
        [self] {
            ++self->importCount_;
            self->refresh();
        },
        [self, paths](int index, ImportNext next, ImportNext stop, ImportFail fail) {
            const QString path = paths[index];
            engine::whenDone(
                engine::runInWorker<QByteArray>([path] { return readBoundedFile(path, kMaxPdfBytes); }),
                [self, next, stop, fail](QFuture<QByteArray> read) {
                    if (std::exception_ptr failure = engine::failureOf(read))
                        return fail(failure);
                    // The card can go away or close during either wait, so it is tested after
                    // both. Such an import stops quietly instead of failing.
                    if (!self || self->closed_)
                        return stop();
                    engine::whenDone(appendPdfPages(self->imported_, read.result()),
                                     [self, next, stop, fail](QFuture<PageCreationResult> appended) {
                                         if (std::exception_ptr failure = engine::failureOf(appended))
                                             return fail(failure);
                                         if (!self || self->closed_)
                                             return stop();
                                         self->updateImported(appended.result());
                                         next();
                                     });
                });
        });
}

// Every photo passes three waits: reading, the corner scanner and the making of the page. A
// failure in reading or page making ends the import with an error, while a scanner that fails or
// returns nothing just stops it.
QFuture<void> CreateLibraryCard::importPhotos(QList<std::function<QFuture<QByteArray>()>> photos) {
    QPointer<CreateLibraryCard> self(this);
    return importInTurn(
        int(photos.size()), [self] { return self && !self->closed_; },
        [self] {
            ++self->importCount_;
            self->refresh();
        },
        [self, photos](int index, ImportNext next, ImportNext stop, ImportFail fail) {
            engine::whenDone(photos[index](), [self, next, stop, fail](QFuture<QByteArray> read) {
                if (std::exception_ptr failure = engine::failureOf(read))
                    return fail(failure);
                if (!self || self->closed_)
                    return stop();
                engine::whenDone(self->ports_.scan(self, read.result()),
                                 [self, next, stop, fail](QFuture<std::optional<QByteArray>> scanned) {
                                     std::optional<QByteArray> bytes;
                                     try {
                                         bytes = engine::takeResult(scanned);
                                     } catch (...) {
                                     }
                                     // Going back from the scanner skips the photos left.
                                     if (!self || self->closed_ || !bytes)
                                         return stop();
                                     engine::whenDone(imageNotePage(*bytes), [self, next, stop,
                                                                              fail](QFuture<NotePagePtr> made) {
                                         if (std::exception_ptr failure = engine::failureOf(made))
                                             return fail(failure);
                                         if (!self || self->closed_)
                                             return stop();
                                         // Starts from a copy of the current pages and keeps the
                                         // PDF, so photos can be added after a PDF import without
                                         // losing its pages.
                                         PageCreationResult result{self->imported_.pages, self->imported_.pdf};
                                         result.pages.append(made.result());
                                         self->updateImported(std::move(result));
                                         next();
                                     });
                                 });
            });
        });
}

void CreateLibraryCard::finish(const CreateLibraryCardResult& result) {
    // Set before the pop, so that whatever runs during it already finds the card closed and late
    // callbacks hold back. If the sheet refuses to pop, the flag is taken back and the card stays
    // usable.
    closed_ = true;
    if (!notesPopSheet(this, QVariant::fromValue(result)))
        closed_ = false;
}

void CreateLibraryCard::cancel() {
    if (!canClose())
        return;
    closed_ = true;
    if (!notesPopSheet(this))
        closed_ = false;
}

// Reached from the confirm button and from submitting the name field, so the first test also keeps
// a double trigger from saving twice.
void CreateLibraryCard::create() {
    if (busy_ || importing_ || closed_)
        return;
    if (inputs_.pagesOnly) {
        CreateLibraryCardResult result;
        // Adding pages needs no library: the caller gets the imported pages or, without imports, a
        // single copy of the working page. The copy keeps the result independent of the card's own
        // page.
        if (!imported_.pages.isEmpty())
            result.pages = imported_;
        else
            result.pages = PageCreationResult{{page_->copy()}, std::nullopt};
        finish(result);
        return;
    }
    // Spaces at both ends are removed before the test, so a name made only of spaces counts as
    // empty.
    const QString name = name_->field()->text().trimmed();
    if (name.isEmpty()) {
        error_ = kEmptyName;
        refresh();
        return;
    }
    // A local owner, also captured by settle, keeps the library alive until its answer has been
    // handled, even if the card is deleted first.
    const std::shared_ptr<Library> library = inputs_.library;
    if (!library) {
        error_ = kCreateFailed;
        refresh();
        return;
    }
    busy_ = true;
    error_.reset();
    refresh();

    QPointer<CreateLibraryCard> self(this);
    // The common end of all three saves. A thrown error shows kThrown, a result closes the sheet,
    // and neither means the library refused and its own error text is shown. If the card has gone
    // the answer is dropped, but what the library stored remains stored.
    auto settle = [self, library](std::optional<CreateLibraryCardResult> result, bool thrown) {
        if (!self || self->closed_)
            return;
        // The lock is lifted before finish() runs, so a card whose sheet won't pop is left open
        // and usable.
        self->busy_ = false;
        if (thrown) {
            self->error_ = kThrown;
        } else if (result) {
            self->error_.reset();
            self->refresh();
            self->finish(*result);
            return;
        } else {
            self->error_ = library->error().value_or(kCreateFailed);
        }
        self->refresh();
    };
    // Renaming and creating a folder both answer with an optional key, so one adapter serves both.
    // A missing key is a refusal, an exception a thrown error.
    auto keyed = [settle](QFuture<std::optional<QString>> done) {
        std::optional<QString> key;
        try {
            key = engine::takeResult(done);
        } catch (...) {
            return settle(std::nullopt, true);
        }
        if (!key)
            return settle(std::nullopt, false);
        CreateLibraryCardResult result;
        result.folder = *key;
        settle(result, false);
    };

    // Covers exceptions thrown while a call is being started; those that arrive through a future
    // are caught in the callbacks.
    try {
        switch (mode()) {
        case Mode::EditFolder:
            // Saving an edited folder also resets its design to plain and removes its cover, which
            // matches the plain artwork the preview shows.
            engine::whenDone(library->renameFolderWithId(*inputs_.editFolder, name,
                                                         FolderRename{.color = folderColor_,
                                                                      .design = QStringLiteral("plain"),
                                                                      .clearCover = true}),
                             keyed);
            break;
        case Mode::Folder:
            engine::whenDone(library->createFolderWithId(name, folderColor_, inputs_.initialFolder), keyed);
            break;
        default: {
            // Without imports the notebook gets one copy of the working page and no PDF.
            // createHidden is passed on here only; folders don't receive it.
            QList<NotePagePtr> pages = imported_.pages;
            std::optional<QByteArray> pdf = imported_.pdf;
            if (pages.isEmpty()) {
                pages = {page_->copy()};
                pdf.reset();
            }
            auto notebook = std::make_shared<Notebook>(
                name, NotebookOptions{.folder = inputs_.initialFolder, .pages = pages, .hidden = inputs_.createHidden,
                                      .pdf = pdf});
            engine::whenDone(library->createNotebook(notebook), [settle, notebook](QFuture<bool> done) {
                bool ok = false;
                try {
                    ok = engine::takeResult(done);
                } catch (...) {
                    return settle(std::nullopt, true);
                }
                if (!ok)
                    return settle(std::nullopt, false);
                CreateLibraryCardResult result;
                result.notebook = notebook;
                settle(result, false);
            });
            break;
        }
        }
    } catch (...) {
        settle(std::nullopt, true);
    }
}

// Wraps the card in its dialog and gives it the header buttons. The buttons hold a QPointer, so a
// click after the card was deleted does nothing.
QWidget* CreateLibraryCard::makeDialog(CreateLibraryCard* card) {
    GlassDialogOptions options;
    options.title = card->title();
    options.content = card;
    auto* close = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")));
    close->setObjectName(QStringLiteral("create-cancel"));
    series::SeriesGlassIconButtonOptions closeOptions;
    closeOptions.tooltip = QStringLiteral("作成をキャンセル");
    QPointer<CreateLibraryCard> guard(card);
    closeOptions.onPressed = [guard] {
        if (guard)
            guard->cancel();
    };
    close->setOptions(closeOptions);
    card->closeButton_ = close;
    options.leading = close;
    auto* confirm = new NotesSheetConfirm([guard] {
        if (guard)
            guard->create();
    }, card->confirmLabel(), QStringLiteral("create-submit"));
    card->confirm_ = confirm;
    options.trailing = confirm;
    // Exists only when the card can choose between notebook and folder. It moves from the card
    // into the header, between two stretches that centre it, and must be shown explicitly because
    // the constructor hid it.
    if (card->switch_) {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 4, 0, 8);
        row->addStretch(1);
        card->switch_->setFixedWidth(320);
        row->addWidget(card->switch_);
        card->switch_->show();
        row->addStretch(1);
        options.headerAccessory = holder;
    }
    options.fullScreenOnPhone = true;
    options.maxWidth = 580;
    options.maxHeight = 760;
    options.padding = QMarginsF(22, 22, 22, 22);
    auto* dialog = new GlassDialog(options);
    // The constructor's refresh ran before the two buttons were known, so their enabled state is
    // set now.
    card->refresh();
    return dialog;
}

// CreateTypeSwitch -------------------------------------------------------------------------

CreateTypeSwitch::CreateTypeSwitch(bool folder, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), folder_(folder), onChanged_(std::move(onChanged)), position_(folder ? 1 : 0) {
    // The pill's position runs from 0 for the notebook half to 1 for the folder half. It moves
    // either through the animation below or directly with a drag, and folder_ changes only in
    // setFolder(), so the owner has the last word on a choice.
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(320);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
}

void CreateTypeSwitch::setFolder(bool folder) {
    if (folder == folder_)
        return;
    folder_ = folder;
    // During a drag the pill follows the pointer, and an animation would pull it away; the release
    // handler moves it to its place.
    if (!drag_)
        animateTo(folder ? 1 : 0);
    update();
}

void CreateTypeSwitch::setSwitchEnabled(bool enabled) {
    enabled_ = enabled;
    update();
}

void CreateTypeSwitch::animateTo(double position) {
    animation_->stop();
    // A hidden switch jumps straight to its end position, so it doesn't start sliding when it is
    // first shown.
    if (!isVisible()) {
        position_ = position;
        return;
    }
    // Starts from where the pill is now, so a change of direction midway or a released drag
    // continues without a jump.
    animation_->setStartValue(position_);
    animation_->setEndValue(position);
    animation_->start();
}

// Only reports the wish. The pill and the bold label follow when the owner answers with
// setFolder(), as the card does through changeType() and refresh().
void CreateTypeSwitch::choose(bool folder) {
    if (!enabled_ || folder == folder_)
        return;
    if (onChanged_)
        onChanged_(folder);
}

void CreateTypeSwitch::mousePressEvent(QMouseEvent* event) {
    if (!enabled_)
        return;
    pressed_ = true;
    pressAt_ = event->position();
    update();
}

void CreateTypeSwitch::mouseMoveEvent(QMouseEvent* event) {
    if (!enabled_ || !pressAt_)
        return;
    // Movement under 6 pixels still counts as a tap. Once a drag has begun the limit no longer
    // applies, so the pill can be moved back to where it started.
    if (!drag_ && std::abs(event->position().x() - pressAt_->x()) < 6)
        return;
    const double half = width() / 2.0;
    // Puts the pill's centre under the pointer. At a width of 320, x = 80 gives 0, x = 200 gives
    // 0.75 and x = 240 or more gives 1; the clamp keeps the pill inside the track.
    drag_ = std::clamp(event->position().x() / half - 0.5, 0.0, 1.0);
    animation_->stop();
    position_ = *drag_;
    update();
}

void CreateTypeSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (!enabled_)
        return;
    const std::optional<double> drag = drag_;
    // Cleared before choose() is called: the owner's answer comes back through setFolder(), which
    // animates only when no drag is in progress.
    drag_.reset();
    pressed_ = false;
    pressAt_.reset();
    // After a drag the nearer end wins, so 0.4 means notebook and 0.5 means folder. After a tap it
    // is the half under the pointer.
    const bool chosen = drag ? *drag >= 0.5 : event->position().x() >= width() / 2.0;
    // Without a change of type no setFolder() follows, so a pill let go midway has to be sent back
    // from here.
    if (chosen == folder_)
        animateTo(folder_ ? 1 : 0);
    choose(chosen);
    update();
}

void CreateTypeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = series::SeriesTheme::isDark(this);
    const QRgb onSurface = series::SeriesTheme::of(this).colorScheme.onSurface;
    painter.setOpacity(enabled_ ? 1.0 : 0.6);
    const QRectF track(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(series::withOpacity(onSurface, dark ? 0.10 : 0.065)));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // Two pixels stay free at each end. On a 320 pixel track the pill is 158 wide and starts at x
    // = 2 for a notebook and x = 160 for a folder.
    const double pillWidth = (track.width() - 4) / 2;
    // While pressed the inset turns negative, and the pill grows from 36 to 44 pixels in height on
    // the 40 pixel track.
    const double inset = pressed_ ? -2 : 2;
    const QRectF pill(position_ * pillWidth + 2, inset, pillWidth, track.height() - 2 * inset);
    painter.setBrush(QColor(0, 0, 0, 22));
    painter.drawRoundedRect(pill.translated(0, 1), pill.height() / 2, pill.height() / 2);
    painter.setBrush(QColor::fromRgba(dark ? 0x66595B63 : 0xD9FFFFFF));
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(onSurface, 0.08)), 0.5));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setPen(QColor::fromRgba(onSurface));
    const QRectF left(0, 0, track.width() / 2, track.height());
    const QRectF right(track.width() / 2, 0, track.width() / 2, track.height());
    // The bold label follows folder_, not the pill, so it changes only when the choice has been
    // accepted and not during a drag.
    font.setWeight(folder_ ? QFont::Medium : QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(left, Qt::AlignCenter, QStringLiteral("ノート"));
    font.setWeight(folder_ ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.drawText(right, Qt::AlignCenter, QStringLiteral("フォルダ"));
}

// Opening ----------------------------------------------------------------------------------

QFuture<std::optional<CreateLibraryCardResult>> showCreateLibraryCard(QWidget* context, CreateLibraryCardInputs inputs,
                                                                      CreateLibraryCardPorts ports) {
    // The pop guard is set up here but the card is made in the route's builder, so both share this
    // holder. It tracks the card with a QPointer, and with no card, before it is built or after it
    // is deleted, the guard lets the route go.
    auto holder = std::make_shared<QPointer<CreateLibraryCard>>();
    series::SeriesRoute* route = notesFormSheetRoute(
        context,
        [holder, inputs, ports] {
            auto* card = new CreateLibraryCard(inputs, ports);
            *holder = card;
            return CreateLibraryCard::makeDialog(card);
        },
        true);
    route->setPopGuard([holder] { return !*holder || (*holder)->canClose(); });
    return series::SeriesNavigator::root(context)->pushFor<CreateLibraryCardResult>(route);
}

// Makes this card the library screen's default for creating things. The request is copied field by
// field into the card's inputs, and the card's answer is turned back into the screen's own result
// type.
void installCreateLibraryCard() {
    LibraryHome::setDefaultCreateCard([](QWidget* context, const LibraryCreateRequest& request) {
        CreateLibraryCardInputs inputs;
        inputs.library = request.library;
        inputs.initialFolder = request.initialFolder;
        inputs.pagesOnly = request.pagesOnly;
        inputs.templatePage = request.templatePage;
        inputs.editFolder = request.editFolder;
        inputs.startAsFolder = request.startAsFolder;
        inputs.createHidden = request.createHidden;
        auto promise = engine::startedPromise<std::optional<LibraryCreateResult>>();
        engine::whenDone(showCreateLibraryCard(context, inputs),
                         [promise](QFuture<std::optional<CreateLibraryCardResult>> done) {
                             // Stays empty when the sheet's future failed, so the screen receives
                             // an empty result instead of an exception.
                             std::optional<CreateLibraryCardResult> made;
                             try {
                                 made = engine::takeResult(done);
                             } catch (...) {
                             }
                             if (!made || (!made->notebook && !made->folder))
                                 return engine::finishWith(promise, std::optional<LibraryCreateResult>());
                             engine::finishWith(promise,
                                                std::optional<LibraryCreateResult>(
                                                    LibraryCreateResult{made->notebook, made->folder}));
                         });
        return promise->future();
    });
}

}  // namespace notes
