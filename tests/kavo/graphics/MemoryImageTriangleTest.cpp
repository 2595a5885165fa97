// Matrix and triangle blits of memory images: what is handed to the
// software rasteriser, and a draw or two through the real one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MemoryImageDrawTestSupport.h"
#include "kavo/graphics/MemoryImageTransform.h"
#include "kavo/rasteriser/Rasteriser.h"

namespace softdraw_test {
namespace {

using Kavo::Matrix3;
using Kavo::TriangleTexture;
using Kavo::TriVertex;

// Holds copies of every argument one rasteriser call received, since the vertex, texture, colour
// and clip pointers are valid only during that call.
struct RasterCall {
    std::vector<TriVertex> vertices;
    bool textured;
    TriangleTexture texture;
    Color color;
    int drawMode;
    Rect clip;
    void* bits;
    std::int32_t pitch;
    std::int32_t format;
    bool bilinear;
    bool vertexColors;
};

// Shared by the recording hook and the tests; SetUp empties it before each test.
std::vector<RasterCall>& Calls() {
    static std::vector<RasterCall> calls;
    return calls;
}

// Matches the rasteriser's signature so it can be installed in its place; a null texture is
// recorded as untextured with a default-built TriangleTexture.
void Record(const TriVertex* vertices, int count, const TriangleTexture* texture, const Color* color, int drawMode,
            const Rect* clip, void* bits, std::int32_t pitch, std::int32_t format, bool bilinear, bool vertexColors) {
    RasterCall call{std::vector<TriVertex>(vertices, vertices + count),
                    texture != nullptr,
                    texture != nullptr ? *texture : TriangleTexture{},
                    *color,
                    drawMode,
                    *clip,
                    bits,
                    pitch,
                    format,
                    bilinear,
                    vertexColors};
    Calls().push_back(call);
}

struct TriangleTest : SoftDrawFixture {
    Kavo::TriangleRasterFunc previous = nullptr;
    void SetUp() override {
        Calls().clear();
        // The previous rasteriser is kept so TearDown can restore it for later tests.
        previous = Kavo::SetTriangleRasterizer(&Record);
    }
    void TearDown() override { Kavo::SetTriangleRasterizer(previous); }
};

void ExpectVertex(const TriVertex& v, float x, float y, float u, float vv, std::uint32_t color) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, vv);
    EXPECT_EQ(v.color, color);
}

TEST_F(TriangleTest, MatrixBlitCentresTheSourceRectangleOnThePosition) {
    auto source = Make(20, 20, Pixels(400, kOpaqueWhite));
    auto dest = Filled(200, 100, kOpaqueBlack);
    const int changes = dest->mChangeCount;
    const Color tint(10, 20, 30, 40);
    // Source rect (5,5,10,10) on a 20x20 texture gives u and v from 0.25 to 0.75; the position
    // less half a pixel is (100,50), so the 10x10 quad spans 95..105 and 45..55.
    dest->BlitMatrix(source.get(), 100.5f, 50.5f, Matrix3(), Rect(0, 0, 200, 100), tint, 1, Rect(5, 5, 10, 10), true);

    ASSERT_EQ(Calls().size(), 1u);
    const RasterCall& call = Calls()[0];
    ASSERT_EQ(call.vertices.size(), 4u);
    // A strip: the quad is drawn as (0, 1, 2) and (1, 3, 2).
    ExpectVertex(call.vertices[0], 95, 45, 0.25f, 0.25f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[1], 105, 45, 0.75f, 0.25f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[2], 95, 55, 0.25f, 0.75f, 0xFFFFFFFF);
    ExpectVertex(call.vertices[3], 105, 55, 0.75f, 0.75f, 0xFFFFFFFF);
    EXPECT_TRUE(call.textured);
    EXPECT_EQ(call.texture.pixels, source->mBits);
    EXPECT_EQ(call.texture.width, 20);
    EXPECT_EQ(call.texture.height, 20);
    EXPECT_FALSE(call.texture.hasTransparency || call.texture.hasTranslucency);
    EXPECT_EQ(call.color, tint);
    EXPECT_EQ(call.drawMode, 1);
    EXPECT_EQ(call.clip, Rect(0, 0, 200, 100));
    EXPECT_EQ(call.bits, static_cast<void*>(dest->mBits));
    // The pitch is in bytes: 200 pixels times 4.
    EXPECT_EQ(call.pitch, 800);
    EXPECT_TRUE(call.bilinear);
    EXPECT_FALSE(call.vertexColors);
    // One blit bumps the destination's change count by one and marks the source as drawn.
    EXPECT_EQ(dest->mChangeCount, changes + 1);
    EXPECT_TRUE(source->mDrawnOnce);
}

TEST_F(TriangleTest, MatrixAppliesToTheCentredCorners) {
    auto source = Make(4, 2, Pixels(8, kOpaqueWhite));
    auto dest = Filled(50, 50, kOpaqueBlack);
    Matrix3 m;
    // The matrix scales the centred corners (-2,-1) and (2,1) to (-4,-3) and (4,3), then shifts x
    // by 1; the position less half a pixel, (9.5, 19.5), is added after.
    m.Scale(2, 3);
    m.Translate(1, 0);
    dest->BlitMatrix(source.get(), 10, 20, m, Rect(-5, -5, 500, 500), Color::White, 0, Rect(0, 0, 4, 2), false);
    ASSERT_EQ(Calls().size(), 1u);
    const RasterCall& call = Calls()[0];
    ExpectVertex(call.vertices[0], -4 + 1 + 9.5f, -3 + 19.5f, 0, 0, 0xFFFFFFFF);
    ExpectVertex(call.vertices[3], 4 + 1 + 9.5f, 3 + 19.5f, 1, 1, 0xFFFFFFFF);
    // The clip asked for was larger than the 50x50 destination, so it is cut down to it.
    EXPECT_EQ(call.clip, Rect(0, 0, 50, 50));  // kept on the destination
    EXPECT_FALSE(call.bilinear);
}

TEST_F(TriangleTest, FormatCodeFollowsTheDeclaredAlpha) {
    auto source = Make(2, 2, Pixels(4, kOpaqueWhite));
    MemoryImage fresh(&host);
    fresh.SetSize(8, 8);
    auto analysedOpaque = Filled(8, 8, kOpaqueBlack);  // analysed, never declared
    MemoryImage declared(&host);
    declared.SetSize(8, 8);
    declared.DeclareAlphaUse(false, false);
    MemoryImage resized(&host);
    resized.DeclareAlphaUse(false, false);
    resized.SetSize(8, 8);
    MemoryImage declaredAlpha(&host);
    declaredAlpha.SetSize(8, 8);
    declaredAlpha.DeclareAlphaUse(true, false);

    const struct {
        MemoryImage* image;
        std::int32_t format;
    } cases[] = {{&fresh, 0x8888}, {analysedOpaque.get(), 0x8888}, {&declared, 0x888}, {&resized, 0x8888},
                 {&declaredAlpha, 0x8888}};
    for (const auto& c : cases) {
        Calls().clear();
        c.image->BlitMatrix(source.get(), 4, 4, Matrix3(), Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 2, 2), false);
        TriVertex tri[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
        c.image->BlitTriangles(source.get(), tri, 1, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, false);
        ASSERT_EQ(Calls().size(), 2u);
        EXPECT_EQ(Calls()[0].format, c.format);
        EXPECT_EQ(Calls()[1].format, c.format);
    }
}

TEST_F(TriangleTest, TrianglesGoOneByOneWithTheirOwnVertexColourSwitch) {
    // The source's half-alpha pixels must show up as translucency in the texture handed over.
    auto source = Make(8, 8, Pixels(64, 0x80FFFFFF));
    auto dest = Filled(40, 40, kOpaqueBlack);
    const TriVertex tris[6] = {
        {1, 2, 0.0f, 0.0f, 0}, {10, 2, 1.0f, 0.0f, 0}, {1, 9, 0.0f, 1.0f, 0},
        {5, 5, 0.5f, 0.5f, 0}, {9, 5, 1.0f, 0.5f, 0x00000001}, {5, 9, 0.5f, 1.0f, 0},
    };
    const int changes = dest->mChangeCount;
    // The offset (2.5, -1) is added to every vertex as it is, with no half-pixel shift.
    dest->BlitTriangles(source.get(), tris, 2, Rect(0, 0, 40, 40), Color(1, 2, 3, 4), 1, 2.5f, -1.0f, true);
    ASSERT_EQ(Calls().size(), 2u);
    for (int t = 0; t < 2; ++t) {
        const RasterCall& call = Calls()[t];
        ASSERT_EQ(call.vertices.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const TriVertex& in = tris[3 * t + k];
            ExpectVertex(call.vertices[k], in.x + 2.5f, in.y - 1.0f, in.u, in.v, in.color);  // no half-pixel shift
        }
        EXPECT_TRUE(call.textured);
        EXPECT_TRUE(call.texture.hasTranslucency);
        EXPECT_EQ(call.color, Color(1, 2, 3, 4));
        EXPECT_EQ(call.drawMode, 1);
        EXPECT_TRUE(call.bilinear);
    }
    // Vertex colours are turned on per triangle when any of its three colours is non-zero.
    EXPECT_FALSE(Calls()[0].vertexColors);  // all three colours 0
    EXPECT_TRUE(Calls()[1].vertexColors);   // one is enough
    // Two triangles in one call still count as a single change.
    EXPECT_EQ(dest->mChangeCount, changes + 1);
}

TEST_F(TriangleTest, SourcesThatAreNotMemoryImages) {
    auto dest = Filled(10, 10, kOpaqueBlack);
    Kavo::Image plain;
    const int changes = dest->mChangeCount;
    // With a source that is not a MemoryImage, the matrix blit makes no rasteriser call yet still
    // counts a change and marks the source drawn.
    dest->BlitMatrix(&plain, 5, 5, Matrix3(), Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 0, 0), false);
    EXPECT_TRUE(Calls().empty());  // the matrix blit draws nothing but notes the change
    EXPECT_EQ(dest->mChangeCount, changes + 1);
    EXPECT_TRUE(plain.mDrawnOnce);

    const TriVertex tri[3] = {{0, 0, 0, 0, 0xFF00FF00}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
    // The triangle blit still goes ahead, untextured, and its one non-zero vertex colour turns
    // vertex colours on.
    dest->BlitTriangles(&plain, tri, 1, Rect(0, 0, 10, 10), Color::White, 0, 0, 0, false);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_FALSE(Calls()[0].textured);  // drawn untextured
    EXPECT_TRUE(Calls()[0].vertexColors);
}

TEST_F(TriangleTest, ASourceWithNoPixelsHandsNothingOver) {
    auto dest = Filled(10, 10, kOpaqueBlack);
    MemoryImage empty(&host);
    // A source with no pixels makes no rasteriser call from either blit, with or without bilinear
    // filtering, and leaves the destination black.
    dest->BlitMatrix(&empty, 5, 5, Matrix3(), Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 0, 0), false);
    dest->BlitMatrix(&empty, 5, 5, Matrix3(), Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 2, 2), true);
    const TriVertex tri[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
    dest->BlitTriangles(&empty, tri, 1, Rect(0, 0, 10, 10), Color::White, 0, 0, 0, false);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Read(*dest), Pixels(100, kOpaqueBlack));
}

// Through the real rasteriser.
struct RealRasterTest : SoftDrawFixture {
    void SetUp() override {
        // Passing null restores the built-in rasteriser, whose fillers are then set up.
        Kavo::SetTriangleRasterizer(nullptr);
        Kavo::InitTriangleFillers();
    }
};

TEST_F(RealRasterTest, IdentityMatrixCopiesAnOpaqueSourceOntoTheGrid) {
    Pixels pixels(16);
    for (std::uint32_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000 | Mix(i);
    auto source = Make(4, 4, pixels);
    auto dest = Filled(10, 10, kOpaqueBlack);
    // Declaring the destination opaque fixes the format the real rasteriser writes in.
    dest->DeclareAlphaUse(false, false);
    // Centred on (4.5, 4.5) less half a pixel: corners at 2 and 6, pixels 2..5.
    dest->BlitMatrix(source.get(), 4.5f, 4.5f, Matrix3(), Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 4, 4), false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(At(*dest, x, y), inside ? pixels[(y - 2) * 4 + (x - 2)] : kOpaqueBlack) << x << "," << y;
        }
}

TEST_F(RealRasterTest, TrianglesDrawTheTextureAndTurnOnVertexColoursPerTriangle) {
    auto source = Make(4, 4, Pixels(16, kOpaqueWhite));
    auto dest = Filled(20, 10, kOpaqueBlack);
    // Two triangles side by side: the left one without vertex colours shows
    // the white texture, the right one is tinted green by its vertices.
    const TriVertex tris[6] = {
        {0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0},
        {10, 0, 0, 0, 0xFF00FF00}, {18, 0, 1, 0, 0xFF00FF00}, {10, 8, 0, 1, 0xFF00FF00},
    };
    // The half-pixel offset puts pixel centres on the triangle grid; the right triangle is the
    // left one moved 10 pixels.
    dest->BlitTriangles(source.get(), tris, 2, Rect(0, 0, 20, 10), Color::White, 0, 0.5f, 0.5f, false);
    // The same footprint, once white and once the vertices' green (255 * 255 >> 8).
    int covered = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const std::uint32_t left = At(*dest, x, y), right = At(*dest, x + 10, y);
            ASSERT_TRUE(left == kOpaqueWhite || left == kOpaqueBlack) << x << "," << y;
            // White texels times the green vertex colour give green 255 * 255 >> 8 = 254, hence
            // 0xFE.
            EXPECT_EQ(right, left == kOpaqueWhite ? 0xFF00FE00u : kOpaqueBlack) << x << "," << y;
            covered += left == kOpaqueWhite;
        }
    EXPECT_EQ(At(*dest, 1, 1), kOpaqueWhite);
    EXPECT_EQ(At(*dest, 7, 7), kOpaqueBlack);
    // The right triangle with legs of 8 wholly covers rows of 7 down to 1 pixels, 28 in all.
    EXPECT_GE(covered, 28);  // at least the 7 + 6 + ... + 1 pixels wholly inside
}

}  // namespace
}  // namespace softdraw_test
