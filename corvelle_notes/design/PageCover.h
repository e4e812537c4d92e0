#pragma once

// The cover thumbnail of a notebook: its first page, or the page the caller names, as a
// picture from the shared preview scheduler (PageCoverRequests decides what and when).
// Until a picture exists it shows a document outline at 26 % opacity, or a broken-image
// icon when the render failed.

#include "documents/PageThumbnailRequests.h"

#include <QImage>
#include <QWidget>

namespace notes {

class Library;

class PageCover : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIconSize = 20;
    static constexpr double kPlaceholderOpacity = 0.26;

    PageCover(NotebookPtr notebook, Library* library, bool fitWidth, int pageIndex, QWidget* parent = nullptr,
              ThumbnailServices services = ThumbnailServices::standard());
    ~PageCover() override;

    // Another notebook or page index starts again; the same one checks again later.
    void setInputs(NotebookPtr notebook, Library* library, bool fitWidth, int pageIndex);
    PageCoverRequests& requests() { return *requests_; }
    bool fitWidth() const { return fitWidth_; }
    // The corner radius of the white box (0: square).
    void setRadius(double radius);
    // What is drawn now.
    enum class Shows { Picture, Placeholder, Broken };
    Shows shows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takePicture();

    PageCoverRequests* requests_ = nullptr;
    bool fitWidth_ = false;
    double radius_ = 0;
    QByteArray shownBytes_;
    QImage image_;
};

}  // namespace notes
