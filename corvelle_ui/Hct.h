#pragma once

#include <QRgb>

namespace series {

// A colour in hue, chroma and tone: hue and chroma of the CAM16 appearance model under
// standard sRGB viewing conditions, tone the L* of CIELAB (0 black, 100 white). Equal
// tones have equal contrast whatever their hue, which is what the seeded colour schemes
// rely on.
class Hct {
public:
    static Hct fromArgb(QRgb argb);
    // The sRGB colour nearest to the request: the hue and tone are kept and the chroma
    // is lowered to what sRGB can show at that hue and tone.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    QRgb toArgb() const { return argb_; }

private:
    explicit Hct(QRgb argb);

    double hue_ = 0;
    double chroma_ = 0;
    double tone_ = 0;
    QRgb argb_ = 0xFF000000;
};

// The colours of one hue and chroma at every tone.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    QRgb tone(double tone) const { return Hct::from(hue_, chroma_, tone).toArgb(); }
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_;
    double chroma_;
};

namespace color {
// L* of a colour and the grey of a given L*.
double lstarFromArgb(QRgb argb);
QRgb argbFromLstar(double lstar);
// Relative luminance Y (0..100) of an L* and back.
double yFromLstar(double lstar);
double lstarFromY(double y);
}  // namespace color

}  // namespace series
