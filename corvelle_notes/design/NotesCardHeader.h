#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "design/NotesPopoverHeader.h"

#include "corvelle_ui/controls/SeriesSheetHeader.h"

namespace notes {

// The header of a settings card. Inside a tool popover or a form sheet it is a popover
// header with the title, the close action and font size 17; elsewhere the kit's sheet
// header with the handle, the title and a close button with a 24-pixel glyph. The form
// is chosen again when the header is shown or moved.
class NotesCardHeader : public QWidget {
    Q_OBJECT
public:
    enum class Form { Popover, Sheet };

    explicit NotesCardHeader(const QString& title, std::function<void()> onClose,
                             const QString& closeTooltip = QStringLiteral("設定を閉じる"), QWidget* parent = nullptr);

    Form form() const { return form_; }
    QString title() const { return title_; }
    NotesPopoverHeader* popoverHeader() const { return popover_; }
    series::SeriesSheetHeader* sheetHeader() const { return sheet_; }
    // The close button shown, or null.
    QWidget* closeButton() const;

    static Form formFor(const QWidget* context);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    QString title_;
    std::function<void()> onClose_;
    QString closeTooltip_;
    Form form_ = Form::Sheet;
    bool built_ = false;
    QPointer<QWidget> inner_;
    QPointer<NotesPopoverHeader> popover_;
    QPointer<series::SeriesSheetHeader> sheet_;
};

}  // namespace notes
