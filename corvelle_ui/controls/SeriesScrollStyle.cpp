/*
 * Provides a Fusion-based proxy style that reports scroll bars as transient, and installs it for
 * the whole application.
 */
#include "corvelle_ui/controls/SeriesScrollStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace series {

SeriesScrollStyle::SeriesScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int SeriesScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const {
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void SeriesScrollStyle::install() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // A second setStyle would replace the installed object and restyle the widgets for nothing.
    if (dynamic_cast<SeriesScrollStyle*>(QApplication::style()))
        return;
    // QApplication takes ownership of the style.
    QApplication::setStyle(new SeriesScrollStyle);
}

}  // namespace series
