#pragma once

#include <QList>
#include <QPointF>
#include <stdexcept>

namespace notes {

namespace detail {
// Exact equality: QPointF's own operator== is fuzzy, but a revision must notice every
// real change.
inline bool sameElement(double a, double b) {
    return a == b;
}
inline bool sameElement(const QPointF& a, const QPointF& b) {
    return a.x() == b.x() && a.y() == b.y();
}
[[noreturn]] void throwRange(const char* operation);
}  // namespace detail

// The list type of a stroke's points, pressures and nib offsets. Reads go straight to
// the elements; every real change adds 1 to the owner's revision counter, which the
// render caches compare. Operations that can tell do not count changes that change
// nothing (writing an equal element, an unchanged length, removing or adding nothing,
// clearing an empty list); replaceRange always counts. An index outside the list throws
// std::out_of_range and leaves list and revision unchanged.
template <typename T>
class RevisionList {
public:
    explicit RevisionList(QList<T> items = {}, qint64* revision = nullptr)
        : items_(std::move(items)), revision_(revision) {}
    RevisionList(const RevisionList&) = delete;
    RevisionList& operator=(const RevisionList&) = delete;

    // Reads.
    const QList<T>& items() const { return items_; }
    qsizetype size() const { return items_.size(); }
    qsizetype length() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const T& operator[](qsizetype i) const {
        if (i < 0 || i >= items_.size())
            detail::throwRange("index");
        return items_[i];
    }
    const T& at(qsizetype i) const { return (*this)[i]; }
    const T& first() const { return (*this)[0]; }
    const T& last() const { return (*this)[items_.size() - 1]; }
    QList<T> sublist(qsizetype start, qsizetype end) const {
        checkRange(start, end);
        return items_.mid(start, end - start);
    }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

    // Changes.
    void set(qsizetype i, const T& value) {
        if (i < 0 || i >= items_.size())
            detail::throwRange("index");
        if (detail::sameElement(items_[i], value))
            return;
        items_[i] = value;
        changed();
    }
    // Shortens the list; a longer length is a range error (there is no element to fill in).
    void setLength(qsizetype length) {
        if (length < 0 || length > items_.size())
            detail::throwRange("length");
        if (length == items_.size())
            return;
        items_.resize(length);
        changed();
    }
    void add(const T& value) {
        items_.append(value);
        changed();
    }
    void addAll(const QList<T>& values) {
        if (values.isEmpty())
            return;
        items_.append(values);
        changed();
    }
    void insert(qsizetype i, const T& value) {
        if (i < 0 || i > items_.size())
            detail::throwRange("insert");
        items_.insert(i, value);
        changed();
    }
    T removeAt(qsizetype i) {
        if (i < 0 || i >= items_.size())
            detail::throwRange("removeAt");
        T value = items_.takeAt(i);
        changed();
        return value;
    }
    T removeLast() {
        if (items_.isEmpty())
            detail::throwRange("removeLast");
        T value = items_.takeLast();
        changed();
        return value;
    }
    void removeRange(qsizetype start, qsizetype end) {
        checkRange(start, end);
        if (start == end)
            return;
        items_.remove(start, end - start);
        changed();
    }
    void replaceRange(qsizetype start, qsizetype end, const QList<T>& values) {
        checkRange(start, end);
        QList<T> replaced;
        replaced.reserve(items_.size() - (end - start) + values.size());
        replaced.append(items_.mid(0, start));
        replaced.append(values);
        replaced.append(items_.mid(end));
        items_ = std::move(replaced);
        changed();
    }
    void clear() {
        if (items_.isEmpty())
            return;
        items_.clear();
        changed();
    }

private:
    void checkRange(qsizetype start, qsizetype end) const {
        if (start < 0 || start > end || end > items_.size())
            detail::throwRange("range");
    }
    void changed() {
        if (revision_ != nullptr)
            ++*revision_;
    }

    QList<T> items_;
    qint64* revision_;
};

}  // namespace notes
