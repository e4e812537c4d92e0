/*
 * Describes the content of a label or icon as a small value tree and turns it into widgets on
 * demand. The static makers set a kind and just the fields that kind uses; build() and plainText()
 * then walk the same tree, one giving widgets and the other a flat text for assistive technology.
 * Text labels carry no font or colour of their own: seriesSetTextLook() sets these on the widget
 * that holds them.
 */
#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace series {

namespace {

// children() returns a reference, so the empty answer needs a list that outlives the call.
const QList<SeriesView>& noViews() {
    static const QList<SeriesView> none;
    return none;
}

// A label that takes its font and colour from the widget it is placed in.
QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Markup in a label is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* box(const QList<SeriesView>& children, bool horizontal, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(widget));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(horizontal ? 8 : 2);
    // Views that build nothing are skipped and leave no gap in the spacing.
    for (const SeriesView& child : children) {
        if (QWidget* built = child.build(widget))
            layout->addWidget(built, 0, horizontal ? Qt::AlignVCenter : Qt::AlignLeft);
    }
    // Packs the children of a row to the left.
    if (horizontal)
        layout->addStretch(1);
    return widget;
}

}  // namespace

void seriesSetTextLook(QWidget* holder, double pixels, int weight, QRgb color) {
    QFont font = holder->font();
    const double scale = SeriesMedia::of(holder).textScale;
    // Sizes are set in points, 0.75 per pixel: 14 pixels give 10.5, or 15.75 at a text scale of
    // 1.5. A scale that is not finite or not above zero counts as 1.
    font.setPointSizeF(pixels * (std::isfinite(scale) && scale > 0 ? scale : 1.0) * 0.75);
    font.setWeight(QFont::Weight(weight));
    holder->setFont(font);
    QPalette palette = holder->palette();
    // All three groups are set, so a disabled widget or an inactive window keeps the given colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, QColor::fromRgba(color));
        palette.setColor(group, QPalette::Text, QColor::fromRgba(color));
    }
    holder->setPalette(palette);
}

SeriesView::SeriesView() = default;

SeriesView SeriesView::text(std::optional<QString> text) {
    SeriesView view;
    view.kind_ = Kind::Text;
    view.text_ = std::move(text);
    return view;
}

SeriesView SeriesView::row(QList<SeriesView> children) {
    SeriesView view;
    view.kind_ = Kind::Row;
    // Copies of a view share this list, which works because it is const and cannot change under
    // another copy.
    view.children_ = std::make_shared<const QList<SeriesView>>(std::move(children));
    return view;
}

SeriesView SeriesView::column(QList<SeriesView> children) {
    SeriesView view;
    view.kind_ = Kind::Column;
    view.children_ = std::make_shared<const QList<SeriesView>>(std::move(children));
    return view;
}

SeriesView SeriesView::listTile(SeriesView title, SeriesView subtitle, SeriesView leading) {
    SeriesView view;
    view.kind_ = Kind::ListTile;
    // The order is fixed, as the accessors read title, subtitle and leading at 0, 1 and 2. Empty
    // views keep their place.
    view.children_ = std::make_shared<const QList<SeriesView>>(
        QList<SeriesView>{std::move(title), std::move(subtitle), std::move(leading)});
    return view;
}

// A glyph has no text, so it adds nothing to plainText().
SeriesView SeriesView::glyph(const QString& name, double size) {
    SeriesView view;
    view.kind_ = Kind::Widget;
    view.glyph_ = name;
    view.glyphSize_ = size;
    return view;
}

SeriesView SeriesView::widget(Factory factory, QString accessibleText) {
    SeriesView view;
    view.kind_ = Kind::Widget;
    view.factory_ = std::move(factory);
    // Kept for plainText(), since nothing is read from the built widget. text() still answers
    // empty for this kind.
    if (!accessibleText.isEmpty())
        view.text_ = std::move(accessibleText);
    return view;
}

QString SeriesView::text() const { return kind_ == Kind::Text ? text_.value_or(QString()) : QString(); }

// A list tile answers an empty list here; its parts are reached through title(), subtitle() and
// leading().
const QList<SeriesView>& SeriesView::children() const {
    return (kind_ == Kind::Row || kind_ == Kind::Column) && children_ ? *children_ : noViews();
}

SeriesView SeriesView::title() const { return kind_ == Kind::ListTile && children_ ? children_->at(0) : SeriesView(); }
SeriesView SeriesView::subtitle() const {
    return kind_ == Kind::ListTile && children_ ? children_->at(1) : SeriesView();
}
SeriesView SeriesView::leading() const {
    return kind_ == Kind::ListTile && children_ ? children_->at(2) : SeriesView();
}

// Empty parts are dropped before joining, so a row of "A", a glyph and "B" gives "A B" with a
// single space. The leading view of a list tile is left out.
QString SeriesView::plainText() const {
    auto joined = [](const QList<SeriesView>& views, const QString& separator) {
        QStringList parts;
        for (const SeriesView& view : views) {
            const QString part = view.plainText();
            if (!part.isEmpty())
                parts << part;
        }
        return parts.join(separator);
    };
    switch (kind_) {
    case Kind::Empty:
        return {};
    case Kind::Text:
    case Kind::Widget:
        return text_.value_or(QString());
    case Kind::Row:
        return joined(children(), QStringLiteral(" "));
    case Kind::Column:
        return joined(children(), QStringLiteral("\n"));
    case Kind::ListTile:
        return joined({title(), subtitle()}, QStringLiteral("\n"));
    }
    return {};
}

// Each call makes new widgets under the given parent. The result is nullptr for an empty view or a
// widget view that yields nothing, so callers have to test it.
QWidget* SeriesView::build(QWidget* parent) const {
    switch (kind_) {
    case Kind::Empty:
        return nullptr;
    case Kind::Text:
        return textLabel(text(), parent);
    case Kind::Row:
        return box(children(), true, parent);
    case Kind::Column:
        return box(children(), false, parent);
    case Kind::ListTile: {
        QList<SeriesView> texts{title()};
        if (!subtitle().isEmpty())
            texts << subtitle();
        // Without a leading view the tile is just a column; with one, the texts become a nested
        // column beside it.
        if (leading().isEmpty())
            return box(texts, false, parent);
        return box({leading(), column(texts)}, true, parent);
    }
    case Kind::Widget: {
        // The glyph name takes precedence over a factory, and a size of zero or less means the
        // default size.
        if (!glyph_.isEmpty()) {
            auto* glyph = new SeriesGlyph(glyph_, glyphSize_ > 0 ? glyphSize_ : SeriesGlyph::kDefaultSize);
            glyph->setParent(parent);
            return glyph;
        }
        // The factory runs on every build and should return a fresh widget, because setParent()
        // would pull one already in use out of its old place.
        QWidget* widget = factory_ ? factory_() : nullptr;
        if (widget && parent)
            widget->setParent(parent);
        return widget;
    }
    }
    return nullptr;
}

}  // namespace series
