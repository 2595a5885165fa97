#pragma once

namespace Kavo {

struct Vector2 {
    float x = 0;
    float y = 0;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// A 3 x 3 float matrix acting on column vectors: in A * B, B applies first.
// Translate, RotateRad and Scale multiply on the left, so each new operation
// applies after everything already in the matrix.
class Matrix3 {
public:
    float m[3][3];

    Matrix3() { LoadIdentity(); }
    // With false the elements are left unset, for callers that fill them.
    explicit Matrix3(bool initialise) {
        if (initialise) LoadIdentity();
    }

    void LoadIdentity();

    Matrix3 operator*(const Matrix3& o) const;

    Vector2 TransformPoint(const Vector2& p) const;
    Vector2 TransformPoint(float x, float y) const { return TransformPoint(Vector2{x, y}); }
    Vector3 TransformVector(const Vector3& v) const;

    void Translate(float tx, float ty);
    // Positive angles turn (1, 0) to (cos a, -sin a): upward on the screen.
    void RotateRad(float angle);
    void Scale(float sx, float sy);
};

}  // namespace Kavo
