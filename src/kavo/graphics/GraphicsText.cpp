// Coloured, justified and word-wrapped text, and nine-piece boxes: built only
// from the context's own entry points.
#include <algorithm>

#include "kavo/graphics/Font.h"
#include "kavo/graphics/Graphics.h"

namespace Kavo {

namespace {

constexpr wchar_t kCaret = L'^';
constexpr int kCodeLength = 8;  // ^RRGGBB and one closing character

unsigned int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return static_cast<unsigned int>(c - L'0');
    if (c >= L'A' && c <= L'F') return static_cast<unsigned int>(c - L'A' + 10);
    if (c >= L'a' && c <= L'f') return static_cast<unsigned int>(c - L'a' + 10);
    return 0;  // anything else counts as 0
}

}  // namespace

// Runs and colour codes are handled in one pass. For centre or right justification it first calls
// itself with left justification and draw false to measure the same range, then shifts x by (width
// - measured) / 2 or by width - measured. For example, with width 100 and measured 60, centring
// adds 20. The measuring pass never changes mColor.
int Graphics::DrawColoredString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                                int offset, int length, unsigned int oldColor) {
    Font* font = mFont;
    if (font == nullptr) return 0;
    // The sentinel is resolved once here, so the measuring pass and every code in this call read
    // the same colour for "^oldclr^".
    if (oldColor == 0xFFFFFFFFu) oldColor = mColor.Packed();

    if (draw && (justification == JUSTIFY_CENTER || justification == JUSTIFY_RIGHT)) {
        const int measured =
            DrawColoredString(text, x, y, width, JUSTIFY_LEFT, false, offset, length, oldColor);
        x += justification == JUSTIFY_CENTER ? (width - measured) / 2 : width - measured;
    }

    // The end is computed in long long so that a large length cannot overflow. A negative length,
    // or a range running past the text, ends at the text's end: offset 3, length -1 and 10
    // characters gives end 10.
    const long long textLength = static_cast<long long>(text.size());
    if (offset < 0) offset = 0;
    long long end = static_cast<long long>(offset) + length;
    if (length < 0 || end > textLength) end = textLength;

    std::wstring segment;
    int advance = 0;
    long long i = offset;
    // Plain characters pile up in segment, so each run between codes is drawn by one DrawString in
    // the colour that was current before its code.
    while (i < end) {
        const wchar_t ch = text[static_cast<size_t>(i)];
        // With coloured strings off, a caret is an ordinary character.
        if (ch != kCaret || !mWriteColoredString) {
            segment += ch;
            ++i;
            continue;
        }
        // "^^" yields one literal caret and consumes both characters.
        if (i + 1 < end && text[static_cast<size_t>(i + 1)] == kCaret) {
            segment += kCaret;
            i += 2;
            continue;
        }
        // The whole code must fit before end. With end 10 and a caret at 5, 5 > 2 stops the loop:
        // the pending segment is still drawn, but everything from the caret on is dropped.
        if (i > end - kCodeLength) break;  // a code cut short drops the rest

        unsigned int value = 0;
        // Any code starting with 'o' gives the old colour only if "oldclr" follows; otherwise its
        // value is 0.
        if (text[static_cast<size_t>(i + 1)] == L'o') {
            value = text.compare(static_cast<size_t>(i + 1), 6, L"oldclr") == 0 ? oldColor : 0;
        } else {
            // The six digits build the value high nibble first: "^FF8000^" gives 0xFF8000, red
            // 0xFF, green 0x80, blue 0x00.
            for (int k = 1; k <= 6; ++k) value = (value << 4) | HexDigit(text[static_cast<size_t>(i + k)]);
        }
        // The segment is drawn before the colour changes, and alpha is kept. mColor is not put
        // back on return.
        if (draw) {
            DrawString(segment, x + advance, y);
            mColor = Color(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF), mColor.alpha);
        }
        // Widths are added even when not drawing, so the measuring and drawing passes agree on the
        // advance.
        advance += font->TextWidth(segment);
        segment.clear();
        // This skips the caret, six digits and the closing character, whatever that character is.
        i += kCodeLength;
    }
    if (draw) DrawString(segment, x + advance, y);
    advance += font->TextWidth(segment);
    return advance;
}

// The run is cut to end before limit: offset 40, length 20 and limit 50 gives length 10. A run
// starting at or past the limit returns -1.
int Graphics::DrawColoredStringRange(const std::wstring& text, int x, int y, int width, int justification,
                                     bool draw, int offset, int length, unsigned int oldColor, int limit) {
    if (static_cast<long long>(offset) + length > limit) {
        length = limit - offset;
        if (length < 1) return -1;
    }
    return DrawColoredString(text, x, y, width, justification, draw, offset, length, oldColor);
}

// Greedy wrapping adds kerned glyph widths and remembers the last space or newline. When a line
// overflows area.width, it draws from lineStart to that break, or breaks mid-word when there is
// none. v is the baseline below area.y and grows by lineSpacing for each line.
int Graphics::DrawWrappedText(const Rect& area, const std::wstring& text, int lineSpacing, int justification,
                              int* maxWidth, int limit, int* runningWidth) {
    Font* font = mFont;
    if (font == nullptr) {
        if (maxWidth != nullptr) *maxWidth = 0;
        return 0;
    }
    // mColor is restored only at the end, so a colour set by a code in one drawn line carries into
    // the next.
    const Color savedColor = mColor;
    unsigned int lineColor = mColor.Packed();
    if (mColor.alpha == 255) lineColor &= 0x00FFFFFFu;

    const int textLength = static_cast<int>(text.size());
    if (limit < 0) limit = textLength;
    if (lineSpacing == -1) lineSpacing = font->LineSpacing();
    int v = font->Ascent() - font->AscentPadding();

    int i = 0;
    int lineStart = 0;
    int lineWidth = 0;
    int indent = 0;
    int breakAt = -1;
    wchar_t prev = 0;
    wchar_t lastRead = 0;
    int widest = 0;
    // A running width continues a line already begun: the first line is indented and its budget
    // shrunk by that width. On return it holds the width of the last line.
    if (runningWidth != nullptr) {
        indent = *runningWidth;
        lineWidth = *runningWidth;
    }

    while (i < textLength) {
        wchar_t ch = text[static_cast<size_t>(i)];
        lastRead = ch;
        // A colour code adds no width. For "^^", i moves to the second caret, which is then
        // measured as the caret.
        if (ch == kCaret && mWriteColoredString && i + 1 < textLength) {
            if (text[static_cast<size_t>(i + 1)] != kCaret) {
                i += kCodeLength;  // a colour code takes no width
                continue;
            }
            ++i;  // "^^" is measured as one caret
        }
        // A newline pushes lineWidth past the width, which forces a break at the newline's
        // position.
        if (ch == L' ') {
            breakAt = i;
        } else if (ch == L'\n') {
            lineWidth = area.width + 1;  // forces the break below
            breakAt = i;
            ++i;
        }
        lineWidth += font->GlyphWidthKerned(ch, prev);
        prev = ch;

        if (lineWidth <= area.width) {
            ++i;
            continue;
        }

        // With no break point the line ends before the overflowing character. If even the first
        // character overflows, it is taken anyway; otherwise the loop would never advance. A -1
        // means the limit was reached, and drawing stops.
        if (breakAt < 0) {
            if (i < lineStart + 1) ++i;  // a line holds at least one character
            const int r = DrawColoredStringRange(text, area.x + indent, area.y + v, area.width, justification, true,
                                                 lineStart, i - lineStart, lineColor, limit);
            if (r < 0) break;
            widest = std::max(widest, r);
            if (runningWidth != nullptr) *runningWidth = r;
        } else {
            // Lines whose translated baseline lies outside the clip's top to its bottom plus one
            // line are only measured. They cost no draws but still count toward the widest line.
            const int lineY = static_cast<int>(static_cast<float>(area.y + v) + mTransY);
            int r = -1;
            if (mClipRect.y <= lineY && lineY < mClipRect.y + mClipRect.height + lineSpacing)
                r = DrawColoredStringRange(text, area.x + indent, area.y + v, area.width, justification, true,
                                           lineStart, breakAt - lineStart, lineColor, limit);
            else
                r = DrawColoredStringRange(text, area.x + indent, area.y + v, area.width, justification, false,
                                           lineStart, breakAt - lineStart, lineColor, limit);
            widest = std::max(widest, r);
            // After a space break, further spaces are skipped so the next line does not begin with
            // them. After a newline, only the newline itself is consumed.
            const bool spaceBreak = text[static_cast<size_t>(breakAt)] == L' ';
            i = breakAt + 1;
            if (spaceBreak)
                while (i < textLength && text[static_cast<size_t>(i)] == L' ') ++i;
        }
        // The indent applies to the first line only.
        lineStart = i;
        breakAt = -1;
        lineWidth = 0;
        prev = 0;
        indent = 0;
        v += lineSpacing;
    }

    if (lineStart < textLength) {
        const int r = DrawColoredStringRange(text, area.x + indent, area.y + v, area.width, justification, true,
                                             lineStart, textLength - lineStart, lineColor, limit);
        if (r >= 0) {
            widest = std::max(widest, r);
            if (runningWidth != nullptr) *runningWidth = r;
            v += lineSpacing;
        }
    } else if (lastRead == L'\n') {
        v += lineSpacing;
        if (runningWidth != nullptr) *runningWidth = 0;
    }

    mColor = savedColor;
    if (maxWidth != nullptr) *maxWidth = widest;
    // v has passed the last baseline by one line. Take ascent minus padding 12, spacing 16,
    // descent 4 and two lines: v is 44, and the result is 4 + 44 - 16 = 32.
    return font->Descent() + v - lineSpacing;
}

// A fresh context made without an image takes the draws and colour changes, leaving this context's
// colour and destination untouched.
int Graphics::MeasureWrappedText(int width, const std::wstring& text, int lineSpacing, int* maxWidth) {
    Graphics scratch;
    scratch.SetFont(mFont);
    return scratch.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, JUSTIFY_LEFT, maxWidth, -1, nullptr);
}

void Graphics::DrawNinePatch(const Rect& dest, Image* image) {
    if (image == nullptr) return;
    DrawNinePatch(Rect(0, 0, image->mWidth, image->mHeight), dest, image);
}

// The source is split into thirds, with the middle strip taking the remainder: width 10 gives
// corners 3 and middle 4. A source at least 1 wide or high leaves mw and mh at least 1, so the
// divisions below are safe.
void Graphics::DrawNinePatch(const Rect& src, const Rect& dest, Image* image) {
    if (image == nullptr || src.width < 1 || src.height < 1) return;
    const int cw = src.width / 3;
    const int ch = src.height / 3;
    const int mw = src.width - 2 * cw;
    const int mh = src.height - 2 * ch;
    const int right = dest.x + dest.width - cw;
    const int bottom = dest.y + dest.height - ch;

    DrawImage(image, dest.x, dest.y, Rect(src.x, src.y, cw, ch));
    DrawImage(image, right, dest.y, Rect(src.x + cw + mw, src.y, cw, ch));
    DrawImage(image, dest.x, bottom, Rect(src.x, src.y + ch + mh, cw, ch));
    DrawImage(image, right, bottom, Rect(src.x + cw + mw, src.y + ch + mh, cw, ch));

    // Ceiling divisions: the last tile may overhang and is cut by the sub-clip.
    const int cols = (dest.width - 2 * cw + mw - 1) / mw;
    // For example, a middle span of 45 with mw 4 gives 12 tiles, and the last one overhangs.
    const int rows = (dest.height - 2 * ch + mh - 1) / mh;

    // Each piece uses a copy so that narrowing its clip leaves this context's clip unchanged.
    Graphics edges(*this);
    edges.ClipRect(dest.x + cw, dest.y, dest.width - 2 * cw, dest.height);
    for (int j = 0; j < cols; ++j) {
        edges.DrawImage(image, dest.x + cw + j * mw, dest.y, Rect(src.x + cw, src.y, mw, ch));
        edges.DrawImage(image, dest.x + cw + j * mw, bottom, Rect(src.x + cw, src.y + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipRect(dest.x, dest.y + ch, dest.width, dest.height - 2 * ch);
    // The left and right columns tile downward between the corners.
    for (int i = 0; i < rows; ++i) {
        sides.DrawImage(image, dest.x, dest.y + ch + i * mh, Rect(src.x, src.y + ch, cw, mh));
        sides.DrawImage(image, right, dest.y + ch + i * mh, Rect(src.x + cw + mw, src.y + ch, cw, mh));
    }

    // The middle is tiled as a grid of cols by rows under its own clip.
    Graphics centre(*this);
    centre.ClipRect(dest.x + cw, dest.y + ch, dest.width - 2 * cw, dest.height - 2 * ch);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i)
            centre.DrawImage(image, dest.x + cw + j * mw, dest.y + ch + i * mh, Rect(src.x + cw, src.y + ch, mw, mh));
}

}  // namespace Kavo
