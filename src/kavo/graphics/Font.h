#pragma once
#include <string>

#include "kavo/graphics/Color.h"
#include "kavo/graphics/Rect.h"

namespace Kavo {

class Graphics;

// The abstract font: four metrics, and measuring and drawing of wide text.
// The base measures every text as 0 and draws nothing; the bitmap and system
// fonts derive from it.
class Font {
public:
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;

    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    virtual int Ascent() { return mAscent; }
    virtual int AscentPadding() { return mAscentPadding; }
    virtual int Descent() { return mHeight - mAscent; }
    virtual int Height() { return mHeight; }
    virtual int LineSpacingOffset() { return mLineSpacingOffset; }
    virtual int LineSpacing() { return mHeight + mLineSpacingOffset; }
    virtual int TextWidth(const std::wstring& text);
    virtual int GlyphWidth(wchar_t c);
    // The advance of c after prev (0 for none); the base ignores prev.
    virtual int GlyphWidthKerned(wchar_t c, wchar_t prev);
    // Draws with the baseline at y; the context's image draws add its translation.
    virtual void DrawText(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                          const Rect& clip);
    virtual Font* Clone() = 0;
};

}  // namespace Kavo
