#pragma once

#include "model/Ink.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// The named values of a new comment, with their defaults (designated members in this
// order).
struct ObjectCommentOptions {
    std::optional<QString> id{};  // none: a new id
    double width = 260;
    double height = 180;
    QStringList images{};
    QList<InkPtr> drawing{};
    std::optional<QPointF> cardPosition{};
    quint32 color = 0xFF3E5D83;
    QPointF offset{};
};

// One comment of a page: a card with typed text, images and a small drawing, pointing at
// page items ("text:" + object id, "ink:" + stroke comment id) or pinned to a point.
// The drawing's strokes hold fractions of the card's size.
class ObjectComment {
public:
    ObjectComment(std::optional<QPointF> anchor, QStringList targets, QString text,
                  ObjectCommentOptions options = {});
    ObjectComment(const ObjectComment&) = delete;
    ObjectComment& operator=(const ObjectComment&) = delete;

    const QString& id() const { return id_; }

    QStringList targets;
    std::optional<QPointF> anchor;
    QString text;
    quint32 color;
    std::optional<QPointF> cardPosition;
    QPointF offset;
    double width;
    double height;
    QStringList images;  // base64 texts of encoded images
    QList<InkPtr> drawing;

    // True when the text is blank and there are no images and no drawing strokes.
    bool isEmpty() const;

    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    static std::shared_ptr<ObjectComment> fromJson(const boost::json::object& object);

private:
    QString id_;
};

using ObjectCommentPtr = std::shared_ptr<ObjectComment>;

}  // namespace notes
