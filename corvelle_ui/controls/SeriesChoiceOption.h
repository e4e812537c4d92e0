#pragma once

// The option and result types shared by every choice menu, and the small view
// description that options and menu entries carry for their labels and icons.
//
// Menus build a fresh widget from a view each time they show it, and some of them read
// the view's text (a list row takes the text of a text label; the menu button turns a row
// of an icon and a text into its text), so a view is a description, not a widget:
//
//   SeriesChoiceOption option{QStringLiteral("pdf"), SeriesView::text(QStringLiteral("PDF"))};
//   option.icon = SeriesView::glyph(QStringLiteral("picture_as_pdf_outlined"));
//
// Values are QVariants (text, yes/no, whole and real numbers are used); two values are the
// same when the QVariants compare equal, and a value's text form is QVariant::toString().

#include <QList>
#include <QMetaType>
#include <QRgb>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace series {

class SeriesView {
public:
    enum class Kind {
        Empty,     // no view
        Text,      // a text view; it may hold no text
        Row,       // a horizontal row of views
        Column,    // a start-aligned column of views
        ListTile,  // a list tile: leading view, title and subtitle
        Widget,    // any other view, from a factory
    };
    using Factory = std::function<QWidget*()>;

    SeriesView();

    // A text view; nullopt: one that holds no text.
    static SeriesView text(std::optional<QString> text);
    static SeriesView row(QList<SeriesView> children);
    static SeriesView column(QList<SeriesView> children);
    static SeriesView listTile(SeriesView title, SeriesView subtitle = {}, SeriesView leading = {});
    // One of the kit's Material glyphs (SeriesGlyph) by name; size 0 leaves the size to
    // whoever shows it (SeriesGlyph::kDefaultSize unless a row sets its own).
    static SeriesView glyph(const QString& name, double size = 0);
    // Any widget. `accessibleText` is what the view reads as (it is not a text view).
    static SeriesView widget(Factory factory, QString accessibleText = {});

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isText() const { return kind_ == Kind::Text; }

    // A text view's text (empty when it holds none); empty for every other kind.
    QString text() const;
    // Whether a text view holds a text.
    bool holdsText() const { return kind_ == Kind::Text && text_.has_value(); }
    // The children of a row or a column.
    const QList<SeriesView>& children() const;
    // The parts of a list tile (empty views for other kinds).
    SeriesView title() const;
    SeriesView subtitle() const;
    SeriesView leading() const;
    // The glyph name of a glyph view, else empty.
    QString glyphName() const { return glyph_; }
    double glyphSize() const { return glyphSize_; }

    // Everything the view reads as, for assistive technology: texts of a row joined with
    // one space, a column's and a tile's with a line break.
    QString plainText() const;

    // A new widget showing the view, or nullptr for an empty view. Text views are labels
    // without a font or colour of their own: they take the font and palette of the widget
    // they are placed in, so a row gives a plain text view its look.
    QWidget* build(QWidget* parent = nullptr) const;

private:
    Kind kind_ = Kind::Empty;
    std::optional<QString> text_;
    QString glyph_;
    double glyphSize_ = 0;
    std::shared_ptr<const QList<SeriesView>> children_;  // row, column; title, subtitle, leading of a tile
    Factory factory_;
};

// The look a widget gives the text views placed in it: a font of `pixels` logical pixels
// (times the media's text scale) and `weight`, and the text colour.
void seriesSetTextLook(QWidget* holder, double pixels, int weight, QRgb color);

// One choice of a menu. A disabled option is shown dimmed and cannot be chosen; `key`
// names the option's row (objectName of the row's box) when set.
struct SeriesChoiceOption {
    QVariant value;
    SeriesView label;
    SeriesView icon;
    std::optional<QString> description;
    bool enabled = true;
    QString key;
};

// What a choice menu answers when a row was chosen; a dismissed menu answers nothing
// (std::nullopt), so that a chosen value that is itself empty stays distinct.
struct SeriesChoiceResult {
    QVariant value;
    bool operator==(const SeriesChoiceResult&) const = default;
};

// Whether two option values are the same value.
inline bool seriesSameValue(const QVariant& a, const QVariant& b) { return a.isValid() && b.isValid() && a == b; }

}  // namespace series

Q_DECLARE_METATYPE(series::SeriesChoiceResult)
