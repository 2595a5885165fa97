/*
 * Implements the base widget: the hook that makes fallback fonts, decoding of click codes,
 * colour-table storage, and visibility, size and enable changes that invalidate the right areas
 * and refresh the manager's pointer tracking. It also holds the text and digit-strip drawing
 * helpers and detaching from a manager. Most state changes end in Invalidate or InvalidateFull
 * from WidgetContainer, so the inherited dirty propagation decides what repaints.
 * DetachFromManager works depth first and clears the manager's references it knows of before the
 * widget forgets its manager.
 */
#include "kavo/widgets/Widget.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "kavo/graphics/Font.h"
#include "kavo/graphics/Graphics.h"
#include "kavo/graphics/Image.h"
#include "kavo/widgets/WidgetManager.h"

namespace Kavo {
namespace {

// Stands in for the system font until the font layer installs its maker.
class SilentFont : public Font {
public:
    int TextWidth(const std::wstring&) override { return 0; }
    void DrawText(Graphics*, int, int, const std::wstring&, const Color&, const Rect&) override {}
    Font* Clone() override { return new SilentFont(*this); }
};

Font* MakeSilentFont(KavoAppBase*, const char*, int, int) { return new SilentFont(); }

WidgetFontMaker gFontMaker = &MakeSilentFont;

// Opaque black; it fills gaps when SetColor grows the table, and GetColor(int) returns it by
// reference for indexes outside the table, so it must live for the whole program.
const Color kDefaultColor(0, 0, 0, 255);

// Switches the context's colour codes on for one call.
class ColorCodesOn {
public:
    // Saves the context's flag before forcing it on; the destructor puts the saved value back,
    // also when the wrapped call throws.
    explicit ColorCodesOn(Graphics* g) : mG(g), mOld(g->mWriteColoredString) { g->mWriteColoredString = true; }
    ~ColorCodesOn() { mG->mWriteColoredString = mOld; }
    ColorCodesOn(const ColorCodesOn&) = delete;
    ColorCodesOn& operator=(const ColorCodesOn&) = delete;

private:
    Graphics* mG;
    bool mOld;
};

}  // namespace

// Null brings back the fallback, so gFontMaker is never null and MakeWidgetFont calls through it
// without a check.
void SetWidgetFontMaker(WidgetFontMaker maker) { gFontMaker = maker != nullptr ? maker : &MakeSilentFont; }

Font* MakeWidgetFont(KavoAppBase* app, const char* face, int points, int charset) {
    return gFontMaker(app, face, points, charset);
}

// Codes 1 and 2 give button 0, -1 and -2 give button 1, and 3 gives button 2; the count is the
// code's magnitude except for 3, which counts one click, so -2 decodes as button 1 clicked twice.
int ClickCodeButton(int code) {
    if (code == 3) return 2;
    return code < 0 ? 1 : 0;
}

int ClickCodeCount(int code) {
    if (code == 3) return 1;
    return code < 0 ? -code : code;
}

Widget::Widget() = default;

Widget::~Widget() {
    if (mParent != nullptr) mParent->DetachChild(this);
}

void Widget::Update() { ++mUpdateCount; }

void Widget::OnZOrderChanged() {}

void Widget::SetVisible(bool visible) {
    if (mVisible == visible) return;
    mVisible = visible;
    // Showing only repaints the widget's own area; hiding goes through InvalidateFull so the
    // parent also repaints what lay beneath. Either way the manager then rechecks which widget is
    // under the pointer.
    if (visible)
        Invalidate();
    else
        InvalidateFull();
    if (mManager != nullptr) mManager->RefreshMouseOver();
}

void Widget::SetColorTable(const int (*rows)[4], int count) {
    // Replaces the table: rows become entries 0 to count-1, each passing through SetColor, which
    // grows the vector and invalidates; three-column rows are taken as opaque.
    mColors.clear();
    for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
    Invalidate();
}

void Widget::SetColorTable(const int (*rows)[3], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], 255));
    Invalidate();
}

void Widget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    // Growing fills the gap with opaque black: on an empty table SetColor(3, c) leaves entries 0
    // to 2 black and entry 3 as c. Negative indexes are ignored.
    if (static_cast<std::size_t>(index) >= mColors.size()) mColors.resize(index + 1, kDefaultColor);
    mColors[index] = color;
    Invalidate();
}

Color Widget::GetColor(int index, const Color& fallback) {
    if (index < 0 || static_cast<std::size_t>(index) >= mColors.size()) return fallback;
    return mColors[index];
}

// Returns a reference into mColors, which a later SetColor that grows the vector can invalidate;
// out-of-range indexes get the shared default instead.
const Color& Widget::GetColor(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= mColors.size()) return kDefaultColor;
    return mColors[index];
}

void Widget::SetInactive(bool inactive) {
    if (mDisabled == inactive) return;
    mDisabled = inactive;
    // Disabling makes the manager drop what it holds on this widget. Re-enabling while the
    // manager's last pointer position lies inside asks the manager to track that position again,
    // so hover can return without the pointer moving.
    if (inactive && mManager != nullptr) mManager->DropWidgetReferences(this);
    Invalidate();
    if (!inactive && mManager != nullptr && Contains(mManager->mLastMouseX, mManager->mLastMouseY))
        mManager->TrackMousePosition(mManager->mLastMouseX, mManager->mLastMouseY);
}

void Widget::SetHandCursor(bool hand) {
    if (mManager != nullptr) mManager->RequestCursorKind(hand ? 1 : 0);
}

void Widget::Resize(const Rect& r) { Resize(r.x, r.y, r.width, r.height); }

void Widget::Resize(int x, int y, int width, int height) {
    // Unchanged geometry does nothing. The full invalidation runs before the fields change so the
    // old area repaints, the plain one after so the new area does, and then the manager rechecks
    // what is under the pointer.
    if (mX == x && mY == y && mWidth == width && mHeight == height) return;
    InvalidateFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    Invalidate();
    if (mManager != nullptr) mManager->RefreshMouseOver();
}

void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::AcceptsFocus() { return mWantsFocus; }

void Widget::DrawOverlayLayer(Graphics* g, int) { DrawOverlay(g); }
void Widget::DrawOverlay(Graphics*) {}

void Widget::OnGotFocus() { mHasFocus = true; }
void Widget::OnLostFocus() { mHasFocus = false; }
void Widget::OnKeyChar(std::uint16_t) {}

void Widget::OnKeyDown(int key) {
    if (key != 9 || mManager == nullptr) return;
    // On key 9 focus moves to mTabPrev when the manager records key 16 as held, otherwise to
    // mTabNext; a missing neighbour or manager leaves focus as it is.
    Widget* target = mManager->mKeyDown[16] ? mTabPrev : mTabNext;
    if (target != nullptr) mManager->SetFocus(target);
}

void Widget::OnKeyUp(int) {}
void Widget::OnMouseEnter() {}
void Widget::OnMouseLeave() {}
void Widget::OnMouseMove(int, int) {}
void Widget::OnMouseDown(int, int, int, int) {}

void Widget::OnMouseDownCode(int x, int y, int code) {
    OnMouseDown(x, y, ClickCodeButton(code), ClickCodeCount(code));
}

void Widget::OnMouseUp(int, int, int, int) {}

void Widget::OnMouseUpCode(int x, int y, int code) {
    // Both forms of OnMouseUp are called, the two-argument one first, so a subclass may override
    // either; the code is decoded as in OnMouseDownCode.
    OnMouseUp(x, y);
    OnMouseUp(x, y, ClickCodeButton(code), ClickCodeCount(code));
}

void Widget::OnMouseUp(int, int) {}
void Widget::OnMouseDrag(int, int) {}
void Widget::OnMouseWheel(int) {}
bool Widget::IsHitAt(int, int) { return true; }

Rect Widget::DrawCenteredLineShadowed(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                      const Color& shadowColor, int offsetX, int offsetY) {
    Font* font = g->GetFont();
    const int w = font != nullptr ? font->TextWidth(text) : 0;
    const int ascent = font != nullptr ? font->Ascent() : 0;
    const int height = font != nullptr ? font->Height() : 0;
    // Centres within the widget's own width, with y as the baseline. With text 100 wide in a
    // widget 300 wide, x is 100; offsets (2, -1) give a returned box at x 100 and y minus ascent
    // minus 1, 102 wide and one row taller than the font.
    const int x = (mWidth - w) / 2;
    // The shadow is drawn first so the text lands on top of it.
    g->SetColor(shadowColor);
    g->DrawString(text, x + offsetX, y + offsetY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    return Rect(x + std::min(offsetX, 0), y - ascent + std::min(offsetY, 0), w + std::abs(offsetX),
                height + std::abs(offsetY));
}

Rect Widget::DrawCenteredLine(Graphics* g, int y, const std::wstring& text) {
    Font* font = g->GetFont();
    const int w = font != nullptr ? font->TextWidth(text) : 0;
    const int x = (mWidth - w) / 2;
    g->DrawString(text, x, y);
    // The box starts ascent pixels above the baseline; with no font it is empty at the centre.
    return Rect(x, y - (font != nullptr ? font->Ascent() : 0), w, font != nullptr ? font->Height() : 0);
}

int Widget::DrawTextSpan(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                         bool draw, int offset, int length) {
    // The guard turns colour codes on only for this call, and the context's current colour is
    // passed packed as the starting colour.
    ColorCodesOn codes(g);
    return g->DrawColoredString(text, x, y, width, justification, draw, offset, length, g->GetColor().Packed());
}

int Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                            int justification) {
    ColorCodesOn codes(g);
    return g->DrawWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::MeasureWrappedText(Graphics* g, int width, const std::wstring& text, int lineSpacing) {
    return g->MeasureWrappedText(width, text, lineSpacing, nullptr);
}

int Widget::CountDecimalDigits(std::int64_t value) {
    // Dividing instead of raising a limit: no power of ten overflows, up to
    // the 19 digits of the largest value. Negative values count as one digit.
    int count = 1;
    // 1000 gives 4: the loop divides 1000, 100 and 10 before stopping at 1.
    for (; value >= 10; value /= 10) ++count;
    return count;
}

void Widget::DrawNumberFromDigitStrip(Graphics* g, std::int64_t value, int x, int y, Image* strip, int spacing) {
    if (g == nullptr || strip == nullptr) return;
    if (value < 0) value = 0;  // the strip has no minus sign
    const int n = CountDecimalDigits(value);
    // 10^19 still fits unsigned 64 bits.
    std::uint64_t divisor = 1;
    for (int i = 0; i < n; ++i) divisor *= 10;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    // The strip is read as ten equal cells with digit 0 leftmost; width left over past ten whole
    // cells is never shown.
    const int cell = strip->Width() / 10;
    for (int i = 0; i < n; ++i) {
        divisor /= 10;
        // Digits come out most significant first: for 407, n is 3 and the divisor drops from 1000
        // to 100, 10 and 1, giving 4, 0 and 7.
        const int digit = static_cast<int>((magnitude / divisor) % 10);
        const int cellX = x + i * (cell + spacing);
        // Each digit draws through its own clone clipped to one cell, so the strip shifted left by
        // digit times cell shows only that digit and g's own clip is not narrowed; the clone is
        // deleted at the end of the iteration.
        std::unique_ptr<Graphics> copy(g->Clone());
        copy->ClipRect(cellX, y, cell, strip->Height());
        copy->DrawImage(strip, cellX - digit * cell, y);
    }
}

bool Widget::Contains(int x, int y) {
    // Half-open bounds in the parent's coordinates: a widget at x 10 and 20 wide contains x 10 to
    // 29.
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInnerRect() {
    return Rect(mX + mInsets.left, mY + mInsets.top, mWidth - mInsets.left - mInsets.right,
                mHeight - mInsets.top - mInsets.bottom);
}

void Widget::DetachFromManager() {
    WidgetManager* m = mManager;
    if (m == nullptr) return;
    // Children detach first, so by the time OnDetachedFromManager runs below, their mManager is
    // already null and the container's loop skips them.
    for (Widget* child : mChildren) child->DetachFromManager();
    m->DropWidgetReferences(this);
    for (BaseModalLevel& level : m->mBaseModalStack) {
        if (level.previousBaseModal == this) level.previousBaseModal = nullptr;
        if (level.previousFocus == this) level.previousFocus = nullptr;
    }
    // Nor may the Ctrl+Tab receiver or a queued overlay outlive the widget.
    if (m->mCtrlTabWidget == this) m->mCtrlTabWidget = nullptr;
    for (DeferredOverlay& overlay : m->mDeferredOverlays)
        if (overlay.widget == this) overlay.widget = nullptr;
    // The handler runs while mManager still points at m, and the popup pointer is checked after
    // it. The full invalidation asks the parent to repaint the area the widget covered; mManager
    // is cleared last.
    OnDetachedFromManager(m);
    if (m->mPopupWidget == this) m->mPopupWidget = nullptr;
    InvalidateChildFull(this);
    mManager = nullptr;
}

}  // namespace Kavo
