#pragma once
// The base of every visible control: the input state the manager keeps
// (visible, disabled, focus, pressed, under the pointer), a colour table,
// insets that shrink the area taking presses, Tab neighbours, empty input
// handlers for subclasses, and a few text and number drawing aids.
#include <cstdint>
#include <string>
#include <vector>

#include "kavo/graphics/Color.h"
#include "kavo/widgets/WidgetContainer.h"

namespace Kavo {

class Font;
class Image;
class KavoAppBase;

struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Insets() = default;
    constexpr Insets(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
};

// Makes the font a widget uses when it was given none (the system font of the
// face "Arial Unicode MS"). The font layer installs its own maker; until then
// the fallback measures every text as 0 and draws nothing, which is what that
// system font does with wide text anyway.
using WidgetFontMaker = Font* (*)(KavoAppBase* app, const char* face, int points, int charset);
void SetWidgetFontMaker(WidgetFontMaker maker);
Font* MakeWidgetFont(KavoAppBase* app, const char* face, int points, int charset);

// Button index and click count of a click code (1, 2, -1, -2, 3).
int ClickCodeButton(int code);
int ClickCodeCount(int code);

class Widget : public WidgetContainer {
public:
    bool mVisible = true;
    bool mHitTestable = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparentAreas = false;
    std::vector<Color> mColors;
    Insets mInsets;
    bool mWantsHandCursor = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;

    Widget();
    // A widget still attached when destroyed leaves its parent first, so the
    // manager is never left pointing at it.
    ~Widget() override;

    void Update() override;

    virtual void OnZOrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColorTable(const int (*rows)[4], int count);
    virtual void SetColorTable(const int (*rows)[3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& fallback);
    virtual const Color& GetColor(int index);
    virtual void SetInactive(bool inactive);
    virtual void SetHandCursor(bool hand);
    virtual void Resize(const Rect& r);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool AcceptsFocus();
    virtual void DrawOverlayLayer(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void OnGotFocus();
    virtual void OnLostFocus();
    virtual void OnKeyChar(std::uint16_t ch);
    virtual void OnKeyDown(int key);
    virtual void OnKeyUp(int key);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseDown(int x, int y, int button, int clickCount);
    virtual void OnMouseDownCode(int x, int y, int code);
    virtual void OnMouseUp(int x, int y, int button, int clickCount);
    virtual void OnMouseUpCode(int x, int y, int code);
    virtual void OnMouseUp(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseWheel(int delta);
    virtual bool IsHitAt(int x, int y);
    virtual Rect DrawCenteredLineShadowed(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                          const Color& shadowColor, int offsetX, int offsetY);
    virtual Rect DrawCenteredLine(Graphics* g, int y, const std::wstring& text);
    virtual int DrawTextSpan(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                             bool draw, int offset, int length);
    virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                                int justification);
    virtual int MeasureWrappedText(Graphics* g, int width, const std::wstring& text, int lineSpacing);
    virtual int CountDecimalDigits(std::int64_t value);
    virtual void DrawNumberFromDigitStrip(Graphics* g, std::int64_t value, int x, int y, Image* strip,
                                          int spacing);
    virtual bool Contains(int x, int y);
    virtual Rect GetInnerRect();

    // Clears every reference the manager holds to this widget and its
    // subtree; the parent calls it before the widget leaves its list.
    void DetachFromManager();
};

}  // namespace Kavo
