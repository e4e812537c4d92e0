/*
 * Keeps two process-wide atomic counts beside shared image ownership. A non-null handle counts
 * once in handleCount, while a Pixels block counts itself from its constructor to its destructor,
 * however many handles share it. Destruction and both assignments give pixels up through dispose,
 * so a handle is uncounted exactly once.
 */
#include "documents/ImageHandle.h"

#include <atomic>
#include <utility>

namespace notes {

namespace {
std::atomic<qint64> handleCount{0};
std::atomic<qint64> pixelCount{0};
}  // namespace

struct ImageHandle::Pixels {
    explicit Pixels(QImage i) : image(std::move(i)) { ++pixelCount; }
    ~Pixels() { --pixelCount; }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    QImage image;
};

ImageHandle::ImageHandle(QImage image) : pixels_(std::make_shared<Pixels>(std::move(image))) { ++handleCount; }

ImageHandle::~ImageHandle() { dispose(); }

// handleCount stays unchanged, because other turns null and its count now stands for this handle.
ImageHandle::ImageHandle(ImageHandle&& other) noexcept : pixels_(std::exchange(other.pixels_, nullptr)) {}

ImageHandle& ImageHandle::operator=(ImageHandle&& other) noexcept {
    if (this != &other) {
        dispose();
        pixels_ = std::exchange(other.pixels_, nullptr);
    }
    return *this;
}

ImageHandle::ImageHandle(const ImageHandle& other) : pixels_(other.pixels_) {
    if (pixels_)
        ++handleCount;
}

ImageHandle& ImageHandle::operator=(const ImageHandle& other) {
    if (this != &other) {
        // If both handles share the same pixels, other still holds a reference, so disposing first
        // does not free them.
        dispose();
        pixels_ = other.pixels_;
        if (pixels_)
            ++handleCount;
    }
    return *this;
}

ImageHandle ImageHandle::clone() const { return ImageHandle(*this); }

void ImageHandle::dispose() {
    if (pixels_) {
        pixels_.reset();
        --handleCount;
    }
}

const QImage& ImageHandle::image() const {
    static const QImage none;
    return pixels_ ? pixels_->image : none;
}

qint64 ImageHandle::liveHandles() { return handleCount.load(); }
qint64 ImageHandle::livePixels() { return pixelCount.load(); }

}  // namespace notes
