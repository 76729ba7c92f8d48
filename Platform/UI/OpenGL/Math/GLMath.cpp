/*
 * Computes the matrices and projections in plain double arithmetic, with no state kept between
 * calls. The builders start from an identity or zero matrix and fill in the entries that differ;
 * multiply combines matrices and invert reverses one. gluProject carries a point through model,
 * proj and the viewport, and gluUnProject goes the same way backwards by inverting proj × model.
 */
#include "Platform/UI/OpenGL/Math/GLMath.h"

#include <cmath>

namespace Platform::GL {

Matrix identityMatrix()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            // Runs along a row of a and down a column of b. For a translation by 5 in x times a
            // scale by 2, r[12] is a[12] * b[15] = 5, so the translation is not scaled.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    return r;
}

bool invert(const Matrix& m, Matrix& out)
{
    // Gauss-Jordan with partial pivoting on [m | I], rows as OpenGL's rows.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // m is copied in full before out is written, so out may be the same matrix as m.
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // pivot has the largest magnitude left in the column, so a zero here means that the whole
        // rest of it is zero.
        if (a[pivot][col] == 0.0) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        // Kept in a variable because the loop below changes a[col][col] itself to 1; f further
        // down is needed for the same reason.
        const double p = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
    return true;
}

Matrix translationMatrix(double x, double y, double z)
{
    Matrix m = identityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix scaleMatrix(double x, double y, double z)
{
    Matrix m = identityMatrix();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

Matrix rotationMatrix(double angle, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) return identityMatrix();
    x /= length;
    y /= length;
    z /= length;
    const double radians = angle * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    Matrix m = identityMatrix();
    // A turn of 90 degrees about z has c = 0, s = 1 and t = 1, so m[1] = 1 and m[4] = -1: the x
    // axis turns onto the y axis.
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

Matrix frustumMatrix(double l, double r, double b, double t, double n, double f)
{
    // Starts from zeros, not the identity, because m[15] must be 0: with m[11] = -1, w becomes -z,
    // the distance in front of the eye.
    Matrix m{};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

Matrix orthoMatrix(double l, double r, double b, double t, double n, double f)
{
    Matrix m = identityMatrix();
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    // With the scale in m[0], x = l lands on -1 and x = r on 1.
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return m;
}

namespace {

void transform(const double m[16], const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

} // namespace

bool gluProject(double objX, double objY, double objZ, const double model[16], const double proj[16],
                const int viewport[4], double* winX, double* winY, double* winZ)
{
    const double obj[4] = {objX, objY, objZ, 1.0};
    double eye[4];
    double clip[4];
    transform(model, obj, eye);
    transform(proj, eye, clip);
    if (clip[3] == 0.0) return false;
    // Maps -1…1 to 0…1, so 0 lands at 400 in a viewport 800 wide that starts at 0.
    const double x = clip[0] / clip[3] * 0.5 + 0.5;
    const double y = clip[1] / clip[3] * 0.5 + 0.5;
    const double z = clip[2] / clip[3] * 0.5 + 0.5;
    *winX = viewport[0] + x * viewport[2];
    *winY = viewport[1] + y * viewport[3];
    *winZ = z;
    return true;
}

bool gluUnProject(double winX, double winY, double winZ, const double model[16], const double proj[16],
                  const int viewport[4], double* objX, double* objY, double* objZ)
{
    Matrix pm;
    Matrix mm;
    for (int i = 0; i < 16; ++i) {
        pm[i] = proj[i];
        mm[i] = model[i];
    }
    Matrix inverse;
    if (!invert(multiply(pm, mm), inverse)) return false;
    if (viewport[2] == 0 || viewport[3] == 0) return false;
    // Undoes the viewport step of gluProject: 400 of 800 gives 0.5 * 2 - 1 = 0.
    const double ndc[4] = {(winX - viewport[0]) / viewport[2] * 2.0 - 1.0,
                           (winY - viewport[1]) / viewport[3] * 2.0 - 1.0, winZ * 2.0 - 1.0, 1.0};
    double out[4];
    transform(inverse.data(), ndc, out);
    if (out[3] == 0.0) return false;
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return true;
}

} // namespace Platform::GL
