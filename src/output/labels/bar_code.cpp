/*
 * Has zint encode text as Code 128 and converts the drawing it returns into bars measured in
 * modules. An empty text or a failure at some step gives a result without bars.
 */
#include "output/labels/bar_code.h"

#include <zint.h>

#include <memory>

namespace qm {

bool Code128ReadsBack(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

BarCodeBars Code128Bars(const QString& text)
{
    BarCodeBars result;
    if (text.isEmpty())
        return result;
    // The deleter frees the symbol, and the vector it holds, on every return below.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return result;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray data = text.toUtf8();
    // Codes below ZINT_ERROR are warnings, and the symbol can still be used.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()))
            >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return result;
    // The vector's units per module follow zint's scale; the symbol's width
    // in modules is fixed by the encoding.
    const double unit = symbol->vector->width / symbol->width;
    if (unit <= 0)
        return result;
    // With a vector 220 wide for 110 modules the unit is 2, so a bar at x 22 starts at module 11.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        result.bars.push_back({r->x / unit, r->width / unit});
    result.modules = symbol->width;
    return result;
}

} // namespace qm
