#pragma once

// The create card: the one sheet through which something new is made in the library, a
// notebook (on a chosen paper, or from pages imported from photos and PDF files) or a
// folder, or new pages for an open notebook; it also edits a folder's name and colour.
//
//   pages        "新しいページを追加"  "ページを追加"  -> a PageCreationResult
//   edit folder  "フォルダを編集"      "変更を保存"    -> the folder's key
//   notebook     "新規作成"            "新規作成"      -> the created notebook
//   folder       "新規作成"            "新規作成"      -> the new folder's key
//
// The paper controls change the card's working page in place; what the card hands out
// holds copies of it. Imports run one file at a time; while one runs (or a create step),
// nothing else starts and the card cannot be closed.

#include "documents/PageCreation.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVariantAnimation;

namespace series {
class SeriesRoute;
}

namespace notes {

class Library;
class NotebookColorSwatch;
class NotebookFormSection;
class NotebookNameField;
class NotebookPaperPicker;
class NotebookPaperPreview;
class NotebookWrapRow;
class NotesHapticSlider;
class PaperDimensionsPicker;
class CreateTypeSwitch;

struct CreateLibraryCardInputs {
    std::shared_ptr<Library> library{};
    // The folder new notebooks and folders go to; empty: the top level.
    QString initialFolder{};
    bool pagesOnly = false;
    // Seeds the working page's paper, size and rules.
    NotePagePtr templatePage{};
    // The folder to edit; given, the card edits it.
    std::optional<QString> editFolder{};
    bool startAsFolder = false;
    bool createHidden = false;
};

// What the card closed with: one of a notebook, a folder key or new pages.
struct CreateLibraryCardResult {
    NotebookPtr notebook;
    std::optional<QString> folder;
    std::optional<PageCreationResult> pages;
};

// The platform facilities the card uses, replaceable by tests.
struct CreateLibraryCardPorts {
    // The chosen files of a kind ("pdf" or "photo"); empty when cancelled.
    std::function<QFuture<QStringList>(QWidget* context, const QString& kind)> pickFiles;
    // One camera photo, or none (no camera, cancelled).
    std::function<QFuture<std::optional<QByteArray>>(QWidget* context)> takePhoto;
    // The document scanner over the photo; none when the user went back.
    std::function<QFuture<std::optional<QByteArray>>(QWidget* context, const QByteArray& photo)> scan;
    // The view showing the imported pages' cover (a notebook holding them, never saved).
    std::function<QWidget*(const NotebookPtr& preview)> cover;

    // The file-selector and camera channels, the scanner screen and a first-page render.
    static CreateLibraryCardPorts platform();
};

class CreateLibraryCard : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Pages, EditFolder, Notebook, Folder };

    static const QString kEmptyName;     // "名前を入力してください。"
    static const QString kCreateFailed;  // "作成できませんでした。"
    static const QString kThrown;        // "保存できませんでした。もう一度お試しください。"
    static constexpr quint32 kDefaultFolderColor = 0xFF85A99C;
    // Bounds of the files read for an import; a file over them fails like a broken one.
    static constexpr qint64 kMaxPdfBytes = 1'024LL * 1024 * 1024;
    static constexpr qint64 kMaxPictureBytes = 256LL * 1024 * 1024;

    // The eight colours: the folder colours in this order.
    static const QList<quint32>& colors();
    // The rule colours: the same colours by ascending relative luminance.
    static QList<quint32> ruleColors();
    static double relativeLuminance(quint32 argb);
    static QString spacingLabel(double spacing);        // "罫線の間隔 5.0 mm"
    static QString widthLabel(double width);            // "線の太さ 0.21 mm"
    static QString transparencyLabel(quint32 color);    // "線の透明度 25%"
    static QString importFailure(int keptPages);

    CreateLibraryCard(CreateLibraryCardInputs inputs, CreateLibraryCardPorts ports = CreateLibraryCardPorts::platform(),
                      QWidget* parent = nullptr);
    ~CreateLibraryCard() override;

    Mode mode() const;
    QString title() const;
    QString confirmLabel() const;
    bool folderType() const { return folder_; }
    bool busy() const { return busy_; }
    bool importing() const { return importing_; }
    int importCount() const { return importCount_; }
    std::optional<QString> error() const { return error_; }
    quint32 folderColor() const { return folderColor_; }
    const NotePagePtr& workingPage() const { return page_; }
    const PageCreationResult& imported() const { return imported_; }
    const NotebookPtr& importPreview() const { return importPreview_; }

    NotebookNameField* nameField() const { return name_; }
    CreateTypeSwitch* typeSwitch() const { return switch_; }
    NotebookPaperPreview* preview() const { return preview_; }
    PaperDimensionsPicker* dimensions() const { return dimensions_; }
    NotebookPaperPicker* paperPicker() const { return paper_; }
    NotebookFormSection* ruleSection() const { return rules_; }
    NotebookFormSection* importSection() const { return imports_; }
    NotesHapticSlider* transparencySlider() const { return transparency_; }
    QLabel* spacingText() const { return spacingText_; }
    QLabel* widthText() const { return widthText_; }
    QLabel* importedText() const { return importedText_; }
    QLabel* errorLine() const { return errorLine_; }
    // The swatches of the folder colours and of the rule colours, in their shown order.
    QList<NotebookColorSwatch*> folderSwatches() const { return folderSwatches_; }
    QList<NotebookColorSwatch*> ruleSwatches() const { return ruleSwatches_; }

    // The card's steps.
    void changeType(bool folder);
    QFuture<void> importMedia(const QString& kind);
    void updateImported(PageCreationResult result);
    void create();
    void setFolderColor(quint32 color);
    void setRuleColor(quint32 color);
    void setRuleTransparency(double transparency);
    // Whether the card may be closed now (not while busy or importing).
    bool canClose() const { return !busy_ && !importing_; }
    // Closes the card without a result, unless it cannot close now.
    void cancel();

    // The glass dialog holding a card, as the form sheet shows it.
    static QWidget* makeDialog(CreateLibraryCard* card);

private:
    QWidget* colorChoices(bool rule);
    void refresh();
    void finish(const CreateLibraryCardResult& result);
    QFuture<void> importPdfs(const QStringList& paths);
    QFuture<void> importPhotos(QList<std::function<QFuture<QByteArray>()>> photos);

    CreateLibraryCardInputs inputs_;
    CreateLibraryCardPorts ports_;
    QString noteName_ = QStringLiteral("マイノート");
    QString folderName_ = QStringLiteral("マイフォルダ");
    NotePagePtr page_;
    PageCreationResult imported_;
    NotebookPtr importPreview_;
    int importCount_ = 0;
    bool folder_ = false;
    bool busy_ = false;
    bool importing_ = false;
    bool closed_ = false;
    quint32 folderColor_ = kDefaultFolderColor;
    std::optional<QString> error_;
    std::shared_ptr<bool> alive_;

    CreateTypeSwitch* switch_ = nullptr;
    NotebookNameField* name_ = nullptr;
    NotebookPaperPreview* preview_ = nullptr;
    QString previewContent_;
    QWidget* folderPart_ = nullptr;
    QWidget* paperPart_ = nullptr;
    NotebookPaperPicker* paper_ = nullptr;
    PaperDimensionsPicker* dimensions_ = nullptr;
    NotebookFormSection* rules_ = nullptr;
    QLabel* plainLine_ = nullptr;
    QWidget* ruleControls_ = nullptr;
    QLabel* spacingText_ = nullptr;
    QLabel* widthText_ = nullptr;
    QLabel* transparencyText_ = nullptr;
    NotesHapticSlider* spacing_ = nullptr;
    NotesHapticSlider* width_ = nullptr;
    NotesHapticSlider* transparency_ = nullptr;
    QWidget* notePart_ = nullptr;
    NotebookFormSection* imports_ = nullptr;
    QList<QPushButton*> importButtons_;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* importedRow_ = nullptr;
    QLabel* importedText_ = nullptr;
    QPushButton* undoImport_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QList<NotebookColorSwatch*> folderSwatches_;
    QList<NotebookColorSwatch*> ruleSwatches_;
    QList<QWidget*> paletteButtons_;
    QWidget* closeButton_ = nullptr;
    QWidget* confirm_ = nullptr;
};

// The note / folder switch: a rounded track with "ノート" and "フォルダ" and a sliding pill.
class CreateTypeSwitch : public QWidget {
    Q_OBJECT
public:
    CreateTypeSwitch(bool folder, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool folder() const { return folder_; }
    void setFolder(bool folder);
    void setSwitchEnabled(bool enabled);
    bool switchEnabled() const { return enabled_; }
    // A tap on a half, or a drag's end: reports a value that differs from the shown one.
    void choose(bool folder);
    double indicatorPosition() const { return position_; }
    QSize sizeHint() const override { return QSize(320, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void animateTo(double position);
    bool folder_;
    bool enabled_ = true;
    std::function<void(bool)> onChanged_;
    double position_;
    std::optional<double> drag_;
    bool pressed_ = false;
    std::optional<QPointF> pressAt_;
    QVariantAnimation* animation_ = nullptr;
};

// Opens the card in a form sheet; none when it was closed without confirming.
QFuture<std::optional<CreateLibraryCardResult>> showCreateLibraryCard(QWidget* context, CreateLibraryCardInputs inputs,
                                                                      CreateLibraryCardPorts ports =
                                                                          CreateLibraryCardPorts::platform());

// Reads a file whole but never more than maxBytes: the read stops at maxBytes + 1. Throws
// FormatError for a file that cannot be read or is larger.
QByteArray readBoundedFile(const QString& path, qint64 maxBytes);

// Makes the library's "新規作成" buttons and folder editor open the card.
void installCreateLibraryCard();

}  // namespace notes

Q_DECLARE_METATYPE(notes::CreateLibraryCardResult)
