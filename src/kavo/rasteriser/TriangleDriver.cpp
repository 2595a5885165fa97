#include <cmath>
#include <cstdint>
#include <utility>

#include "kavo/rasteriser/Rasteriser.h"

namespace Kavo {

namespace {

enum class Axis { X, Y };

float Coordinate(const TriVertex& v, Axis axis) { return axis == Axis::X ? v.x : v.y; }

// The point where the edge from the outside vertex `out` to the inside vertex
// `in` meets the bound. Always measured from the outside vertex, so an edge
// shared by two triangles is cut at the same point for both.
void Intersect(TriVertex& made, const TriVertex& in, const TriVertex& out, float bound, Axis axis) {
  const float t = (bound - Coordinate(out, axis)) / (Coordinate(in, axis) - Coordinate(out, axis));
  made.x = out.x + t * (in.x - out.x);
  made.y = out.y + t * (in.y - out.y);
  made.u = out.u + t * (in.u - out.u);
  made.v = out.v + t * (in.v - out.v);
  // Far beyond any buffer (near the float range) t can lose its meaning;
  // the colour bytes then stay between their two ends all the same.
  const float tc = t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f;
  uint32_t packed = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int a = static_cast<int>((in.color >> shift) & 0xFFu);
    const int b = static_cast<int>((out.color >> shift) & 0xFFu);
    const int byte = static_cast<int>(static_cast<float>(b) + tc * static_cast<float>(a - b));
    packed |= static_cast<uint32_t>(byte & 0xFF) << shift;
  }
  made.color = packed;
}

// One plane: keeps what lies on the inner side of `bound` (a vertex on the
// bound is inside). Returns the count written, the list null-terminated.
int ClipPass(const TriVertex* const* in, const TriVertex** out, float bound, Axis axis, bool keepAbove,
             TriVertexPool& pool) {
  auto inside = [&](const TriVertex* v) {
    const float c = Coordinate(*v, axis);
    return keepAbove ? !(c < bound) : !(c > bound);
  };
  int n = 0;
  while (in[n]) ++n;
  int written = 0;
  auto emit = [&](const TriVertex* v) {
    if (written < kClipListSize - 1) out[written++] = v;
  };
  auto make = [&](const TriVertex* inVertex, const TriVertex* outVertex) {
    if (pool.used >= kClipListSize) return;
    TriVertex& made = pool.records[pool.used++];
    Intersect(made, *inVertex, *outVertex, bound, axis);
    emit(&made);
  };
  for (int i = 0; i < n; ++i) {
    const TriVertex* s = in[i];
    const TriVertex* next = in[(i + 1) % n];
    const bool sIn = inside(s);
    const bool nextIn = inside(next);
    if (sIn) emit(s);
    if (sIn != nextIn) make(sIn ? s : next, sIn ? next : s);
  }
  out[written] = nullptr;
  return written;
}

// Float to 32-bit integer, truncated toward zero; values beyond the range
// saturate and NaN gives 0 instead of undefined behaviour.
int32_t ToFixed(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t FloorLog2(int32_t v) {
  int32_t r = 0;
  while (v > 1) {
    v >>= 1;
    ++r;
  }
  return r;
}

}  // namespace

int ClipPolygonToRect(const TriVertex** out, const TriVertex* const* in, float left, float right,
                      float top, float bottom, TriVertexPool& pool) {
  pool.used = 0;
  const TriVertex* scratch[kClipListSize];
  if (ClipPass(in, scratch, left, Axis::X, true, pool) < 3) return out[0] = nullptr, 0;
  if (ClipPass(scratch, out, right, Axis::X, false, pool) < 3) return out[0] = nullptr, 0;
  if (ClipPass(out, scratch, top, Axis::Y, true, pool) < 3) return out[0] = nullptr, 0;
  const int n = ClipPass(scratch, out, bottom, Axis::Y, false, pool);
  if (n < 3) return out[0] = nullptr, 0;
  return n;
}

void RasterizeTriangleList(const TriVertex* vertices, int count, const TriangleTexture* texture,
                           const Color* color, int /*drawMode*/, const Rect* clip, void* bits,
                           int32_t pitch, int32_t format, bool bilinear, bool vertexColors) {
  if (!vertices || count < 3 || !clip || !bits) return;

  const float left = static_cast<float>(clip->x);
  const float top = static_cast<float>(clip->y);
  const float right = static_cast<float>(static_cast<int64_t>(clip->x) + clip->width - 1);
  const float bottom = static_cast<float>(static_cast<int64_t>(clip->y) + clip->height - 1);

  const Color drawing = color ? *color : Color::White;
  const TriangleColor colorRecord{drawing.alpha, drawing.red, drawing.green, drawing.blue};
  const bool modulated = drawing.red != 255 || drawing.green != 255 || drawing.blue != 255 || drawing.alpha != 255;

  const bool textured = texture != nullptr && texture->pixels != nullptr;
  const bool blended = textured && (texture->hasTranslucency || texture->hasTransparency || bilinear);
  TriangleTextureInfo info{};
  if (textured) {
    const int32_t width = texture->width > 0 ? texture->width : 0;
    const int32_t height = texture->height > 0 ? texture->height : 0;
    info.texels = texture->pixels;
    info.widthShift = 16 - FloorLog2(width);
    info.maxU = static_cast<int32_t>(static_cast<uint32_t>(width - 1) << 16);
    info.maxV = static_cast<int32_t>(static_cast<uint32_t>(height - 1) << 16);
    info.width = width;
    info.texelCount = static_cast<int32_t>(static_cast<int64_t>(width) * height);
    info.height = height;
  }
  const float textureWidth = static_cast<float>(info.width);
  const float textureHeight = static_cast<float>(info.height);

  TriVertexPool pool;  // per call: draws into different buffers may overlap in time
  FixedTriVertex fixed[kClipListSize] = {};
  const TriVertex* polygon[kClipListSize];

  for (int k = 0; k + 3 <= count; ++k) {
    const TriVertex* a = &vertices[k];
    const TriVertex* b = &vertices[k + 1];
    const TriVertex* c = &vertices[k + 2];
    if (k & 1) std::swap(b, c);
    if (!std::isfinite(a->x) || !std::isfinite(a->y) || !std::isfinite(b->x) || !std::isfinite(b->y) ||
        !std::isfinite(c->x) || !std::isfinite(c->y)) {
      continue;
    }
    const TriVertex* triangle[4] = {a, b, c, nullptr};
    const int n = ClipPolygonToRect(polygon, triangle, left, right, top, bottom, pool);
    if (n < 3) continue;
    bool finite = true;
    for (int i = 0; i < n; ++i) finite = finite && std::isfinite(polygon[i]->x) && std::isfinite(polygon[i]->y);
    if (!finite) continue;  // cut from vertices at the edge of the float range

    for (int i = 0; i < n; ++i) {
      const TriVertex& v = *polygon[i];
      FixedTriVertex& f = fixed[i];
      f.x = ToFixed(v.x * 65536.0f);
      f.y = ToFixed(v.y * 65536.0f);
      if (textured) {
        f.u = ToFixed(v.u * textureWidth * 65536.0f);
        f.v = ToFixed(v.v * textureHeight * 65536.0f);
      }
      if (vertexColors) {
        f.alpha = static_cast<int32_t>(((v.color >> 24) & 0xFFu) << 16);
        f.red = static_cast<int32_t>(((v.color >> 16) & 0xFFu) << 16);
        f.green = static_cast<int32_t>(((v.color >> 8) & 0xFFu) << 16);
        f.blue = static_cast<int32_t>((v.color & 0xFFu) << 16);
      }
    }

    // A polygon is drawn as a fan around its first vertex; record 0 is handed
    // to every triangle of the fan as it is.
    DispatchTriangleFill(textured, blended, vertexColors, modulated, fixed, bits, pitch,
                         textured ? &info : nullptr, &colorRecord, format, bilinear);
    for (int m = 2; m <= n - 2; ++m) {
      fixed[1] = fixed[m];
      fixed[2] = fixed[m + 1];
      DispatchTriangleFill(textured, blended, vertexColors, modulated, fixed, bits, pitch,
                           textured ? &info : nullptr, &colorRecord, format, bilinear);
    }
  }
}

}  // namespace Kavo
