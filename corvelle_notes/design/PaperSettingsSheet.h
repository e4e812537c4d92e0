#pragma once

// The paper settings sheet: a notebook's name and the paper of its pages (pattern, rule
// spacing, rule width, rule colour). Three ways in: renaming only, name and paper, and
// paper only; and applyNotebookPaper, which copies a chosen paper onto a page.

#include "model/NotePage.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace notes {

class NotebookNameField;
class NotebookPaperPicker;
class NotebookPaperPreview;
class NotebookFormSection;
class NotesHapticSlider;

// What the sheet answers: a page carrying the chosen paper, and the trimmed name (none
// when the sheet had no name field).
struct NotebookPaperSelection {
    NotePagePtr page;
    std::optional<QString> name;
};

// Renames a notebook: the trimmed new name, or none when cancelled.
QFuture<std::optional<QString>> renameNotebookSheet(QWidget* context, const QString& currentTitle);
// The notebook's name and paper: the selection, or none when cancelled.
QFuture<std::optional<NotebookPaperSelection>> chooseNotebookPaper(QWidget* context, const NotePagePtr& page,
                                                                   const QString& currentTitle);
// A page's paper: a copy of the page (same id and content) with the chosen paper, or none
// when cancelled. The given page is not changed.
QFuture<std::optional<NotePagePtr>> choosePaper(QWidget* context, const NotePagePtr& page);
// Sets paper, width, height, whiteboard, rule colour, spacing and width of `to` to those
// of `from`; nothing else of `to` changes.
void applyNotebookPaper(const NotePage& from, NotePage& to);

// The sheet's body, which the three functions put in a glass dialog in a form sheet.
class PaperSettingsSheet : public QWidget {
    Q_OBJECT
public:
    // The rule colour swatches, in order.
    static const QList<quint32>& ruleSwatches();
    static QString spacingLabel(double spacing);  // "間隔 5.0 mm"
    static QString widthLabel(double width);      // "線の太さ 0.8"

    // A working page is made from `page` (its paper fields only) or from the defaults.
    PaperSettingsSheet(const NotePagePtr& page, std::optional<QString> title, bool renameOnly,
                       QWidget* parent = nullptr);

    const NotePagePtr& workingPage() const { return page_; }
    NotebookNameField* nameField() const { return name_; }
    NotebookPaperPicker* patternPicker() const { return pattern_; }
    NotebookFormSection* ruleSection() const { return rules_; }
    NotesHapticSlider* spacingSlider() const { return spacing_; }
    NotesHapticSlider* widthSlider() const { return width_; }
    QLabel* spacingText() const { return spacingText_; }
    QLabel* widthText() const { return widthText_; }
    // The swatch buttons, in the order of ruleSwatches().
    QList<QWidget*> swatches() const { return swatches_; }

    void setRuleColor(quint32 color);
    // "変更を保存": the selection once; a blank name shows the error instead.
    void submit();
    // Brings the controls up to date with the working page.
    void refresh();

    static QWidget* makeDialog(const NotePagePtr& page, std::optional<QString> title, bool renameOnly);

private:
    NotePagePtr page_;
    bool renameOnly_;
    bool hasName_;
    bool submitted_ = false;
    NotebookNameField* name_ = nullptr;
    NotebookPaperPreview* preview_ = nullptr;
    NotebookPaperPicker* pattern_ = nullptr;
    NotebookFormSection* rules_ = nullptr;
    NotesHapticSlider* spacing_ = nullptr;
    NotesHapticSlider* width_ = nullptr;
    QLabel* spacingText_ = nullptr;
    QLabel* widthText_ = nullptr;
    QList<QWidget*> swatches_;
};

}  // namespace notes

Q_DECLARE_METATYPE(notes::NotebookPaperSelection)
