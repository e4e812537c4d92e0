#pragma once

// The kit's Material glyphs: single-colour vector files under "material/" in the assets
// folder ("close_rounded.svg", "chevron_left_rounded.svg", ...), drawn tinted with one
// colour. Controls ask a glyph view for its name to decide how they behave (a back or
// close glyph makes a navigation control).

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace series {

class SeriesGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultSize = 24;

    // `color` unset: the icon colour of the theme (SeriesIcon::resolveColor).
    explicit SeriesGlyph(const QString& name, double size = kDefaultSize, std::optional<QRgb> color = std::nullopt,
                         QWidget* parent = nullptr);

    QString name() const { return name_; }
    double glyphSize() const { return size_; }
    std::optional<QRgb> color() const { return color_; }
    void setName(const QString& name);
    void setGlyphSize(double size);
    void setColor(std::optional<QRgb> color);
    // Drawn at this opacity (the motion of glass controls dims their icon).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QRgb resolvedColor() const;

    // The glyph names shipped in assets/material/.
    static const QStringList& names();
    static bool exists(const QString& name);
    // The vector file of a glyph under the assets folder in use.
    static QString path(const QString& name);
    // The folder holding "material/": the one set here, else the running engine's assets.
    static void setAssetsFolder(const QString& folder);
    static QString assetsFolder();

    // The glyph drawn into a transparent square of size x size logical pixels, every
    // painted pixel in `color`. Cached by name, size, colour and ratio. Null for an
    // unknown glyph or a missing file.
    static QImage render(const QString& name, double size, QRgb color, qreal devicePixelRatio = 1.0);
    static void clearCache();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    std::optional<QRgb> color_;
    double opacity_ = 1.0;
};

// The platform's back-button icon (the back arrow). Icon buttons treat it as a back
// control and show the rounded left chevron in its place.
class SeriesBackButtonIcon : public SeriesGlyph {
    Q_OBJECT
public:
    explicit SeriesBackButtonIcon(std::optional<QRgb> color = std::nullopt, QWidget* parent = nullptr)
        : SeriesGlyph(QStringLiteral("arrow_back"), kDefaultSize, color, parent) {}
};

}  // namespace series
