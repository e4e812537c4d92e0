#pragma once

#include <QImage>
#include <QtGlobal>

#include <memory>

namespace notes {

// A decoded image as a handle. Cloning (or copying) gives a second handle on the same
// pixels; disposing (or destroying) a handle gives it up, and the pixels are freed with the
// last handle. Caches keep one handle per entry and hand out clones; whoever receives one
// disposes it. Handles are counted so that tests can tell that a piece of work let go of
// everything it decoded. A handle is used on one thread at a time.
class ImageHandle {
public:
    ImageHandle() = default;
    explicit ImageHandle(QImage image);
    ~ImageHandle();
    ImageHandle(ImageHandle&& other) noexcept;
    ImageHandle& operator=(ImageHandle&& other) noexcept;
    // A copy is a clone: a handle of its own, counted and disposed like any other.
    ImageHandle(const ImageHandle& other);
    ImageHandle& operator=(const ImageHandle& other);

    // A second handle on the same pixels (a null handle for a null one).
    ImageHandle clone() const;
    // Gives the pixels up; the handle is null afterwards. Disposing twice is harmless.
    void dispose();

    bool isNull() const { return !pixels_; }
    // The pixels; a null image for a null handle.
    const QImage& image() const;
    int width() const { return image().width(); }
    int height() const { return image().height(); }

    // Handles that are not null, and sets of pixels held by at least one of them, in the
    // whole process.
    static qint64 liveHandles();
    static qint64 livePixels();

private:
    struct Pixels;
    std::shared_ptr<Pixels> pixels_;
};

}  // namespace notes
