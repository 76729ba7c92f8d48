#pragma once

#include "Platform/UI/OpenGL/Math/GLMath.h"

namespace Platform::GL {

// Multiplies the current context's current matrix by a 2-D orthographic
// projection (near −1, far 1), as GLU does (Platform/UI/OpenGL/GL.h).
void gluOrtho2D(double left, double right, double bottom, double top);

} // namespace Platform::GL
