#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

class QPainter;

namespace notes {

// The glyphs of the profile form's fields.
enum class ProfileSetupGlyph { User, Name, Grade, Phone };

// "profile-setup-<glyph>.svg" under the assets' icons folder.
QString profileSetupIconFile(ProfileSetupGlyph glyph);

// A field glyph at size x size, tinted in the account pages' accent colour, centred.
class ProfileSetupIcon : public QWidget {
    Q_OBJECT
public:
    ProfileSetupIcon(ProfileSetupGlyph glyph, int size, QWidget* parent = nullptr);
    ProfileSetupGlyph glyph() const { return glyph_; }
    int glyphSize() const { return size_; }
    QSize sizeHint() const override { return {size_, size_}; }
    static void paint(QPainter& painter, ProfileSetupGlyph glyph, const QRectF& box, QRgb color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProfileSetupGlyph glyph_;
    int size_;
};

}  // namespace notes
