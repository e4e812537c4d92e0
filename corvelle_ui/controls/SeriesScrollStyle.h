#pragma once

// The application's widget style: Fusion with transient scroll bars. A scroll bar lies
// over the edge of its view instead of taking a column of its own, shows as a thin
// rounded handle while the view scrolls or the pointer is over it, and fades out when
// neither happens; there are no arrow buttons. Everything else is Fusion's.

#include <QProxyStyle>

namespace series {

class SeriesScrollStyle : public QProxyStyle {
public:
    SeriesScrollStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Makes it the application's style (once; a later call keeps the installed one).
    static void install();
};

}  // namespace series
