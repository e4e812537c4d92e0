#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace notes {

// The application's named icon: for the names of its own set, a single-colour vector
// file from "assets/icons/" tinted with one colour; for any other name, the kit's
// painted icon of that name, fitted to the box.
class NotesIcon : public QWidget {
    Q_OBJECT
public:
    explicit NotesIcon(const QString& name, std::optional<QRgb> color = std::nullopt, bool filled = false,
                       double size = 24, QWidget* parent = nullptr);

    QString name() const { return name_; }
    std::optional<QRgb> color() const { return color_; }
    bool filled() const { return filled_; }
    double iconSize() const { return size_; }
    void setName(const QString& name);
    void setColor(std::optional<QRgb> color);
    void setFilled(bool filled);
    void setIconSize(double size);

    // The colour drawn: the view's own, else the icon theme's, else 0xFF243C37.
    QRgb resolvedColor() const;

    // The names drawn from the asset set.
    static const QStringList& assetNames();
    // The asset file name (without ".svg") that a name draws, or none for kit icons.
    static std::optional<QString> assetFor(const QString& name, bool filled);
    // The vector file of an asset, under the assets folder in use.
    static QString assetPath(const QString& asset);

    // The folder holding "icons/": by default the running engine's assets folder.
    static void setAssetsFolder(const QString& folder);
    static QString assetsFolder();
    // An image file under the assets folder in use ("images/art.png"), premultiplied,
    // scaled down to fit inside `within` (aspect kept) when that is given. Read once per
    // path and size, so every call returns the same image; a null image when the file
    // cannot be read.
    static QImage assetImage(const QString& relativePath, QSize within = QSize());

    // The icon drawn into a transparent square image of size x size logical pixels at
    // the given pixel ratio. Rendered images are cached by name, size, colour and ratio.
    static QImage render(const QString& name, double size, QRgb color, bool filled = false,
                         qreal devicePixelRatio = 1.0);
    static void clearCache();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QRgb> color_;
    bool filled_;
    double size_;
};

}  // namespace notes
