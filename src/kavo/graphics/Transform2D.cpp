/*
 * Holds a 2D transform in simple fields until an operation they cannot express moves it into the
 * matrix, where it stays until Reset. Simple operations only set dirty, and Rebuild, run by
 * GetMatrix and MakeComplex, turns the fields into the matrix.
 */
#include "kavo/graphics/Transform2D.h"

namespace Kavo {

void Transform2D::Reset() {
    dirty = true;
    complex = false;
    hasRotation = false;
    hasScale = false;
    preTransX = preTransY = 0;
    postTransX = postTransY = 0;
    scaleX = scaleY = 1;
    angle = 0;
}

void Transform2D::Translate(float dx, float dy) {
    if (complex) {
        matrix.Translate(dx, dy);
        return;
    }
    dirty = true;
    // After a rotation or scale, translation accumulates as the post translation; before either,
    // it accumulates as the pre translation.
    if (hasRotation || hasScale) {
        postTransX += dx;
        postTransY += dy;
    } else {
        preTransX += dx;
        preTransY += dy;
    }
}

void Transform2D::RotateRad(float a) {
    if (!complex) {
        if (!hasScale) {
            dirty = true;
            hasRotation = true;
            angle += a;
            return;
        }
        MakeComplex();
    }
    matrix.RotateRad(a);
}

void Transform2D::Scale(float sx, float sy) {
    // Stays simple only without rotation or pre translation, with sy >= 0, and with either sx >= 0
    // or a resulting scaleX of exactly -1. For example, scaleX 1 with sx -1 gives -1 and stays
    // simple, while scaleX 2 with sx -1 gives -2 and turns complex.
    if (!complex && !hasRotation && preTransX == 0 && preTransY == 0 &&
        (sx >= 0 || scaleX * sx == -1.0f) && sy >= 0) {
        dirty = true;
        hasScale = true;
        scaleX *= sx;
        scaleY *= sy;
        return;
    }
    if (!complex) MakeComplex();
    matrix.Scale(sx, sy);
}

void Transform2D::MakeComplex() {
    if (complex) return;
    complex = true;
    RebuildMatrix();
}

void Transform2D::Rebuild() const {
    if (!dirty) return;
    dirty = false;
    matrix.LoadIdentity();
    matrix.m[0][2] = preTransX;
    matrix.m[1][2] = preTransY;
    if (hasScale) {
        matrix.m[0][0] = scaleX;
        matrix.m[1][1] = scaleY;
    } else if (hasRotation) {
        matrix.RotateRad(angle);
    }
    if (postTransX != 0 || postTransY != 0) matrix.Translate(postTransX, postTransY);
}

const Matrix3& Transform2D::GetMatrix() const {
    Rebuild();
    return matrix;
}

}  // namespace Kavo
