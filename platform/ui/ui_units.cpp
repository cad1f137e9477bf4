// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units and the fonts they are measured in, and the small helpers
// the layer's files share (ui_internal.h).
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

// Measures the application's font at a template's point size and scales dialog rectangles to
// pixels with the result. DialogBaseUnits chains TemplateFont and UnitsOf; DialogToPixels puts
// each edge through MulDiv. CopyOut and Offscreen stand apart from this.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long half = (denominator > 0 ? denominator : -denominator) / 2;
    // With matching signs, half the denominator rounds the quotient: 7 * 6 / 4 gives (42 + 2) / 4
    // = 11.
    long long q = (p >= 0) == (denominator > 0) ? (p + (p >= 0 ? half : -half)) / denominator
                                                : (p - (p >= 0 ? half : -half)) / denominator;
    return static_cast<int>(q);
}

namespace detail {

QFont TemplateFont(int pointSize) {
    QFont font = QApplication::font();
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

BaseUnits UnitsOf(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the average width of a letter pair, rounding up: a width of 350 gives 13, then 14 / 2
    // = 7.
    return BaseUnits{(width / 26 + 1) / 2, fm.height()};
}

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

LRESULT CopyOut(const std::string& text, LPARAM buffer, std::size_t size) {
    // Size 0 must leave here, as size - 1 would wrap round and let the whole text through.
    if (buffer == 0 || size == 0) return 0;
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

}  // namespace detail

BaseUnits DialogBaseUnits(int pointSize) { return UnitsOf(TemplateFont(pointSize)); }

// Edges are rounded separately: with base.x 7, left 1 and right 3 become 2 and 5, 3 pixels apart,
// though a width of 2 alone scales to 4.
Rect DialogToPixels(const Rect& d, BaseUnits base) {
    return Rect{MulDiv(d.left, base.x, 4), MulDiv(d.top, base.y, 8), MulDiv(d.right, base.x, 4),
                MulDiv(d.bottom, base.y, 8)};
}

}  // namespace ui
