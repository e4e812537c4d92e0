#pragma once

#include <QWidget>

namespace series {
class SeriesBackdrop;
}

namespace notes {

// Blurs what lies behind its child (sigma 30 on both axes), clipped to its rectangle,
// and shows the child over it. The blur comes from the kit's backdrop cache: moving or
// repainting the child never blurs again.
class NotesGlassBackdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSigma = 30;

    explicit NotesGlassBackdrop(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~NotesGlassBackdrop() override;

    QWidget* child() const;
    void setChild(QWidget* child);

    series::SeriesBackdrop* backdrop() const { return backdrop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    series::SeriesBackdrop* backdrop_;
};

}  // namespace notes
