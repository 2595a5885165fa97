#pragma once
// A font whose every character advances by a fixed number of pixels (a few
// characters can be given their own advance). DrawText writes one line per
// call into a log, with the colour the context holds at that moment:
//   Text(x,y "ab" #AARRGGBB)
// It draws no glyph images.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kavo/graphics/Font.h"
#include "kavo/graphics/Graphics.h"

namespace kavo_test {

class FakeFont : public Kavo::Font {
public:
    int advance;
    std::map<wchar_t, int> advances;  // per-character exceptions
    std::vector<std::string>* log;    // not owned; may be null

    explicit FakeFont(int advancePerChar = 10, std::vector<std::string>* sink = nullptr)
        : advance(advancePerChar), log(sink) {
        mAscent = 8;
        mAscentPadding = 1;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }

    static std::string Narrow(const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
        return out;
    }

    int GlyphAdvance(wchar_t c) const {
        auto it = advances.find(c);
        return it != advances.end() ? it->second : advance;
    }

    int TextWidth(const std::wstring& text) override {
        int w = 0;
        for (wchar_t c : text) w += GlyphAdvance(c);
        return w;
    }

    void DrawText(Kavo::Graphics* g, int x, int y, const std::wstring& text, const Kavo::Color& color,
                  const Kavo::Rect&) override {
        if (log == nullptr) return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(color.Packed()));
        log->push_back("Text(" + std::to_string(x) + "," + std::to_string(y) + " \"" + Narrow(text) + "\" " + buf +
                       ")");
        (void)g;
    }

    Kavo::Font* Clone() override { return new FakeFont(*this); }
};

}  // namespace kavo_test
