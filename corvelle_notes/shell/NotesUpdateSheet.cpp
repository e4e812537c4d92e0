/*
 * Builds the version sheet in one pass from its options: a scrolling body of labels, the action
 * buttons, and a glass dialog that holds both. The whatsNew flag picks between a list of past
 * changes with one closing button and an update prompt with two buttons, while required changes
 * the wording and takes the close control away. The sheet never closes itself; it calls the
 * onClose and onUpdate callbacks in its options and leaves the rest to its owner.
 * showNotesWhatsNew is such an owner: it opens the sheet in a form sheet and pops it from onClose.
 */
#include "shell/NotesUpdateSheet.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetAction.h"
#include "design/NotesStandardSheetHeader.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesVersion.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace notes {

// Stands in for missing release notes, and just for a prompt about kNotesVersion, so it must
// describe that version and change along with it.
const QString NotesUpdateSheet::kDefaultReleaseSentence =
    QStringLiteral("長いPDFをスクロールしたときの表示を改善し、設定やノート作成の操作を整えました。");
const QString NotesUpdateSheet::kStoreFailed = QStringLiteral("ストアを開けませんでした。もう一度お試しください。");

const std::vector<std::pair<QString, QStringList>>& NotesUpdateSheet::whatsNewList() {
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // reference.
    static const std::vector<std::pair<QString, QStringList>> list = {
        {QStringLiteral("2.1.0"),
         {QStringLiteral("長いPDFもスクロールしながら続けて読めるようにし、筆記が多いノートでの表示を改善しました。"),
          QStringLiteral("設定、名前変更、共有、書き出しなどのシートを統一。ホームの並び順も次の起動時に復元します。"),
          QStringLiteral("Sagebloomの回答を詳細で読み、数式を含めて選択・コピーできます。")}},
        {QStringLiteral("2.0.0"),
         {QStringLiteral("ホームのサイドバーとノート一覧を刷新。長押しのプレビューと、ピンチで一覧の大きさを変える操作を追加しました。"),
          QStringLiteral("万年筆の筆跡、ノート内のツールバー、選択範囲の操作を改善しました。"),
          QStringLiteral("パスキーと二次元コードでログインできるようになり、複数アカウントの切り替えにも対応しました。")}},
    };
    return list;
}

namespace {

// The application icon, 88 by 88 with corners of radius 22.
class AppIconView : public QWidget {
public:
    explicit AppIconView(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(NotesUpdateSheet::kIconSize, NotesUpdateSheet::kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Asks for the image in device pixels, so at a pixel ratio of 2 the 88 wide view requests
        // 176.
        const QImage icon = NotesIcon::assetImage(QStringLiteral("app_icon_original.png"),
                                                  size() * devicePixelRatioF());
        // Without an image the view stays blank but keeps its 88 by 88 place. The return also
        // keeps a zero width out of the division below.
        if (icon.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), NotesUpdateSheet::kIconRadius, NotesUpdateSheet::kIconRadius);
        QBrush brush(icon);
        // A texture brush paints the image at its own size, so it has to be scaled to the view: an
        // image 176 wide in a view 88 wide gives 0.5. The factor comes from the width and serves
        // both axes, which fits a square image.
        const qreal scale = double(width()) / icon.width();
        brush.setTransform(QTransform::fromScale(scale, scale));
        painter.fillPath(path, brush);
    }
};

// Makes a wrapping label, so long sentences grow downwards rather than widening the sheet. The
// size is in pixels and the weight is on the QFont scale, where 400 is normal and 700 is bold.
QLabel* textLine(const QString& text, int pixelSize, int weight, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

}  // namespace

NotesUpdateSheet::NotesUpdateSheet(NotesUpdateSheetOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("notes-update-sheet"));
    const bool whatsNew = options_.whatsNew;
    // Reads onClose when pressed, not when built, and does nothing if it is empty. The close
    // control, the secondary button and the what's-new primary button share it.
    auto close = [this] {
        if (options_.onClose)
            options_.onClose();
    };

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppIconView(content), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    // Records the text at the moment the label is added, so a label needs its final text first.
    // Since the layout and texts_ grow in the same call, bodyTexts() keeps the order on screen.
    auto add = [&](QLabel* label) {
        texts_.append(label->text());
        column->addWidget(label);
    };
    add(textLine(QStringLiteral("Quillvane ") + options_.version, 15, 600, Qt::AlignHCenter, content));
    column->addSpacing(16);
    add(textLine(headline(), 24, 700, Qt::AlignHCenter, content));
    if (!whatsNew) {
        column->addSpacing(16);
        add(textLine(options_.required ? QStringLiteral("引き続き利用するには、最新版に更新してください。")
                                       : QStringLiteral("最新版に更新して、新しい機能と改善をご利用ください。"),
                     14, 400, Qt::AlignHCenter, content));
    }
    if (whatsNew) {
        // Each version gets a heading with its own object name, such as whats-new-version-2.1.0,
        // followed by its bullets. The recorded bullet texts include the leading dot.
        for (const auto& [version, bullets] : whatsNewList()) {
            column->addSpacing(22);
            QLabel* heading = textLine(version, 16, 500, Qt::AlignLeft, content);
            heading->setObjectName(QStringLiteral("whats-new-version-") + version);
            add(heading);
            for (const QString& bullet : bullets) {
                column->addSpacing(8);
                add(textLine(QStringLiteral("• ") + bullet, 14, 400, Qt::AlignLeft, content));
            }
        }
    } else {
        // Notes from the caller win. Without them, a prompt for 2.1.0 shows the default sentence,
        // while one for 2.2.0 would show no paragraph at all.
        QString notes = options_.releaseNotes;
        if (notes.isEmpty() && options_.version == kNotesVersion)
            notes = kDefaultReleaseSentence;
        if (!notes.isEmpty()) {
            column->addSpacing(20);
            add(textLine(notes, 14, 400, Qt::AlignLeft, content));
        }
    }
    if (options_.storeOpenFailed) {
        column->addSpacing(16);
        QLabel* failed = textLine(kStoreFailed, 14, 400, Qt::AlignHCenter, content);
        // Changes a copy of the palette and sets it on this label alone, so the other lines keep
        // their colour.
        QPalette palette = failed->palette();
        palette.setColor(QPalette::WindowText, QColor(0xB3, 0x26, 0x1E));
        failed->setPalette(palette);
        add(failed);
    }
    // Takes up the spare height, so a short body stays at the top.
    column->addStretch(1);

    GlassDialogOptions dialog;
    dialog.title = title();
    // A required update puts a blank 50 by 50 widget in the leading slot. close_ then stays null,
    // which is how closeControl() tells that there is no close control.
    if (options_.required) {
        auto* space = new QWidget;
        space->setFixedSize(50, 50);
        dialog.leading = space;
    } else {
        close_ = NotesStandardSheetHeader::closeButton(whatsNew ? QStringLiteral("閉じる") : QStringLiteral("あとで"),
                                                       close);
        close_->setObjectName(QStringLiteral("update-sheet-close"));
        dialog.leading = close_;
    }
    dialog.content = content;
    // The what's-new sheet has no second button, so secondaryButton() is null there. In a required
    // prompt the button asks to check again, yet it still runs onClose, so the owner must tell the
    // two cases apart by its own options.
    if (!whatsNew) {
        secondary_ = new NotesActionButton(NotesActionButton::Kind::Text,
                                           options_.required ? QStringLiteral("もう一度確認") : QStringLiteral("あとで"));
        secondary_->setObjectName(QStringLiteral("update-sheet-later"));
        connect(secondary_, &QAbstractButton::clicked, this, close);
        dialog.actions.append(secondary_);
    }
    primary_ = new NotesActionButton(NotesActionButton::Kind::Filled,
                                     whatsNew ? QStringLiteral("完了") : QStringLiteral("アップデート"));
    primary_->setObjectName(QStringLiteral("update-sheet-primary"));
    primary_->setFullyRounded(true);
    primary_->setMinimumButtonHeight(kActionHeight);
    // In a prompt this runs onUpdate and leaves the sheet open, so the owner can show it again
    // with storeOpenFailed if the store does not open.
    connect(primary_, &QAbstractButton::clicked, this, [this, whatsNew, close] {
        if (whatsNew)
            close();
        else if (options_.onUpdate)
            options_.onUpdate();
    });
    // Appended after the secondary button, so the primary action comes last in the list.
    dialog.actions.append(new NotesSheetAction(primary_));
    dialog.showHeader = true;
    dialog.showHandle = false;
    dialog.sheetScroll = true;
    dialog.scrollable = true;
    dialog.fullScreenOnPhone = true;
    dialog.centerOnPhone = true;
    dialog.expand = true;
    dialog.plainBackground = true;
    dialog.maxWidth = kMaxWidth;
    dialog.maxHeight = kMaxHeight;
    dialog.padding = QMarginsF(22, 22, 22, 22);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GlassDialog(dialog, this));
}

QString NotesUpdateSheet::title() const {
    return options_.whatsNew ? QStringLiteral("アップデート情報") : QStringLiteral("アップデート");
}

// whatsNew is tested first, so it decides the wording even if required is set as well.
QString NotesUpdateSheet::headline() const {
    if (options_.whatsNew)
        return QStringLiteral("アップデートしました");
    return options_.required ? QStringLiteral("アップデートしてください") : QStringLiteral("新しいバージョンがあります");
}

QFuture<void> showNotesWhatsNew(QWidget* context) {
    auto promise = engine::startedPromise<void>();
    // With nowhere to show the sheet the future is already finished on return, so a caller that
    // waits for it goes on at once.
    if (!context || !series::SeriesNavigator::root(context)) {
        promise->finish();
        return promise->future();
    }
    // onClose needs the sheet, but the sheet is built from the options that hold onClose. The
    // shared holder breaks that circle: it is filled after construction, and its QPointer turns
    // null when the sheet is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    engine::whenDone(showNotesFormSheet(context,
                                        [holder] {
                                            NotesUpdateSheetOptions options;
                                            options.whatsNew = true;
                                            options.version = kNotesVersion;
                                            // Both actions close the sheet.
                                            options.onClose = [holder] {
                                                // A press that arrives after the sheet has gone
                                                // finds null here and pops nothing.
                                                if (*holder)
                                                    notesPopSheet(*holder);
                                            };
                                            auto* sheet = new NotesUpdateSheet(options);
                                            *holder = sheet;
                                            return sheet;
                                        }),
                     [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
