/*
 * Subclasses the library Image so that each overridden drawing entry point appends one formatted
 * string to calls and touches no pixels; tests then compare that vector with expected lines. The
 * static helpers R, C, N and F build every piece of a line: rectangles as x,y,w,h, colours as
 * eight hex digits of the packed value, source images by their path, and numbers through stream
 * formatting. Two public flags change behaviour: recordOutlinesWhole sends DrawRect and FillSpans
 * to the base-class versions instead of recording them, and displaySurface3D sets what
 * IsDisplaySurface3D answers. MakeSourceImage builds a named, sized plain image to pass in as a
 * blit source.
 */
#pragma once
// An image that draws nothing and writes down every drawing operation it
// receives, one readable line per call, so tests can check exactly what a
// drawing context (or a font) asks of its destination.
//   FillRect(x,y,w,h #AARRGGBB m0)
//   BlitImage(src x,y src=(x,y,w,h) #AARRGGBB m0)
// "src" is the source image's path, so tests name their images through it.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kavo/graphics/Image.h"

namespace kavo_test {

class RecordingImage : public Kavo::Image {
public:
    // One entry per drawing call, in arrival order. Clear is the only member here that empties it,
    // so a test that checks only later calls clears it first.
    std::vector<std::string> calls;

    // The defaults give a zero-sized image named dest. The name goes into mFilePath so that N
    // prints it when this image is itself used as a blit source.
    RecordingImage(int width = 0, int height = 0, const std::string& name = "dest") {
        mWidth = width;
        mHeight = height;
        mFilePath = name;
    }

    void Clear() { calls.clear(); }

    // Stops DrawRect and FillSpans from breaking into FillRect calls, so the
    // outline itself is seen; turn off to watch the base-class behaviour.
    bool recordOutlinesWhole = true;
    // Answer for IsDisplaySurface3D.
    bool displaySurface3D = false;

    // Prints x,y,width,height with no spaces; for example, a rectangle at (2,3) sized 10 by 4
    // prints 2,3,10,4.
    static std::string R(const Kavo::Rect& r) {
        std::ostringstream s;
        s << r.x << "," << r.y << "," << r.width << "," << r.height;
        return s.str();
    }
    // Prints # and then eight uppercase hex digits of Packed(); the 16-byte buffer holds those
    // nine characters and the terminator. For example, a packed value of 0xFF00FF00 prints
    // #FF00FF00.
    static std::string C(const Kavo::Color& c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(c.Packed()));
        return buf;
    }
    // A null source prints as the word null instead of being dereferenced.
    static std::string N(const Kavo::Image* src) { return src != nullptr ? src->mFilePath : std::string("null"); }
    template <typename T>
    static std::string F(T v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    // Records the vertex count, the clip (or none) and the offset, but not the vertices or the
    // last int. It always returns false.
    bool FillPolygon(const Kavo::Point*, int count, const Kavo::Rect* clip, const Kavo::Color& color, int mode,
                     int ox, int oy, int) override {
        calls.push_back("FillPolygon(" + F(count) + " clip=" + (clip ? R(*clip) : "none") + " " + C(color) + " m" +
                        F(mode) + " off=" + F(ox) + "," + F(oy) + ")");
        return false;
    }
    void FillRect(const Kavo::Rect& r, const Kavo::Color& color, int mode) override {
        calls.push_back("FillRect(" + R(r) + " " + C(color) + " m" + F(mode) + ")");
    }
    void DrawRect(const Kavo::Rect& r, const Kavo::Color& color, int mode) override {
        // With the flag off, this object's base-class DrawRect handles the call and no DrawRect
        // line is written.
        if (!recordOutlinesWhole) {
            Kavo::Image::DrawRect(r, color, mode);
            return;
        }
        calls.push_back("DrawRect(" + R(r) + " " + C(color) + " m" + F(mode) + ")");
    }
    void ClearRect(const Kavo::Rect& r) override { calls.push_back("ClearRect(" + R(r) + ")"); }
    void DrawLine(double x1, double y1, double x2, double y2, const Kavo::Color& color, int mode) override {
        calls.push_back("DrawLine(" + F(x1) + "," + F(y1) + "," + F(x2) + "," + F(y2) + " " + C(color) + " m" +
                        F(mode) + ")");
    }
    // Has its own prefix so that tests can tell whether the smooth or the plain line path was
    // chosen.
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Kavo::Color& color, int mode) override {
        calls.push_back("DrawLineSmooth(" + F(x1) + "," + F(y1) + "," + F(x2) + "," + F(y2) + " " + C(color) +
                        " m" + F(mode) + ")");
    }
    void FillSpans(const Kavo::Span* spans, int count, const Kavo::Color& color, int mode) override {
        // With the flag off, the base-class FillSpans handles the spans and no FillSpans line is
        // written; with it on, only the span count is kept.
        if (!recordOutlinesWhole) {
            Kavo::Image::FillSpans(spans, count, color, mode);
            return;
        }
        calls.push_back("FillSpans(" + F(count) + " " + C(color) + " m" + F(mode) + ")");
    }
    // The span array, the coverage pointer and the last int are dropped; only count, colour, mode
    // and the coverage origin and pitch appear after cov=.
    void FillSpansWithCoverage(const Kavo::Span*, int count, const Kavo::Color& color, int mode,
                               const unsigned char*, int cx, int cy, int pitch, int) override {
        calls.push_back("FillSpansWithCoverage(" + F(count) + " " + C(color) + " m" + F(mode) + " cov=" + F(cx) +
                        "," + F(cy) + "," + F(pitch) + ")");
    }
    void BlitImage(Kavo::Image* src, int x, int y, const Kavo::Rect& sr, const Kavo::Color& color,
                   int mode) override {
        calls.push_back("BlitImage(" + N(src) + " " + F(x) + "," + F(y) + " src=(" + R(sr) + ") " + C(color) +
                        " m" + F(mode) + ")");
    }
    // The float position goes through F, so 1.5f prints 1.5 and 2.0f prints 2.
    void BlitImageSubpixel(Kavo::Image* src, float x, float y, const Kavo::Rect& sr, const Kavo::Rect& clip,
                           const Kavo::Color& color, int mode) override {
        calls.push_back("BlitImageSubpixel(" + N(src) + " " + F(x) + "," + F(y) + " src=(" + R(sr) + ") clip=(" +
                        R(clip) + ") " + C(color) + " m" + F(mode) + ")");
    }
    // Adds the angle after a= and the rotation centre after c=, both in default stream formatting.
    void BlitRotated(Kavo::Image* src, float x, float y, const Kavo::Rect& sr, const Kavo::Rect& clip,
                     const Kavo::Color& color, int mode, double angle, float cx, float cy) override {
        calls.push_back("BlitRotated(" + N(src) + " " + F(x) + "," + F(y) + " src=(" + R(sr) + ") clip=(" +
                        R(clip) + ") " + C(color) + " m" + F(mode) + " a=" + F(angle) + " c=" + F(cx) + "," +
                        F(cy) + ")");
    }
    // The word quick appears only when the flag is true, so its absence in an expected line means
    // false.
    void BlitStretched(Kavo::Image* src, const Kavo::Rect& dr, const Kavo::Rect& sr, const Kavo::Rect& clip,
                       const Kavo::Color& color, int mode, bool quick) override {
        calls.push_back("BlitStretched(" + N(src) + " dest=(" + R(dr) + ") src=(" + R(sr) + ") clip=(" + R(clip) +
                        ") " + C(color) + " m" + F(mode) + (quick ? " quick" : "") + ")");
    }
    // Only the first two rows of the matrix, six entries, are printed; bilinear appears only when
    // set.
    void BlitMatrix(Kavo::Image* src, float x, float y, const Kavo::Matrix3& m, const Kavo::Rect& clip,
                    const Kavo::Color& color, int mode, const Kavo::Rect& sr, bool bilinear) override {
        calls.push_back("BlitMatrix(" + N(src) + " " + F(x) + "," + F(y) + " m=[" + F(m.m[0][0]) + " " +
                        F(m.m[0][1]) + " " + F(m.m[0][2]) + "; " + F(m.m[1][0]) + " " + F(m.m[1][1]) + " " +
                        F(m.m[1][2]) + "] clip=(" + R(clip) + ") " + C(color) + " m" + F(mode) + " src=(" + R(sr) +
                        ")" + (bilinear ? " bilinear" : "") + ")");
    }
    // Only the triangle count is recorded, not the vertex data.
    void BlitTriangles(Kavo::Image* src, const Kavo::TriVertex*, int count, const Kavo::Rect& clip,
                       const Kavo::Color& color, int mode, float ox, float oy, bool bilinear) override {
        calls.push_back("BlitTriangles(" + N(src) + " " + F(count) + " clip=(" + R(clip) + ") " + C(color) + " m" +
                        F(mode) + " off=" + F(ox) + "," + F(oy) + (bilinear ? " bilinear" : "") + ")");
    }
    void BlitMirrored(Kavo::Image* src, int x, int y, const Kavo::Rect& sr, const Kavo::Color& color,
                      int mode) override {
        calls.push_back("BlitMirrored(" + N(src) + " " + F(x) + "," + F(y) + " src=(" + R(sr) + ") " + C(color) +
                        " m" + F(mode) + ")");
    }
    // The mirrored variants use their own names, so a test can tell a mirrored blit from a plain
    // one with the same rectangles.
    void BlitStretchedMirrored(Kavo::Image* src, const Kavo::Rect& dr, const Kavo::Rect& sr,
                               const Kavo::Rect& clip, const Kavo::Color& color, int mode, bool quick) override {
        calls.push_back("BlitStretchedMirrored(" + N(src) + " dest=(" + R(dr) + ") src=(" + R(sr) + ") clip=(" +
                        R(clip) + ") " + C(color) + " m" + F(mode) + (quick ? " quick" : "") + ")");
    }
    // Returns the public flag, so a test can choose the answer before drawing.
    bool IsDisplaySurface3D() const override { return displaySurface3D; }
};

// A plain source image of a given size and name.
inline Kavo::Image MakeSourceImage(int width, int height, const std::string& name) {
    // Returned by value, so the caller owns a plain Image whose mFilePath is the name
    // RecordingImage prints for it as a source.
    Kavo::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mFilePath = name;
    return image;
}

}  // namespace kavo_test
