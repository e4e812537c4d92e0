#pragma once

#include <QPointer>
#include <QWidget>

namespace notes {

// The header bar of a page that may be shown inside a settings flow. The flow shows the
// headers of its pages in a shared header area above all its pages; a page outside any
// flow (in a plain form sheet) shows its header right here, so the same page works in
// both places. Until a flow takes the header over, it is shown in place.
class NotesFlowHeader : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `header`.
    explicit NotesFlowHeader(QWidget* header, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> header_;
};

}  // namespace notes
