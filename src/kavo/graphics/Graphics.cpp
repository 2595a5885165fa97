/*
 * Draws through a state of translation, scale, clip, colour, font and draw mode. Each call offsets
 * its coordinates by the translation and clips them against mClipRect, which is already in
 * translated space. It then forwards the result to the destination image's fill, line or blit
 * methods. SaveState and RestoreState bracket temporary changes. The transform draws choose a
 * matrix, rotated, plain, flipped or stretched path from the transform's form.
 */
#include "kavo/graphics/Graphics.h"

#include <cmath>
#include <utility>

#include "kavo/graphics/Font.h"

namespace Kavo {

// A null destination is replaced by this shared image, so mDestImage is never null. Its size sets
// the initial clip.
Image Graphics::NullImage;

Graphics::Graphics(Image* destImage) {
    mDestImage = destImage != nullptr ? destImage : &NullImage;
    mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
}

// Only the GraphicsState base is copied; members declared in Graphics itself take their defaults.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// Returns a heap copy that the caller must delete.
Graphics* Graphics::Clone() const { return new Graphics(*this); }

void Graphics::CopyState(const GraphicsState* state) {
    if (state != nullptr) GraphicsState::operator=(*state);
}

// Pushes the GraphicsState part of this object. RestoreState on an empty stack does nothing.
void Graphics::SaveState() { mStateStack.push_back(*this); }

void Graphics::RestoreState() {
    if (mStateStack.empty()) return;
    GraphicsState::operator=(mStateStack.back());
    mStateStack.pop_back();
}

// The origin is the point that stays fixed under scaling. Only DrawImage with a source rectangle
// applies it.
void Graphics::SetScale(float scaleX, float scaleY, float originX, float originY) {
    mScaleX = scaleX;
    mScaleY = scaleY;
    mScaleOrigX = originX;
    mScaleOrigY = originY;
}

void Graphics::Translate(int dx, int dy) {
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

// Clipping only narrows. Example: with translation (10, 0) and clip (0,0,100,100),
// ClipRect(5,5,200,20) gives (15,5,85,20).
void Graphics::ClipRect(int x, int y, int width, int height) {
    mClipRect = mClipRect.Intersection(Rect(TranslatedX(x), TranslatedY(y), width, height));
}

void Graphics::FillRect(int x, int y, int width, int height) {
    if (mColor.alpha == 0) return;
    // The image is called even with an empty overlap; it draws nothing then.
    const Rect r = Rect(TranslatedX(x), TranslatedY(y), width, height).Intersection(mClipRect);
    mDestImage->FillRect(r, mColor, mDrawMode);
}

// The outline covers width+1 by height+1 pixels. Example: DrawRect(0,0,10,5) draws rows at y=0 and
// y=5, 11 wide, and columns at x=0 and x=10, spanning y=1 to 4. A fully visible box uses one image
// call; otherwise four clipped fills are used.
void Graphics::DrawRect(int x, int y, int width, int height) {
    if (mColor.alpha == 0) return;
    const Rect box(TranslatedX(x), TranslatedY(y), width + 1, height + 1);
    if (box.Intersection(mClipRect) == box) {
        mDestImage->DrawRect(Rect(box.x, box.y, width, height), mColor, mDrawMode);
        return;
    }
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

// Clips x first with the points ordered by x, then y with them ordered by y. Right and bottom stop
// one pixel inside the limit. Example: clip x ≥ 0, line (-10,0)-(10,20) gives y1 = 0 + 10 × 20 /
// 20 = 10 and x1 = 0. A wholly outside line returns false before any division by a zero span.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    const double cx = mClipRect.x;
    const double cy = mClipRect.y;
    const double right = cx + mClipRect.width;
    const double bottom = cy + mClipRect.height;

    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (cx > x1) {
        if (cx > x2) return false;
        y1 += (cx - x1) * (y2 - y1) / (x2 - x1);
        x1 = cx;
    }
    if (x2 >= right) {
        if (x1 >= right) return false;
        y2 += (right - 1 - x2) * (y2 - y1) / (x2 - x1);
        x2 = right - 1;
    }
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (cy > y1) {
        if (cy > y2) return false;
        x1 += (cy - y1) * (x2 - x1) / (y2 - y1);
        y1 = cy;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom) return false;
        x2 += (bottom - 1 - y2) * (x2 - x1) / (y2 - y1);
        y2 = bottom - 1;
    }
    return true;
}

// The endpoints can come back swapped from ClipLine and are passed on in that order.
void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    double ax = static_cast<double>(x1) + mTransX;
    double ay = static_cast<double>(y1) + mTransY;
    double bx = static_cast<double>(x2) + mTransX;
    double by = static_cast<double>(y2) + mTransY;
    if (!ClipLine(ax, ay, bx, by)) return;
    mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

// Untranslated coordinates go to the font, and a missing font draws nothing.
void Graphics::DrawString(const std::wstring& text, int x, int y) {
    if (mFont == nullptr) return;
    mFont->DrawText(this, x, y, text, mColor, mClipRect);
}

// Any scale other than 1 is routed to the source-rectangle overload so the scale applies. Example
// without scale: tx = -5 with a 20-wide image and a clip starting at 0 gives r.x = 0, width 15 and
// source x = 5.
void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr) return;
    if (mScaleX != 1 || mScaleY != 1) {
        DrawImage(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
        return;
    }
    const int tx = TranslatedX(x);
    const int ty = TranslatedY(y);
    const Rect r = Rect(tx, ty, image->mWidth, image->mHeight).Intersection(mClipRect);
    if (r.width < 1 || r.height < 1) return;
    mDestImage->BlitImage(image, r.x, r.y, Rect(r.x - tx, r.y - ty, r.width, r.height), TintColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& src) {
    if (image == nullptr || !image->ContainsSourceRect(src)) return;
    const int tx = TranslatedX(x);
    const int ty = TranslatedY(y);
    if (mScaleX == 1 && mScaleY == 1) {
        const Rect r = Rect(tx, ty, src.width, src.height).Intersection(mClipRect);
        if (r.width <= 0 || r.height <= 0) return;
        mDestImage->BlitImage(image, r.x, r.y, Rect(src.x + r.x - tx, src.y + r.y - ty, r.width, r.height),
                              TintColor(), mDrawMode);
        return;
    }
    // Each product is rounded to single precision before ceil or floor.
    const float scaledH = mScaleY * static_cast<float>(src.height);
    const float scaledW = mScaleX * static_cast<float>(src.width);
    // Scaling is about the origin. Example: scale 2 with origin 100 and tx = 10 gives 2 × (10 −
    // 100) = −180, so left = −80. The clip is left to the image.
    const float scaledTop = mScaleY * (static_cast<float>(ty) - mScaleOrigY);
    const float scaledLeft = mScaleX * (static_cast<float>(tx) - mScaleOrigX);
    const int height = static_cast<int>(std::ceil(scaledH));
    const int width = static_cast<int>(std::ceil(scaledW));
    const int top = static_cast<int>(std::floor(scaledTop) + mScaleOrigY);
    const int left = static_cast<int>(std::floor(scaledLeft) + mScaleOrigX);
    mDestImage->BlitStretched(image, Rect(left, top, width, height), src, mClipRect, TintColor(), mDrawMode,
                              mFastStretch);
}

// This overload checks no source rectangle and applies no scale, stretching the whole image to
// width x height.
void Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
    if (image == nullptr) return;
    mDestImage->BlitStretched(image, Rect(TranslatedX(x), TranslatedY(y), width, height),
                              Rect(0, 0, image->mWidth, image->mHeight), mClipRect, TintColor(), mDrawMode,
                              mFastStretch);
}

void Graphics::DrawImage(Image* image, const Rect& dest, const Rect& src) {
    if (image == nullptr) return;
    mDestImage->BlitStretched(image, Rect(TranslatedX(dest.x), TranslatedY(dest.y), dest.width, dest.height), src,
                              mClipRect, TintColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageFlipped(Image* image, int x, int y, const Rect& src, bool mirror) {
    if (!mirror) {
        DrawImage(image, x, y, src);
        return;
    }
    if (image == nullptr || !image->ContainsSourceRect(src)) return;
    const int tx = TranslatedX(x);
    const int ty = TranslatedY(y);
    const Rect r = Rect(tx, ty, src.width, src.height).Intersection(mClipRect);
    if (r.width <= 0 || r.height <= 0) return;
    // Mirrored: columns cut from the destination's left come off the source's right.
    const Rect flippedSrc(src.x + (src.width - r.width) - (r.x - tx), src.y + (r.y - ty), r.width, r.height);
    mDestImage->BlitMirrored(image, r.x, r.y, flippedSrc, TintColor(), mDrawMode);
}

void Graphics::DrawImageFlipped(Image* image, const Rect& dest, const Rect& src, bool mirror) {
    if (!mirror) {
        DrawImage(image, dest, src);
        return;
    }
    if (image == nullptr) return;
    mDestImage->BlitStretchedMirrored(image, Rect(TranslatedX(dest.x), TranslatedY(dest.y), dest.width, dest.height),
                                      src, mClipRect, TintColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageSubpixel(Image* image, float x, float y) {
    if (image == nullptr) return;
    DrawImageSubpixel(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
}

// The translation is added in float, so no rounding happens here.
void Graphics::DrawImageSubpixel(Image* image, float x, float y, const Rect& src) {
    if (image == nullptr) return;
    mDestImage->BlitImageSubpixel(image, x + mTransX, y + mTransY, src, mClipRect, TintColor(), mDrawMode);
}

void Graphics::DrawRotated(Image* image, int x, int y, double angle, int centerX, int centerY, const Rect* src) {
    DrawRotatedSubpixel(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                        static_cast<float>(centerY), src);
}

void Graphics::DrawRotatedSubpixel(Image* image, float x, float y, double angle, float centerX, float centerY,
                                   const Rect* src) {
    if (image == nullptr) return;
    const Rect whole(0, 0, image->mWidth, image->mHeight);
    // A null source means the whole image.
    mDestImage->BlitRotated(image, x + mTransX, y + mTransY, src != nullptr ? *src : whole, mClipRect, TintColor(),
                            mDrawMode, angle, centerX, centerY);
}

void Graphics::DrawImageWithMatrix(Image* image, const Matrix3& matrix, const Rect& src, float x, float y) {
    if (image == nullptr) return;
    mDestImage->BlitMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, TintColor(), mDrawMode, src,
                           mLinearBlend);
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform, float x, float y) {
    if (image == nullptr) return;
    DrawImageWithTransformImpl(image, transform, Rect(0, 0, image->mWidth, image->mHeight), x, y, false);
}

void Graphics::DrawImageWithTransformSubpixel(Image* image, const Transform2D& transform, float x, float y) {
    if (image == nullptr) return;
    DrawImageWithTransformImpl(image, transform, Rect(0, 0, image->mWidth, image->mHeight), x, y, true);
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform, const Rect& src, float x,
                                      float y) {
    DrawImageWithTransformImpl(image, transform, src, x, y, false);
}

void Graphics::DrawImageWithTransformImpl(Image* image, const Transform2D& t, const Rect& src, float x, float y,
                                          bool subpixel) {
    if (image == nullptr) return;
    // Complex transforms, and subpixel draws onto a 3D display surface, go through the matrix
    // path.
    if (t.complex || (subpixel && mDestImage->IsDisplaySurface3D())) {
        DrawImageWithMatrix(image, t.GetMatrix(), src, x, y);
        return;
    }
    const float hw = static_cast<float>(src.width) / 2.0f;
    const float hh = static_cast<float>(src.height) / 2.0f;

    if (t.hasRotation) {
        const float cx = hw - t.preTransX;
        const float cy = hh - t.preTransY;
        // The 0.5 makes the int truncation round non-negative positions. Example: a 64x32 source
        // with no translations at x = 100 gives cx = 32 and px = 68.5, which truncates to 68.
        const float px = x + t.postTransX - cx + 0.5f;
        const float py = y + t.postTransY - cy + 0.5f;
        if (subpixel)
            DrawRotatedSubpixel(image, px, py, t.angle, cx, cy, &src);
        else
            DrawRotated(image, static_cast<int>(px), static_cast<int>(py), t.angle, static_cast<int>(cx),
                        static_cast<int>(cy), &src);
        return;
    }
    if (!t.hasScale) {
        // Centres the image on x plus both translations. Example: width 64 at x = 100 gives a left
        // edge of 68.
        const float px = x + t.preTransX + t.postTransX - hw + 0.5f;
        const float py = y + t.preTransY + t.postTransY - hh + 0.5f;
        if (subpixel)
            DrawImageSubpixel(image, px, py, src);
        else
            DrawImage(image, static_cast<int>(px), static_cast<int>(py), src);
        return;
    }
    // Scaled placement is always in whole pixels.
    if (t.scaleX == -1.0f && t.scaleY == 1.0f) {
        DrawImageFlipped(image, static_cast<int>(x + t.preTransX + t.postTransX - hw + 0.5f),
                         static_cast<int>(y + t.preTransY + t.postTransY - hh + 0.5f), src, true);
        return;
    }
    // Example: scaleX = 2, scaleY = 0.5, a 64x32 source and (100, 50) give w2 = 64, h2 = 8 and
    // dest (36,42,128,16).
    const bool mirror = t.scaleX == -1.0f;
    const float w2 = hw * std::fabs(t.scaleX);
    const float h2 = hh * t.scaleY;
    const Rect dest(static_cast<int>(x + t.postTransX - w2), static_cast<int>(y + t.postTransY - h2),
                    static_cast<int>(w2 + w2), static_cast<int>(h2 + h2));
    DrawImageFlipped(image, dest, src, mirror);
}

}  // namespace Kavo
