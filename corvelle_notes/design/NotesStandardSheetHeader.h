#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class NotesFrostedHeader;

// The standard 72-pixel sheet header: a centred title with 56 pixels of padding on both
// sides, the leading control 8 from the left and the trailing control 8 from the right,
// all on a frosted header. A close button given as the only (leading) control moves to
// the right: a close button always sits on the right. The widgets given become
// children of the header.
class NotesStandardSheetHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    static constexpr int kTitlePadding = 56;
    static constexpr int kEdge = 8;

    explicit NotesStandardSheetHeader(QWidget* title = nullptr, QWidget* leading = nullptr,
                                      QWidget* trailing = nullptr, QWidget* parent = nullptr);
    // A header whose title is notesSheetTitle(title).
    static NotesStandardSheetHeader* withTitle(const QString& title, QWidget* leading = nullptr,
                                               QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QWidget* title() const { return title_; }
    // The controls where they are shown (after a lone close button moved right).
    QWidget* leading() const { return leading_; }
    QWidget* trailing() const { return trailing_; }
    NotesFrostedHeader* frost() const { return frost_; }

    // Whether the control is a glass icon button whose icon is the close glyph.
    static bool isCloseButton(const QWidget* control);
    // A glass icon button with the close glyph, the tooltip and the action; the glyph is
    // `iconSize` when given.
    static QWidget* closeButton(const QString& tooltip, std::function<void()> onClose,
                                std::optional<double> iconSize = std::nullopt);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> title_;
    QPointer<QWidget> leading_;
    QPointer<QWidget> trailing_;
    NotesFrostedHeader* frost_ = nullptr;
};

}  // namespace notes
