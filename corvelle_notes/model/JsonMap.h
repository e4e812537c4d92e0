#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace boost::json {
class object;
}

namespace notes {

// A JSON object kept as it was read, members in their order: chart data, recordings,
// the style map of one character. Copies share the object until one of them is changed
// (mutableObject detaches), so copying is cheap and copies never see each other's
// changes. Include <boost/json.hpp> to work on object() itself.
class JsonMap {
public:
    JsonMap();
    explicit JsonMap(const boost::json::object& object);
    explicit JsonMap(boost::json::object&& object);
    JsonMap(const JsonMap&) = default;
    JsonMap(JsonMap&&) noexcept = default;
    JsonMap& operator=(const JsonMap&) = default;
    JsonMap& operator=(JsonMap&&) noexcept = default;
    ~JsonMap();

    const boost::json::object& object() const;
    boost::json::object& mutableObject();

    bool isEmpty() const;
    qsizetype size() const;
    bool contains(QStringView key) const;

    // Typed look-ups of one member; none when it is absent or of another JSON type.
    std::optional<bool> boolValue(QStringView key) const;
    std::optional<qint64> integerValue(QStringView key) const;
    std::optional<double> numberValue(QStringView key) const;  // integers too; finite only
    std::optional<QString> textValue(QStringView key) const;

    // Sets one member; an existing key keeps its place, a new one goes to the end.
    void set(QStringView key, bool value);
    void set(QStringView key, qint64 value);
    void set(QStringView key, double value);
    void set(QStringView key, const QString& value);
    void remove(QStringView key);

    // The compact JSON text of the object (members in order).
    QByteArray encoded() const;

    // Equal when both encode to the same text: same keys, same order, same values.
    friend bool operator==(const JsonMap& a, const JsonMap& b);

private:
    std::shared_ptr<boost::json::object> d_;
};

}  // namespace notes
