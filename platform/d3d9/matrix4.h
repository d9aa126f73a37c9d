// 4x4 matrix helpers that the device and D3DX share.
#pragma once

#include <d3d9types.h>

namespace platform::d3d9
{

// Writes the adjugate of a (the transposed matrix of cofactors, so that a^-1 = adj / det) into adj and returns
// the determinant of a.
float adjugate(const D3DMATRIX& a, D3DMATRIX& adj);

} // namespace platform::d3d9
