#pragma once
#include "framework/RootObject.h"

// A transform of row vectors: (x, y, z, 1) times the matrix. Rows 0 to 2 are the local axes in the
// parent space, row 3 the translation; column 3 stays (0, 0, 0, 1). A new matrix is the identity.
class Matrix : public RootObject {
  public:
    Matrix() { LoadIdentity(); }
    ~Matrix() override;
    Matrix(const Matrix& other) : RootObject(other) { CopyFrom(other); }
    Matrix& operator=(const Matrix& other)
    {
        CopyFrom(other);
        return *this;
    }

    void CopyFrom(const Matrix& other)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = other.m[r][c];
    }
    void LoadIdentity()
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = r == c ? 1.0f : 0.0f;
    }

    float m[4][4];
};
