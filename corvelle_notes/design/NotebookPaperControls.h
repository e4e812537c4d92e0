#pragma once

// The small form controls with which a page's paper is chosen and a name is typed: the
// paper size and orientation pickers and the row joining them, the paper pattern picker,
// the anchored choice field they are made of and its caption, the paper preview, the name
// field and the caption of a form row.
//
// The pickers edit the page they are given in place (paper, width, height, whiteboard)
// and then call their owner's onChanged, which rebuilds the owner; they keep no state of
// their own and show the page again on refresh().

#include "model/NotePage.h"

#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace notes {

// One entry of the paper size chooser. The five sized entries are given portrait.
struct PaperSizeEntry {
    QString name;
    std::optional<QSizeF> size;  // none: "ホワイトボード" and "カスタム" keep the page's size
    QString description;
};

// The size table: "A4", "A5", "B5", "レター", "正方形".
const QList<PaperSizeEntry>& paperSizeTable();
inline const QString kWhiteboardSizeName = QStringLiteral("ホワイトボード");
inline const QString kCustomSizeName = QStringLiteral("カスタム");

// The paper patterns (id, label) in their order: plain, ruled, grid, dots, cornell,
// english, music.
struct PaperPattern {
    QString id;
    QString label;
};
const QList<PaperPattern>& paperPatterns();
// The label of a pattern id; "カスタム" for an unknown one.
QString paperPatternLabel(const QString& id);

// The size name the page shows: "ホワイトボード" for a whiteboard page, else the table
// entry of its short and long side, else "カスタム".
QString currentPaperSizeName(const NotePage& page);
// The size chooser's entries for the page: the table, then "ホワイトボード" when offered
// or current, then "カスタム" when current (described by the page's rounded size).
QList<PaperSizeEntry> paperSizeChoices(const NotePage& page, bool allowWhiteboard);
// Applies a chosen size name: the whiteboard flag, and a table size in the page's present
// orientation. Unknown names change nothing.
void applyPaperSize(NotePage& page, const QString& name);
bool isLandscapePage(const NotePage& page);
// Turns the page to the orientation; false (nothing changed) when it already has it.
bool applyPaperOrientation(NotePage& page, bool landscape);

// A caption in 14-px semi-bold type with 10 below.
QWidget* makeNotebookFormLabel(const QString& text, QWidget* parent = nullptr);
// A caption in 14-px semi-bold type, a gap of 8, then the child at full width.
QWidget* makePaperControlLabel(const QString& label, QWidget* child, QWidget* parent = nullptr);

// A 56-high rounded box showing an optional icon, the label and an expand arrow; a tap
// opens the anchored glass choices at the box (280 wide) and hands a chosen value to
// onChanged. Disabled, it does not react.
class PaperChoiceField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QVariant value;
        QString icon;  // a named icon, or empty
        QList<series::SeriesChoiceOption> options;
        std::function<void(const QVariant&)> onChanged;
        bool enabled = true;
        bool textOnly = false;
    };
    static constexpr int kHeight = 56;

    explicit PaperChoiceField(Options options, QWidget* parent = nullptr);
    void setOptions(Options options);
    const Options& options() const { return options_; }

    // Opens the choices as a tap does (nothing when disabled).
    void open();
    // What a chosen row does.
    void choose(const QVariant& value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Options options_;
};

// The base of the pickers below: the page, the owner's callback and the enabled flag.
struct PaperPickerInputs {
    NotePagePtr page;
    std::function<void()> onChanged;
    bool enabled = true;
};

// "用紙サイズ" over the size field (key "paper-size-" + the current size name).
class PaperSizePicker : public QWidget {
    Q_OBJECT
public:
    PaperSizePicker(PaperPickerInputs inputs, bool allowWhiteboard, QWidget* parent = nullptr);
    void setEnabledFlag(bool enabled);
    void refresh();
    PaperChoiceField* field() const { return field_; }

private:
    PaperPickerInputs inputs_;
    bool allowWhiteboard_;
    PaperChoiceField* field_ = nullptr;
};

// "向き" over the orientation field (key "paper-orientation-picker"); a square page has
// no orientation, so its field is disabled.
class PaperOrientationPicker : public QWidget {
    Q_OBJECT
public:
    explicit PaperOrientationPicker(PaperPickerInputs inputs, QWidget* parent = nullptr);
    void setEnabledFlag(bool enabled);
    void refresh();
    PaperChoiceField* field() const { return field_; }

private:
    PaperPickerInputs inputs_;
    PaperChoiceField* field_ = nullptr;
};

// The size picker and, unless the page is a whiteboard page, 12 apart, the orientation
// picker, sharing the width.
class PaperDimensionsPicker : public QWidget {
    Q_OBJECT
public:
    PaperDimensionsPicker(PaperPickerInputs inputs, bool allowWhiteboard, QWidget* parent = nullptr);
    void setEnabledFlag(bool enabled);
    void refresh();
    PaperSizePicker* sizePicker() const { return size_; }
    PaperOrientationPicker* orientationPicker() const { return orientation_; }

private:
    PaperPickerInputs inputs_;
    PaperSizePicker* size_ = nullptr;
    PaperOrientationPicker* orientation_ = nullptr;
};

// "用紙" over a text-only field of the patterns; option keys are keyPrefix + the id.
class NotebookPaperPicker : public QWidget {
    Q_OBJECT
public:
    NotebookPaperPicker(PaperPickerInputs inputs, const QString& keyPrefix, QWidget* parent = nullptr);
    void setEnabledFlag(bool enabled);
    void refresh();
    PaperChoiceField* field() const { return field_; }

private:
    PaperPickerInputs inputs_;
    QString keyPrefix_;
    PaperChoiceField* field_ = nullptr;
};

// A 2 : 1 box with corners of radius 16 and a hairline border: the child when given, else
// the page's paper on white, its full width shown and its middle band centred.
class NotebookPaperPreview : public QWidget {
    Q_OBJECT
public:
    explicit NotebookPaperPreview(NotePagePtr page, QWidget* child = nullptr, QWidget* parent = nullptr);
    void setPage(NotePagePtr page);
    // Replaces the content (nullptr: the page's paper); the old child is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width / 2; }
    QSize sizeHint() const override { return QSize(480, 240); }

    // The painter's placement of a page of `page` size in a preview of `box`: the scale
    // (the page's width fills the box) and the vertical offset.
    static std::pair<double, double> placement(QSizeF box, QSizeF page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NotePagePtr page_;
    QPointer<QWidget> child_;
};

// A caption over a one-line field with an outlined border, the hint as placeholder, at
// most maxLength characters and the error text under it when given.
class NotebookNameField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString text;
        QString hint;
        int maxLength = 80;
        bool enabled = true;
        QString key;  // the field's object name
        std::function<void(const QString&)> onChanged;
        std::function<void()> onSubmitted;
    };
    explicit NotebookNameField(Options options, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    void setLabel(const QString& label);
    void setErrorText(const std::optional<QString>& error);
    QString errorText() const;
    void setEditable(bool enabled);

private:
    Options options_;
    QLabel* label_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
};

// A 44 × 44 round colour swatch: the colour inside a margin of 6, ringed 2 wide when
// selected (white in a dark theme, else the theme's primary colour).
class NotebookColorSwatch : public QWidget {
    Q_OBJECT
public:
    NotebookColorSwatch(quint32 color, std::function<void()> onTap, QWidget* parent = nullptr);
    quint32 color() const { return color_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void tap();
    QSize sizeHint() const override { return QSize(44, 44); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    quint32 color_;
    std::function<void()> onTap_;
    bool selected_ = false;
};

// A row of fixed-size children that wraps onto further rows, `spacing` apart both ways.
class NotebookWrapRow : public QWidget {
    Q_OBJECT
public:
    explicit NotebookWrapRow(int spacing = 10, QWidget* parent = nullptr);
    void addItem(QWidget* child);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;
    int spacing_;
    QList<QPointer<QWidget>> items_;
};

// A collapsible section of a form: a header row with the title and an arrow that opens
// and closes the content below it (closed at first).
class NotebookFormSection : public QWidget {
    Q_OBJECT
public:
    NotebookFormSection(const QString& title, const QString& key, QWidget* content, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QWidget* header() const { return header_; }
    QWidget* content() const { return content_; }

private:
    QWidget* header_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

// The slider of one number of a page's rules (`ruleSpacing` or `ruleWidth`): it writes the
// page's field and then calls `changed`. Spacing runs 8–120, width 0.2–4.
class NotesHapticSlider;
enum class RuleSliderKind { Spacing, Width };
NotesHapticSlider* makeRuleSlider(const NotePagePtr& page, RuleSliderKind kind, std::function<void()> changed,
                                  const QString& key, QWidget* parent);

}  // namespace notes
