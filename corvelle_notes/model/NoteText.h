#pragma once

#include "model/GeometryClip.h"
#include "model/JsonMap.h"
#include "model/NoteLayer.h"
#include "model/StyleMap.h"
#include "model/StyledText.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// Texts under text keys, in their stored order (the coach reference: "noteId", "pageId").
using TextPairs = QList<std::pair<QString, QString>>;

// The selected range of a text while it is edited; (-1, -1) when nothing is selected.
struct TextSelection {
    qsizetype start = -1;
    qsizetype end = -1;
};

// A value that `decorate` applies: "bold" and "underline" take bool, "color" an ARGB
// integer, "size" a number.
using StyleValue = std::variant<bool, qint64, double>;

// The named values of a new page object, with their defaults (designated members in
// this order).
struct NoteTextOptions {
    std::optional<QString> id{};  // none: a new id
    qint64 z = 0;
    QString layerId = QStringLiteral("base");
    std::optional<QString> shape{};
    std::optional<JsonMap> chart{};
    bool locked = false;
    std::optional<QString> groupId{};
    std::optional<QString> stickyId{};
    QList<GeometryClip> clips{};
    std::optional<QString> mathSource{};
    std::optional<TextPairs> coachReference{};
    std::optional<QString> audioId{};
    std::optional<qint64> audioMs{};
    bool filled = false;
    double strokeWidth = 3;
    double width = 300;
    double height = 150;
    double angle = 0;
    qint64 textQuarterTurns = 0;
    double fontSize = 26;
    std::optional<QString> fontFamily{};
    bool bold = false;
    bool documentBody = false;
    bool sticky = false;
    quint32 paperColor = 0xFFFFE887;
    std::optional<QByteArray> photo{};
    StyleMap styles{};
};

// Every page item that is not a stroke: text box, sticky note, shape, chart, photo and
// formula image; the kind follows from which fields are set (see the kind tests). The
// editors change the fields in place; id and layer never change. Page objects are
// shared objects (NoteTextPtr) compared by identity.
class NoteText final : public NoteLayer {
public:
    NoteText(QString text, quint32 color, double x, double y, NoteTextOptions options = {});
    NoteText(const NoteText&) = delete;
    NoteText& operator=(const NoteText&) = delete;

    const QString& id() const { return id_; }

    QString text;
    quint32 color;  // text colour and shape colour, ARGB
    double x;       // top-left corner of the unrotated box, page coordinates
    double y;
    double width;
    double height;
    double angle;  // radians, about the box centre
    qint64 textQuarterTurns;
    double fontSize;
    std::optional<QString> fontFamily;
    bool bold;
    StyleMap styles;
    bool sticky;
    quint32 paperColor;
    std::optional<QString> shape;
    bool filled;
    double strokeWidth;
    std::optional<JsonMap> chart;
    std::optional<QByteArray> photo;
    std::optional<QString> mathSource;
    bool locked;
    std::optional<QString> groupId;
    QList<GeometryClip> clips;  // fractions of the box
    std::optional<TextPairs> coachReference;
    std::optional<QString> audioId;
    std::optional<qint64> audioMs;
    bool documentBody;
    TextSelection selection;  // run-time only

    // Kinds, tested in this order where one kind is needed.
    bool isFormula() const { return mathSource.has_value(); }
    bool isPhoto() const { return !mathSource && photo.has_value(); }
    bool isShape() const { return !mathSource && !photo && shape.has_value(); }
    bool isStickyNote() const { return !mathSource && !photo && !shape && sticky; }
    bool isChart() const { return !mathSource && !photo && !shape && !sticky && chart.has_value(); }

    // A value of the coach reference, when there is one under the key.
    std::optional<QString> coachReferenceValue(QStringView key) const;

    // The visible part of the box in the object's own frame (origin at the top-left of
    // the unrotated box): the box itself without clips, else the bounds of what the
    // clips leave (the zero rectangle when they leave nothing).
    QRectF visibleLocalBounds() const;
    // The centre of the visible part, in page coordinates (rotation applied).
    QPointF visibleCenter() const;

    // Rich text.
    StyledText span(double scale = 1) const;
    QMarginsF textContentInsets() const;
    int effectiveTextQuarterTurns() const;
    void replaceText(const QString& newText);
    void decorate(const QString& key, StyleValue value);
    void scaleTextForBox(const TextMeasurer& measurer);

    // The stored form; with includeImages false "photo" is written as null.
    boost::json::object toJson(bool includeImages = true) const;
    boost::json::object toJson(bool includeImages, const boost::json::storage_ptr& storage) const;
    // Reads the stored form; fails with a FormatError (missing "text", "x", "y" or
    // "color", a value of the wrong type, broken base64, a bad style key).
    static std::shared_ptr<NoteText> fromJson(const boost::json::object& object);

private:
    QString id_;
};

using NoteTextPtr = std::shared_ptr<NoteText>;

}  // namespace notes
