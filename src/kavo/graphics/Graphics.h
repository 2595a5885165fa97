#pragma once
#include <list>
#include <string>

#include "kavo/graphics/Color.h"
#include "kavo/graphics/Image.h"
#include "kavo/graphics/Matrix3.h"
#include "kavo/graphics/Rect.h"
#include "kavo/graphics/Transform2D.h"

namespace Kavo {

class Font;

// The drawing state a context carries and can save and restore whole.
class GraphicsState {
public:
    Image* mDestImage = nullptr;  // not owned
    float mTransX = 0;
    float mTransY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mScaleOrigX = 0;
    float mScaleOrigY = 0;
    Rect mClipRect;  // destination pixels, after translation
    Color mColor;    // opaque black
    Font* mFont = nullptr;  // not owned
    int mDrawMode = 0;      // 0 normal, 1 additive, 2 multiply
    bool mColorizeImages = false;    // tint image draws by mColor
    bool mFastStretch = false;       // quick stretched blits
    bool mWriteColoredString = true; // "^RRGGBB^" colour codes in text
    bool mLinearBlend = false;       // bilinear matrix blits

    void CopyStateFrom(const GraphicsState* other) { *this = *other; }
};

// The drawing context: translates, clips and tints each draw and hands it to
// one operation of its destination image. It never touches pixels itself.
class Graphics : public GraphicsState {
public:
    enum DrawMode { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1, DRAWMODE_MULTIPLY = 2 };
    // Justification of text: 0 centre, 1 right, anything else left.
    enum Justification { JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1, JUSTIFY_LEFT = -1 };

    // The destination of contexts made without an image; draws there vanish.
    static Image NullImage;

    explicit Graphics(Image* destImage = nullptr);
    // Copies the current state; the saved states are not copied.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics* Clone() const;
    void CopyState(const GraphicsState* state);
    void SaveState();
    void RestoreState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int mode) { mDrawMode = mode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetTintImages(bool tint) { mColorizeImages = tint; }
    bool GetTintImages() const { return mColorizeImages; }
    void SetQuickStretch(bool quick) { mFastStretch = quick; }
    bool GetQuickStretch() const { return mFastStretch; }
    void SetBilinearTransforms(bool bilinear) { mLinearBlend = bilinear; }
    // Scaling of the two position forms of DrawImage about an origin.
    void SetScale(float scaleX, float scaleY, float originX, float originY);

    void Translate(int dx, int dy);
    // Narrows the clip to its overlap with the (translated) rectangle.
    void ClipRect(int x, int y, int width, int height);
    void ClipRect(const Rect& r) { ClipRect(r.x, r.y, r.width, r.height); }
    Image* GetDestImage() const { return mDestImage; }

    // --- fills, outlines, lines ---
    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& r) { FillRect(r.x, r.y, r.width, r.height); }
    // Outlines x .. x + width by y .. y + height, inclusive.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const Rect& r) { DrawRect(r.x, r.y, r.width, r.height); }
    // Clips the segment to the clip rectangle in place; false when it misses.
    // The endpoints may come back swapped.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;
    void DrawLine(int x1, int y1, int x2, int y2);

    // --- text ---
    void DrawString(const std::wstring& text, int x, int y);
    // Draws (or measures, with draw false) text with "^RRGGBB^" colour codes;
    // returns its advance. oldColor 0xFFFFFFFF means the colour at the call.
    int DrawColoredString(const std::wstring& text, int x, int y, int width, int justification,
                          bool draw = true, int offset = 0, int length = -1,
                          unsigned int oldColor = 0xFFFFFFFFu);
    // The same, with characters at or past limit left out; -1 when nothing is left.
    int DrawColoredStringRange(const std::wstring& text, int x, int y, int width, int justification,
                               bool draw, int offset, int length, unsigned int oldColor, int limit);
    // Word-wrapped text in the area; returns the height of the block.
    int DrawWrappedText(const Rect& area, const std::wstring& text, int lineSpacing = -1,
                        int justification = -1, int* maxWidth = nullptr, int limit = -1,
                        int* runningWidth = nullptr);
    int MeasureWrappedText(int width, const std::wstring& text, int lineSpacing = -1,
                           int* maxWidth = nullptr);

    // --- images ---
    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& srcRect);
    void DrawImage(Image* image, int x, int y, int width, int height);
    void DrawImage(Image* image, const Rect& destRect, const Rect& srcRect);
    void DrawImageFlipped(Image* image, int x, int y, const Rect& srcRect, bool mirror = true);
    void DrawImageFlipped(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror = true);
    void DrawImageSubpixel(Image* image, float x, float y);
    void DrawImageSubpixel(Image* image, float x, float y, const Rect& srcRect);
    // (centerX, centerY) is measured from the source's top-left corner, which
    // lands on (x, y) at angle 0. Angles in radians.
    void DrawRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                     const Rect* srcRect = nullptr);
    void DrawRotatedSubpixel(Image* image, float x, float y, double angle, float centerX, float centerY,
                             const Rect* srcRect = nullptr);
    void DrawImageWithMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // (x, y) is where the centre of the source goes.
    void DrawImageWithTransform(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageWithTransformSubpixel(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageWithTransform(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                float y);
    void DrawImageWithTransformImpl(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                    float y, bool subpixel);

    // A framed image stretched to dest by tiling its edges and middle.
    void DrawNinePatch(const Rect& destRect, Image* image);
    void DrawNinePatch(const Rect& srcRect, const Rect& destRect, Image* image);

private:
    int TranslatedX(int x) const { return static_cast<int>(static_cast<float>(x) + mTransX); }
    int TranslatedY(int y) const { return static_cast<int>(static_cast<float>(y) + mTransY); }
    const Color& TintColor() const { return mColorizeImages ? mColor : Color::White; }

    std::list<GraphicsState> mStateStack;
};

}  // namespace Kavo
