/*
 * Lays out and paints the rounded search box around a line edit that the caller supplies. The
 * constructor takes the edit over as a child and restyles it, resizeEvent places glyph, edit and
 * clear button, and paintEvent fills the box behind them. Text changes are not watched here, so
 * whoever owns the text calls refresh() to keep the clear button in step.
 */
#include "library/LibrarySearchFrame.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryPillButton.h"

#include <QLineEdit>
#include <QPainter>

namespace notes {

namespace {

bool isDark(const QWidget* widget) { return series::SeriesTheme::isDark(widget); }

}  // namespace

LibrarySearchFrame::LibrarySearchFrame(QLineEdit* field, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), field_(field) {
    setObjectName(QStringLiteral("library-search-frame"));
    glyph_ = new LibraryGlyph(QStringLiteral("search"), std::nullopt, 20, this);
    // The field may be null, or be destroyed later, when the QPointer reads null; every use checks
    // it first.
    if (field_) {
        field_->setParent(this);
        field_->setFrame(false);
        QPalette palette = field_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, libraryForeground(this));
        QColor hint = libraryForeground(this);
        hint.setAlphaF(0.5);
        palette.setColor(QPalette::PlaceholderText, hint);
        field_->setPalette(palette);
        field_->setFont(libraryFont(font(), 15));
        // setParent() hides a widget, so the edit has to be shown again.
        field_->show();
    }
    LibraryPillButton::Options options;
    options.tooltip = QStringLiteral("検索をクリア");
    options.key = QStringLiteral("library-search-clear");
    options.onPressed = std::move(onClear);
    options.boxed = false;
    options.height = 32;
    clear_ = new LibraryPillButton(new LibraryGlyph(QStringLiteral("close"), std::nullopt, 18), options, this);
    setFixedHeight(44);
    refresh();
}

void LibrarySearchFrame::refresh() { clear_->setVisible(field_ && !field_->text().isEmpty()); }

QSize LibrarySearchFrame::sizeHint() const { return QSize(320, 44); }

void LibrarySearchFrame::resizeEvent(QResizeEvent*) {
    glyph_->move(14, (height() - glyph_->height()) / 2);
    clear_->setGeometry(width() - 40, (height() - 32) / 2, 32, 32);
    // 44 pixels stay free on each side: a frame 320 wide gives an edit 232 wide, and below 88 the
    // width stops at zero.
    if (field_)
        field_->setGeometry(44, 4, std::max(0, width() - 44 - 44), height() - 8);
}

void LibrarySearchFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = libraryForeground(this);
    fill.setAlphaF(isDark(this) ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

}  // namespace notes
