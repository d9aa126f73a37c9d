// The world matrix and the ambient of a walking character's draw.
#include "actors/zmvoCharacterPose.h"

namespace
{
const float kHalfPi = 1.57079632679f;
}

void ComposeCharacterWorld(const Vec3& vPosition, const Vec3& vForward, const Vec3& vSide, float fScale,
                           D3DXMATRIX* pWorld)
{
    D3DXMATRIX matScale, matTranslation, matTurn, matBasis;
    D3DXMatrixScaling(&matScale, fScale, fScale, fScale);
    D3DXMatrixTranslation(&matTranslation, vPosition.x, vPosition.y, vPosition.z);

    const D3DXVECTOR3 vHeading(vForward.x, vForward.y, vForward.z);
    const D3DXVECTOR3 vAcross(vSide.x, vSide.y, vSide.z);
    D3DXVECTOR3 vUnitSide, vUp;
    D3DXVec3Normalize(&vUnitSide, &vAcross);
    // Only the side is normalised, so vForward must come in at unit length and perpendicular to
    // it. Forward (1,0,0) with side (0,0,1) gives up (0,1,0).
    D3DXVec3Cross(&vUp, &vUnitSide, &vHeading);
    D3DXMatrixIdentity(&matBasis);
    matBasis._11 = vHeading.x;
    matBasis._12 = vHeading.y;
    matBasis._13 = vHeading.z;
    matBasis._21 = vUp.x;
    matBasis._22 = vUp.y;
    matBasis._23 = vUp.z;
    matBasis._31 = vUnitSide.x;
    matBasis._32 = vUnitSide.y;
    matBasis._33 = vUnitSide.z;

    // The turn takes the model's +z axis onto +x, which the basis then maps to the heading.
    D3DXMatrixRotationY(&matTurn, kHalfPi);
    D3DXMatrixMultiply(pWorld, &matTurn, &matBasis);
    // A uniform scale commutes with rotation, so it may follow the turn and basis, but it must
    // precede the translation or the position would be scaled too.
    D3DXMatrixMultiply(pWorld, pWorld, &matScale);
    D3DXMatrixMultiply(pWorld, pWorld, &matTranslation);
}

D3DXVECTOR4 CharacterAmbient(IDirect3DDevice9* pDevice, float fFactor)
{
    DWORD dwAmbient = 0;
    pDevice->GetRenderState(D3DRS_AMBIENT, &dwAmbient);
    const float s = fFactor / 255.0f;
    // Components may exceed 1: a red byte of 128 with factor 10 gives about 5.02.
    return D3DXVECTOR4(static_cast<float>((dwAmbient >> 16) & 0xFF) * s,
                       static_cast<float>((dwAmbient >> 8) & 0xFF) * s, static_cast<float>(dwAmbient & 0xFF) * s,
                       static_cast<float>((dwAmbient >> 24) & 0xFF) * s);
}

float CharacterScale(float fScreenHeight, float fDivisor, float fRadius)
{
    // Written as a negated test so that a NaN radius also yields 1.
    if (!(fRadius > 0.0f))
        return 1.0f;
    return fScreenHeight / (fDivisor * fRadius);
}
