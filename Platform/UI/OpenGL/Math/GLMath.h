#pragma once

#include <array>

// Matrices and projections of the fixed-function subset, in double
// precision and plain code: picking and the cameras are testable without a
// context, and agree with what the shaders draw. A library of its own
// (PlatformGLMath) without Qt's widgets or OpenGL modules, so that the
// cameras' libraries link it and build as the model does.
namespace Platform::GL {

// Column-major, as OpenGL reads back a matrix: element (row r, column c) is
// m[c * 4 + r]; the translation is m[12], m[13], m[14].
using Matrix = std::array<double, 16>;

Matrix identityMatrix();
// a × b (b applied first to a vector).
Matrix multiply(const Matrix& a, const Matrix& b);
// The inverse; false (and out untouched) when m is singular.
bool invert(const Matrix& m, Matrix& out);

// The matrices OpenGL's calls multiply with.
Matrix translationMatrix(double x, double y, double z);
Matrix scaleMatrix(double x, double y, double z);
// angle in degrees about (x, y, z), normalised first; the identity for a
// zero axis. OpenGL's formula.
Matrix rotationMatrix(double angle, double x, double y, double z);
Matrix frustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
Matrix orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar);

// obj through model and proj to window coordinates of viewport (x, y,
// width, height; y up from the bottom, z in 0…1). False when w is 0.
bool gluProject(double objX, double objY, double objZ, const double model[16], const double proj[16],
                const int viewport[4], double* winX, double* winY, double* winZ);
// The inverse: window coordinates back to object coordinates. False when
// proj × model is singular or w comes out 0.
bool gluUnProject(double winX, double winY, double winZ, const double model[16], const double proj[16],
                  const int viewport[4], double* objX, double* objY, double* objZ);

} // namespace Platform::GL
