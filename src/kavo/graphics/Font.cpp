/*
 * Glyph and kerned widths both route through the virtual TextWidth, so a subclass overriding only
 * TextWidth changes all three.
 */
#include "kavo/graphics/Font.h"

namespace Kavo {

int Font::TextWidth(const std::wstring&) { return 0; }

int Font::GlyphWidth(wchar_t c) { return TextWidth(std::wstring(1, c)); }

int Font::GlyphWidthKerned(wchar_t c, wchar_t) { return GlyphWidth(c); }

void Font::DrawText(Graphics*, int, int, const std::wstring&, const Color&, const Rect&) {}

}  // namespace Kavo
