#pragma once

// The design layer of a folder cover's front flap. Only "plain" is drawn, and it draws
// nothing; the layer never asks to repaint.

#include <QSizeF>
#include <QString>

class QPainter;

namespace notes {

class FolderDesignPainter {
public:
    explicit FolderDesignPainter(QString design) : design_(std::move(design)) {}

    const QString& design() const { return design_; }
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const FolderDesignPainter&) const { return false; }

private:
    QString design_;
};

}  // namespace notes
