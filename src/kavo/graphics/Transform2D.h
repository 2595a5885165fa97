#pragma once
#include "kavo/graphics/Matrix3.h"

namespace Kavo {

// A 2D transform that keeps the common cases (translate, rotate, scale,
// mirror) in simple fields so that a drawing context can draw them without a
// matrix; anything else turns it "complex" and it lives in the matrix alone.
// Simple form: T(post) * R(angle) * T(pre) with a rotation, T(post) * S(scale)
// with a scale, T(post) * T(pre) otherwise.
class Transform2D {
public:
    // A cache of the simple fields, rebuilt on demand even through a const
    // transform.
    mutable Matrix3 matrix{false};
    mutable bool dirty = true;
    bool complex = false;
    bool hasRotation = false;
    bool hasScale = false;
    float preTransX = 0, preTransY = 0;
    float postTransX = 0, postTransY = 0;
    float scaleX = 1, scaleY = 1;
    float angle = 0;

    Transform2D() { Reset(); }

    void Reset();
    void Translate(float dx, float dy);
    void RotateRad(float a);
    void Scale(float sx, float sy);
    void MakeComplex();
    void RebuildMatrix() { Rebuild(); }
    // Rebuilds the cached matrix when needed; callers holding a const
    // transform still get a current matrix.
    const Matrix3& GetMatrix() const;

private:
    void Rebuild() const;
};

}  // namespace Kavo
