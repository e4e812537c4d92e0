/*
 * Runs the sheet that edits a notebook's paper, its name, or both, and hands the outcome back
 * through futures. The entry functions all go through openSheet, which builds a dialog around one
 * PaperSettingsSheet and waits for the selection that submit pops. The sheet edits a private
 * working page shared by its preview, pattern picker and sliders, so the caller's page stays as it
 * was while the user tries things out. Each change to that page is followed by refresh, which
 * brings the controls back in line with it.
 */
#include "design/PaperSettingsSheet.h"

#include "design/GlassDialog.h"
#include "design/NotebookPaperControls.h"
#include "design/NotesColorChooser.h"
#include "design/NotesFormSheet.h"
#include "design/NotesHapticSlider.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDialog.h"

#include "engine/Futures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace notes {

namespace {

const QString kEmptyName = QStringLiteral("名前を入力してください。");

// Converts at 96 pixels to the inch and 25.4 mm to the inch: 18.8976 pixels give 5.0 mm.
double millimetres(double pixels) { return pixels * 25.4 / 96; }

// Starts from complete defaults and overlays the seven paper fields when a page is given. With a
// null page, as in renaming, the defaults stand, so page_ is never null inside the sheet.
NotePagePtr workingPageFrom(const NotePagePtr& page) {
    auto working = std::make_shared<NotePage>(NotePageOptions{
        .paper = QStringLiteral("grid"),
        .ruleSpacing = 18.897637795275593,
        .ruleWidth = 0.8,
        .ruleColor = 0xFFE2E8E3,
        .whiteboard = false,
        .width = 800,
        .height = 1132,
    });
    if (page)
        applyNotebookPaper(*page, *working);
    return working;
}

QFuture<std::optional<NotebookPaperSelection>> openSheet(QWidget* context, const NotePagePtr& page,
                                                         std::optional<QString> title, bool renameOnly) {
    // The lambda captures by value, so building the dialog does not depend on this call's
    // parameters still being alive.
    return showNotesFormSheetFor<NotebookPaperSelection>(
        context, [page, title, renameOnly] { return PaperSettingsSheet::makeDialog(page, title, renameOnly); });
}

}  // namespace

// Used in both directions: from the caller's page to the working page when the sheet opens, and
// from the chosen page to a copy of the caller's page when it is saved. A new paper property must
// be added here, or it is lost on both trips.
void applyNotebookPaper(const NotePage& from, NotePage& to) {
    to.paper = from.paper;
    to.width = from.width;
    to.height = from.height;
    to.whiteboard = from.whiteboard;
    to.ruleColor = from.ruleColor;
    to.ruleSpacing = from.ruleSpacing;
    to.ruleWidth = from.ruleWidth;
}

// Opens the sheet without a page and narrows the selection to its name; the default working page
// that comes back with it is ignored.
QFuture<std::optional<QString>> renameNotebookSheet(QWidget* context, const QString& currentTitle) {
    auto promise = engine::startedPromise<std::optional<QString>>();
    engine::whenDone(openSheet(context, nullptr, currentTitle, true),
                     [promise](QFuture<std::optional<NotebookPaperSelection>> done) {
                         std::optional<NotebookPaperSelection> selection;
                         try {
                             // If taking the result throws, selection stays empty, so a failure
                             // reaches the caller as the same empty answer as a cancel.
                             selection = engine::takeResult(done);
                         } catch (...) {
                         }
                         engine::finishWith(promise, selection ? selection->name : std::nullopt);
                     });
    return promise->future();
}

QFuture<std::optional<NotebookPaperSelection>> chooseNotebookPaper(QWidget* context, const NotePagePtr& page,
                                                                   const QString& currentTitle) {
    return openSheet(context, page, currentTitle, false);
}

// Narrows the selection to a page. The lambda holds the page pointer until the sheet has closed,
// and the copy is made only then, so it carries the page's content as it is at that moment rather
// than at opening.
QFuture<std::optional<NotePagePtr>> choosePaper(QWidget* context, const NotePagePtr& page) {
    auto promise = engine::startedPromise<std::optional<NotePagePtr>>();
    engine::whenDone(openSheet(context, page, std::nullopt, false),
                     [promise, page](QFuture<std::optional<NotebookPaperSelection>> done) {
                         std::optional<NotebookPaperSelection> selection;
                         try {
                             selection = engine::takeResult(done);
                         } catch (...) {
                         }
                         // A null input page also ends here, even after a save, because there is
                         // nothing to copy the paper onto.
                         if (!selection || !selection->page || !page)
                             return engine::finishWith(promise, std::optional<NotePagePtr>());
                         NotePagePtr copy = page->copy();
                         applyNotebookPaper(*selection->page, *copy);
                         engine::finishWith(promise, std::optional<NotePagePtr>(copy));
                     });
    return promise->future();
}

// PaperSettingsSheet -----------------------------------------------------------------------

const QList<quint32>& PaperSettingsSheet::ruleSwatches() {
    // Built once, on the first call. The first entry equals the working page's default rule
    // colour, so a sheet opened on the defaults shows that swatch as selected.
    static const QList<quint32> swatches{0xFFE2E8E3, 0xFFAAB9C5, 0xFF728393, 0xFFB6CDDB,
                                         0xFFE3B8B8, 0xFFC4B5D7, 0xFFD6C4A2, 0xFF111111};
    return swatches;
}

QString PaperSettingsSheet::spacingLabel(double spacing) {
    return QStringLiteral("間隔 ") + QString::number(millimetres(spacing), 'f', 1) + QStringLiteral(" mm");
}

// Unlike the spacing, the width is shown as stored, without conversion to millimetres: 0.8 reads
// as 0.8.
QString PaperSettingsSheet::widthLabel(double width) {
    return QStringLiteral("線の太さ ") + QString::number(width, 'f', 1);
}

// Builds just the parts the mode needs. Without a title name_ stays null, and with renameOnly
// every paper control stays null, so later code has to test hasName_ or renameOnly_ before using
// them.
PaperSettingsSheet::PaperSettingsSheet(const NotePagePtr& page, std::optional<QString> title, bool renameOnly,
                                       QWidget* parent)
    : QWidget(parent), page_(workingPageFrom(page)), renameOnly_(renameOnly), hasName_(title.has_value()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(16);
    if (hasName_) {
        NotebookNameField::Options options;
        options.label = QStringLiteral("ノート名");
        options.text = *title;
        options.hint = QStringLiteral("名前を入力");
        options.maxLength = 500;
        options.key = QStringLiteral("paper-note-title");
        // Typing clears the error that submit may have shown. name_ is read when the callback
        // runs, since it is assigned only after the field has been constructed.
        options.onChanged = [this](const QString&) { name_->setErrorText(std::nullopt); };
        options.onSubmitted = [this] { submit(); };
        name_ = new NotebookNameField(options, this);
        column->addWidget(name_);
    }
    if (!renameOnly_) {
        auto changed = [this] { refresh(); };
        // The preview, the picker and both sliders receive the same page_ pointer. Replacing page_
        // later would leave them working on the old page, so change its fields instead.
        preview_ = new NotebookPaperPreview(page_, nullptr, this);
        preview_->setObjectName(QStringLiteral("paper-settings-preview"));
        column->addWidget(preview_);
        pattern_ = new NotebookPaperPicker({page_, changed, true}, QStringLiteral("paper-style-"), this);
        column->addWidget(pattern_);

        auto* details = new QWidget;
        auto* rules = new QVBoxLayout(details);
        rules->setContentsMargins(0, 0, 0, 0);
        rules->setSpacing(6);
        spacingText_ = new QLabel(details);
        rules->addWidget(spacingText_);
        spacing_ = makeRuleSlider(page_, RuleSliderKind::Spacing, [this] { refresh(); },
                                  QStringLiteral("paper-rule-spacing"), details);
        rules->addWidget(spacing_);
        widthText_ = new QLabel(details);
        rules->addWidget(widthText_);
        width_ = makeRuleSlider(page_, RuleSliderKind::Width, [this] { refresh(); },
                                QStringLiteral("paper-rule-width"), details);
        rules->addWidget(width_);
        rules->addWidget(makeNotebookFormLabel(QStringLiteral("罫線の色"), details));
        auto* row = new NotebookWrapRow(10, details);
        for (quint32 color : ruleSwatches()) {
            // The colour is captured by value, because the loop variable is gone by the time the
            // swatch is tapped.
            auto* swatch = new NotebookColorSwatch(color, [this, color] { setRuleColor(color); });
            swatch->setAccessibleName(QStringLiteral("罫線の色"));
            swatches_.append(swatch);
            row->addItem(swatch);
        }
        rules->addWidget(row);
        auto* palette = new QPushButton(QStringLiteral("自由に色を選ぶ"), details);
        palette->setObjectName(QStringLiteral("paper-rule-palette"));
        palette->setIcon(QIcon(QPixmap::fromImage(NotesIcon::render(QStringLiteral("palette"), 20, 0xFF3E5D83))));
        palette->setFlat(true);
        palette->setCursor(Qt::PointingHandCursor);
        connect(palette, &QPushButton::clicked, this, [this] {
            // The colour chooser answers later, and the sheet may have been destroyed by then; the
            // QPointer turns null in that case and the answer is dropped.
            QPointer<PaperSettingsSheet> self(this);
            engine::whenDone(chooseNotesColor(this, page_->ruleColor, {}), [self](QFuture<std::optional<quint32>> done) {
                std::optional<quint32> color;
                try {
                    color = engine::takeResult(done);
                } catch (...) {
                }
                // A cancelled or failed choice leaves color empty, and the current rule colour is
                // kept.
                if (self && color)
                    self->setRuleColor(*color);
            });
        });
        rules->addWidget(palette, 0, Qt::AlignLeft);
        rules_ = new NotebookFormSection(QStringLiteral("罫線の設定"), QStringLiteral("paper-rule-details"), details, this);
        column->addWidget(rules_);
    }
    column->addStretch(1);
    // Has to come last: it fills the labels, sets the sliders and marks the swatch, and
    // dereferences all the paper controls created above.
    refresh();
}

void PaperSettingsSheet::setRuleColor(quint32 color) {
    page_->ruleColor = color;
    refresh();
}

void PaperSettingsSheet::refresh() {
    // In rename mode none of the controls below exist.
    if (renameOnly_)
        return;
    preview_->update();
    pattern_->refresh();
    // Plain paper hides the rule settings but keeps their values, so they reappear unchanged when
    // another pattern is picked.
    rules_->setVisible(page_->paper != QLatin1String("plain"));
    spacingText_->setText(spacingLabel(page_->ruleSpacing));
    widthText_->setText(widthLabel(page_->ruleWidth));
    spacing_->setValue(page_->ruleSpacing);
    width_->setValue(page_->ruleWidth);
    for (QWidget* widget : swatches_) {
        // The cast relies on swatches_ holding nothing but the NotebookColorSwatch objects
        // appended in the constructor.
        auto* swatch = static_cast<NotebookColorSwatch*>(widget);
        // The match is exact, alpha included: 0xFF728393 selects the third swatch, while a freely
        // chosen colour outside the list leaves all of them unselected.
        swatch->setSelected(swatch->color() == page_->ruleColor);
    }
}

// Reached from the name field's submit callback and from the save button, so submitted_ lets only
// the first successful call close the sheet.
void PaperSettingsSheet::submit() {
    if (submitted_)
        return;
    std::optional<QString> name;
    if (hasName_) {
        // Surrounding spaces are dropped before the check: "  abc " is saved as "abc", and a name
        // of spaces counts as empty.
        const QString trimmed = name_->field()->text().trimmed();
        if (trimmed.isEmpty()) {
            name_->setErrorText(kEmptyName);
            return;
        }
        name = trimmed;
    }
    // Set only after the name has passed, so a rejected name can be corrected and submitted again.
    submitted_ = true;
    // The selection carries page_ itself, not a copy. Without a name field, name stays empty.
    notesPopSheet(this, QVariant::fromValue(NotebookPaperSelection{page_, name}));
}

// The body is created without a parent and handed to the dialog as its content. The title and the
// cancel text depend on renameOnly alone, so editing name and paper together shows the same
// heading as editing paper only.
QWidget* PaperSettingsSheet::makeDialog(const NotePagePtr& page, std::optional<QString> title, bool renameOnly) {
    auto* body = new PaperSettingsSheet(page, std::move(title), renameOnly);
    GlassDialogOptions options;
    options.title = renameOnly ? QStringLiteral("ノートの名前を変更") : QStringLiteral("用紙の設定");
    options.content = body;
    options.leading = NotesSheetDialog::makeCloseButton(renameOnly ? QStringLiteral("名前の変更をキャンセル")
                                                                   : QStringLiteral("用紙の変更をキャンセル"));
    options.trailing =
        new NotesSheetConfirm([body] { body->submit(); }, QStringLiteral("変更を保存"), QStringLiteral("paper-settings-save"));
    options.fullScreenOnPhone = true;
    options.maxWidth = 580;
    return new GlassDialog(options);
}

}  // namespace notes
