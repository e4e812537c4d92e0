#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "design/NotesFrostedHeader.h"
#include "design/NotesStandardSheetHeader.h"

#include "corvelle_ui/controls/SeriesSheetHeader.h"

namespace notes {

// The header of popovers and cards. Inside a form sheet (and not inside a tool popover)
// it is a standard sheet header with the title and, on the right, the trailing control
// or else a close button for the close action. Elsewhere it is a compact frosted header:
// the title in on-surface at the font size (after text scaling), weight 600, centred
// with 48 pixels of padding on both sides, 52 high on one line, or 64 high on up to two
// lines when the scaled size exceeds 22; on the right edge the trailing control, or,
// outside a tool popover, a close button of at least 44 by 44 for the close action (a
// tool popover closes itself).
//
// The form follows the surroundings: it is chosen again when the header is shown or
// moved, and when the text scale changes.
class NotesPopoverHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactHeight = 52;
    static constexpr int kTallHeight = 64;
    static constexpr double kTallFontSize = 22;
    static constexpr int kTitlePadding = 48;
    static constexpr int kCloseMinimum = 44;

    enum class Form { Standard, Compact };

    // Takes ownership of `trailing`.
    explicit NotesPopoverHeader(const QString& title, std::function<void()> onClose = {},
                                const QString& closeTooltip = {}, QWidget* trailing = nullptr,
                                double fontSize = 17, QWidget* parent = nullptr);

    Form form() const { return form_; }
    QString title() const { return title_; }
    double fontSize() const { return fontSize_; }
    // The font size after the text scaling of the surroundings.
    double scaledFontSize() const;
    // Whether the compact title may take two lines (and the header is 64 high).
    bool tall() const;

    // The parts of the current form.
    series::SeriesHeaderTitle* titleView() const { return titleView_; }
    QWidget* trailing() const { return trailing_; }
    // The close button made for the close action, or null.
    QWidget* closeButton() const { return close_; }
    NotesFrostedHeader* frost() const { return frost_; }
    NotesStandardSheetHeader* standard() const { return standard_; }

    // The form for these surroundings.
    static Form formFor(const QWidget* context);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void watchMedia();

    QString title_;
    std::function<void()> onClose_;
    QString closeTooltip_;
    QPointer<QWidget> trailing_;
    double fontSize_;
    Form form_ = Form::Compact;
    bool built_ = false;
    bool builtTall_ = false;
    QPointer<QWidget> inner_;
    QPointer<QWidget> close_;
    QPointer<series::SeriesHeaderTitle> titleView_;
    QPointer<NotesFrostedHeader> frost_;
    QPointer<NotesStandardSheetHeader> standard_;
    QMetaObject::Connection mediaConnection_;
};

}  // namespace notes
