// Skinned mesh construction: vertices, buffers and materials from an MS3D model, the copy and the release.
#include "models/zmvoSkinnedMesh.h"

#include "models/zmvoMS3DModel.h"

#include <cstdlib>
#include <cstring>

namespace
{

// 32 bytes a vertex: position 12, normal 12, one texture coordinate pair 8. MeshVertex must match
// this layout.
const DWORD kPlainFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// The single blend value after the position is declared as four packed bytes, which is where
// SkinVertex keeps its joint number. The field order of SkinVertex has to follow this format.
const DWORD kSkinFVF = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4;
const DWORD kDynamicWriteOnly = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// Textures are unpacked into one buffer of this size; the largest entry is far smaller.
const unsigned long kExtractBufferSize = 2000000;

// Takes only the first three floats; the fourth one of a model colour is replaced by fAlpha.
D3DCOLORVALUE ColourOf(const float* rgb, float fAlpha)
{
    D3DCOLORVALUE c;
    c.r = rgb[0];
    c.g = rgb[1];
    c.b = rgb[2];
    c.a = fAlpha;
    return c;
}

// A model material as the mesh keeps it, still without its texture.
MeshMaterial MaterialOf(const Ms3dMaterial& m)
{
    MeshMaterial out;
    out.material.Diffuse = ColourOf(m.diffuse, m.transparency);
    out.material.Ambient = ColourOf(m.ambient, m.transparency);
    out.material.Specular = ColourOf(m.specular, m.transparency);
    out.material.Emissive = ColourOf(m.emissive, m.transparency);
    out.material.Power = m.shininess;
    out.texture = NULL;
    // Non-zero (0x80) for a sphere-mapped material, not 1, so test it against zero.
    out.sphereMap = m.mode & 0x80;
    out.alpha = m.transparency;
    return out;
}

// The index of the last "/" or "\" in text, looked for from its last character down to its second; -1 for none.
int LastSeparator(const std::string& text)
{
    // Index 0 is not examined: "a/b" gives 1, while "/b" gives -1.
    for (int i = static_cast<int>(text.size()) - 1; i >= 1; --i)
        if (text[i] == '/' || text[i] == '\\')
            return i;
    return -1;
}

// Counts the corners the groups will emit: each listed triangle that exists and whose three vertices exist. A
// model whose groups list a triangle twice, or one it does not have, thus never writes past the lists.
size_t CountEmittedVertices(const zmvoMS3DModel& model)
{
    // CreateFromModel sizes its lists with this count and writes them without further checks. The
    // conditions for skipping a triangle must therefore stay the same in both places.
    size_t uCorners = 0;
    for (int g = 0; g < model.GetNumGroups(); ++g)
    {
        const Ms3dGroup* pGroup = NULL;
        model.GetGroup(g, &pGroup);
        if (pGroup == NULL)
            continue;
        for (WORD uTriangle : pGroup->triangleIndices)
        {
            const Ms3dTriangle* pTriangle = NULL;
            model.GetTriangle(uTriangle, &pTriangle);
            if (pTriangle == NULL)
                continue;
            bool bComplete = true;
            // The indices are unsigned, so only the upper bound needs a test. One bad corner drops
            // the whole triangle, which keeps the total a multiple of 3.
            for (int k = 0; k < 3; ++k)
                bComplete = bComplete && pTriangle->vertexIndices[k] < model.GetNumVertices();
            if (bComplete)
                uCorners += 3;
        }
    }
    return uCorners;
}

} // namespace

// Starts without model, device or buffers, with three white lights and no ambient light.
// CreateFromModel does the rest.
zmvoSkinnedMesh::zmvoSkinnedMesh()
    : m_pModel(NULL), m_pDevice(NULL), m_pVertexBuffer(NULL), m_pEffect(NULL), m_pSkinVertexBuffer(NULL),
      m_bFlatNormals(FALSE), m_fCurrentFrame(-1.0f), m_iNumLights(3), m_vLightDiffuse(3, D3DXVECTOR4(1, 1, 1, 1)),
      m_vAmbient(0, 0, 0, 0)
{
    // The default material fills slot 0 of m_vMaterials, for groups without a material, and any
    // slot not yet built.
    const D3DCOLORVALUE white = {1.0f, 1.0f, 1.0f, 1.0f};
    const D3DCOLORVALUE none = {0.0f, 0.0f, 0.0f, 0.0f};
    m_DefaultMaterial.material.Diffuse = white;
    m_DefaultMaterial.material.Ambient = white;
    m_DefaultMaterial.material.Specular = none;
    m_DefaultMaterial.material.Emissive = none;
    m_DefaultMaterial.material.Power = 0.0f;
    m_DefaultMaterial.texture = NULL;
    m_DefaultMaterial.sphereMap = 0;
    m_DefaultMaterial.alpha = 1.0f;
}

// Releases no Direct3D object. Meshes made by operator= hold the same raw pointers, so releasing
// them here would take them away from the others. ReleaseDeviceObjects is the explicit way.
zmvoSkinnedMesh::~zmvoSkinnedMesh() {}

// Does nothing here. CreateFromModel calls it after each attempt to load a texture, with NULL when
// the attempt gave none.
void zmvoSkinnedMesh::OnTextureLoaded(int /*iSlot*/, IDirect3DTexture9* /*pTexture*/) {}

// Copies the lists by value but the model, device, buffer, effect and texture pointers as they
// are, without AddRef. The copy borrows them: the prototype must outlive it, and the copy must not
// run ReleaseDeviceObjects or CreateFromModel, which would release references it does not own.
// Light count, light colours and ambient colour are not copied.
zmvoSkinnedMesh& zmvoSkinnedMesh::operator=(const zmvoSkinnedMesh& prototype)
{
    m_pModel = prototype.m_pModel;
    m_vFaceNormals = prototype.m_vFaceNormals;
    m_vGroups = prototype.m_vGroups;
    m_vMaterials = prototype.m_vMaterials;
    m_DefaultMaterial = prototype.m_DefaultMaterial;
    m_vSkinVertices = prototype.m_vSkinVertices;
    m_pSkinVertexBuffer = prototype.m_pSkinVertexBuffer;
    m_bFlatNormals = prototype.m_bFlatNormals;
    m_fCurrentFrame = prototype.m_fCurrentFrame;
    m_pDevice = prototype.m_pDevice;
    m_pVertexBuffer = prototype.m_pVertexBuffer;
    m_pEffect = prototype.m_pEffect;
    m_vVertices = prototype.m_vVertices;
    m_vAnimatedVertices = prototype.m_vAnimatedVertices;
    m_vJoints = prototype.m_vJoints;
    m_vVertexJoints = prototype.m_vVertexJoints;
    // Comes last because the pose has to be set on the joints and vertices just copied. The copy
    // thus starts at frame 0 whatever frame the prototype was on.
    SetAnimationFrame(0.0f, false);
    return *this;
}

// Builds vertex lists, face normals and groups, then the two vertex buffers, the skeleton and
// finally the materials. A failure returns at once and undoes nothing: what was created so far
// stays held until ReleaseDeviceObjects runs, which the next call does first.
HRESULT zmvoSkinnedMesh::CreateFromModel(IDirect3DDevice9* pDevice, zmvoMS3DModel* pModel, const char* szBasePath)
{
    if (pDevice == NULL || pModel == NULL)
        return E_INVALIDARG;
    // Must precede the two assignments below, since it sets both pointers to NULL. It also empties
    // the lists that are resized next.
    if (FAILED(ReleaseDeviceObjects()))
        return E_FAIL;
    m_pDevice = pDevice;
    m_pModel = pModel;

    const size_t uCorners = CountEmittedVertices(*pModel);
    m_vVertices.resize(uCorners);
    m_vSkinVertices.resize(uCorners);
    m_vVertexJoints.resize(uCorners);
    // One normal per triangle: 12 corners give 4 face normals.
    m_vFaceNormals.resize(uCorners / 3);
    m_vGroups.resize(pModel->GetNumGroups());

    // Every corner is a vertex of its own, so that it carries its triangle's normal and texture coordinates.
    int V = 0, F = 0;
    for (int g = 0; g < pModel->GetNumGroups(); ++g)
    {
        const Ms3dGroup* pGroup = NULL;
        pModel->GetGroup(g, &pGroup);
        MeshGroup& group = m_vGroups[g];
        // Shifts the index by one, so -1 for no material becomes slot 0, the default, and material
        // 0 becomes slot 1.
        group.materialSlot = pGroup->materialIndex + 1;
        group.firstVertex = V;
        for (WORD uTriangle : pGroup->triangleIndices)
        {
            const Ms3dTriangle* pTriangle = NULL;
            pModel->GetTriangle(uTriangle, &pTriangle);
            // A skipped triangle advances neither V nor F, so the lists stay dense.
            if (pTriangle == NULL)
                continue;
            const Ms3dVertex* pCorners[3] = {NULL, NULL, NULL};
            for (int k = 0; k < 3; ++k)
                pModel->GetVertex(pTriangle->vertexIndices[k], &pCorners[k]);
            if (pCorners[0] == NULL || pCorners[1] == NULL || pCorners[2] == NULL)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const Ms3dVertex& corner = *pCorners[k];
                const int iJoint = corner.boneId;
                SkinVertex& skin = m_vSkinVertices[V];
                skin.x = corner.vertex[0];
                skin.y = corner.vertex[1];
                skin.z = corner.vertex[2];
                // A joint of -1 becomes 0xFFFFFFFF here, while m_vVertexJoints below keeps the
                // signed value.
                skin.joint = static_cast<DWORD>(iJoint);
                skin.nx = pTriangle->vertexNormals[k][0];
                skin.ny = pTriangle->vertexNormals[k][1];
                skin.nz = pTriangle->vertexNormals[k][2];
                skin.u = pTriangle->s[k];
                skin.v = pTriangle->t[k];
                MeshVertex& plain = m_vVertices[V];
                plain.x = skin.x;
                plain.y = skin.y;
                plain.z = skin.z;
                plain.nx = skin.nx;
                plain.ny = skin.ny;
                plain.nz = skin.nz;
                plain.u = skin.u;
                plain.v = skin.v;
                m_vVertexJoints[V] = iJoint;
                ++V;
            }
            // V has already moved past the triangle, so its corners are the last three entries.
            // Each vector is read from three floats in a row starting at x, so x, y and z must
            // stay adjacent.
            const D3DXVECTOR3 p0(&m_vVertices[V - 3].x), p1(&m_vVertices[V - 2].x), p2(&m_vVertices[V - 1].x);
            const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
            D3DXVECTOR3 vCross;
            // The order of the edges sets the side the normal points to: edges (1,0,0) and (0,1,0)
            // give (0,0,1), swapped they give (0,0,-1).
            D3DXVec3Cross(&vCross, &e1, &e2);
            D3DXVec3Normalize(&m_vFaceNormals[F], &vCross);
            ++F;
        }
        // May be 0 when none of the group's triangles was usable; the group still keeps its place,
        // so mesh and model group numbers agree.
        group.vertexCount = V - group.firstVertex;
    }

    void* pData = NULL;
    // Default-pool buffers do not survive a device reset: they must be released before it and
    // created again afterwards.
    if (FAILED(pDevice->CreateVertexBuffer(V * sizeof(SkinVertex), kDynamicWriteOnly, kSkinFVF, D3DPOOL_DEFAULT,
                                           &m_pSkinVertexBuffer, NULL)))
        return E_FAIL;
    // Discarding is allowed because the buffer was created as dynamic, and the whole content is
    // written right after.
    if (FAILED(m_pSkinVertexBuffer->Lock(0, 0, &pData, D3DLOCK_DISCARD)))
        return E_FAIL;
    memcpy(pData, m_vSkinVertices.data(), V * sizeof(SkinVertex));
    if (FAILED(m_pSkinVertexBuffer->Unlock()))
        return E_FAIL;

    m_vAnimatedVertices.resize(V);
    if (FAILED(pDevice->CreateVertexBuffer(V * D3DXGetFVFVertexSize(kPlainFVF), kDynamicWriteOnly, kPlainFVF,
                                           D3DPOOL_DEFAULT, &m_pVertexBuffer, NULL)))
        return E_FAIL;

    BuildSkeleton();
    // The frame is -1 at this point, set by ReleaseDeviceObjects above.
    SetAnimationFrame(m_fCurrentFrame, false);
    // The earlier effect was released above, and AddModel creates the new one only after this
    // method returns.
    if (m_pEffect == NULL)
        UpdateSoftwareSkinning();

    // Slots that a failure below does not reach keep the default material, so that a group naming one still
    // draws.
    const int M = pModel->GetNumMaterials();
    // With 2 materials there are 3 slots: 0 for the default, 1 and 2 for the model's own.
    m_vMaterials.assign(M + 1, m_DefaultMaterial);
    for (int i = 0; i < M; ++i)
    {
        const int s = i + 1;
        const Ms3dMaterial* pMaterial = NULL;
        pModel->GetMaterial(i, &pMaterial);
        m_vMaterials[s] = MaterialOf(*pMaterial);
        // Without a texture name the slot is complete with its colours alone.
        if (pMaterial->texture[0] == '\0')
            continue;
        const std::string path = ComposeTexturePath(szBasePath, pMaterial->texture);

        // Without the buffer this texture is skipped; the others may still fit.
        void* pBuffer = malloc(kExtractBufferSize);
        if (pBuffer == NULL)
            continue;
        unsigned long uLength = kExtractBufferSize;
        IDirect3DTexture9* pTexture = NULL;
        bool bFromDisk = false;
        HRESULT hr = S_OK;
        // The archive is tried first, under the composed path: base ".\" and texture "skin.jpg"
        // look for an entry called ".\skin.jpg". Entry names must match it exactly, folder part
        // included. When the extraction fails, the same path is opened on disk.
        if (pModel->ExtractFile(path.c_str(), pBuffer, &uLength))
        {
            // A picture that cannot be decoded leaves the slot without texture; that is no error.
            D3DXCreateTextureFromFileInMemoryEx(pDevice, pBuffer, uLength, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                D3DX_FILTER_TRIANGLE, 0xFF000000, NULL, NULL, &pTexture);
        }
        else
        {
            bFromDisk = true;
            // The colour key 0xFF000000 turns opaque black texels transparent, as for pictures
            // from the archive. Managed textures, unlike the vertex buffers, survive a device
            // reset.
            hr = D3DXCreateTextureFromFileExA(pDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                              D3DX_FILTER_TRIANGLE, 0xFF000000, NULL, NULL, &pTexture);
        }
        // The slot takes over the reference to the texture; ReleaseDeviceObjects gives it back.
        m_vMaterials[s].texture = pTexture;
        OnTextureLoaded(s, pTexture);
        free(pBuffer);
        // Checked only after the buffer is freed, so the early return does not leak it. A missing
        // file ends the whole loading, and later materials keep the default.
        if (bFromDisk && FAILED(hr))
            return E_FAIL;
    }
    return S_OK;
}

// Gives back the references this mesh holds and empties it for a new CreateFromModel. The model is
// only forgotten, not deleted. Pointers are set to NULL after release, so a second call does no
// harm. Always returns S_OK.
HRESULT zmvoSkinnedMesh::ReleaseDeviceObjects()
{
    m_pModel = NULL;
    m_pDevice = NULL;
    if (m_pEffect != NULL)
    {
        m_pEffect->Release();
        m_pEffect = NULL;
    }
    if (m_pSkinVertexBuffer != NULL)
    {
        m_pSkinVertexBuffer->Release();
        m_pSkinVertexBuffer = NULL;
    }
    if (m_pVertexBuffer != NULL)
    {
        m_pVertexBuffer->Release();
        m_pVertexBuffer = NULL;
    }
    m_vSkinVertices.clear();
    m_vVertices.clear();
    m_vVertexJoints.clear();
    m_vFaceNormals.clear();
    m_vGroups.clear();
    // Textures are raw pointers, so clearing the list alone would lose their references.
    for (MeshMaterial& material : m_vMaterials)
        if (material.texture != NULL)
            material.texture->Release();
    m_vMaterials.clear();
    m_bFlatNormals = FALSE;
    m_fCurrentFrame = -1.0f;
    m_vJoints.clear();
    return S_OK;
}

HRESULT zmvoSkinnedMesh::ComputeBoundingSphere(D3DXVECTOR3* pCentre, float* pRadius)
{
    // An empty mesh still gets a defined answer: centre 0, radius 0.
    const D3DXVECTOR3 origin(0, 0, 0);
    // Uses m_vVertices, not the animated copy, so the sphere does not follow the current pose. The
    // stride passed below is 32 bytes, and the position has to lie at the same place in each
    // vertex.
    const D3DXVECTOR3* pFirst = m_vVertices.empty() ? &origin : reinterpret_cast<const D3DXVECTOR3*>(&m_vVertices[0].x);
    return D3DXComputeBoundingSphere(pFirst, static_cast<DWORD>(m_vVertices.size()), D3DXGetFVFVertexSize(kPlainFVF),
                                     pCentre, pRadius);
}

void zmvoSkinnedMesh::SetFlatNormals(BOOL bFlat)
{
    // Reduces the flag to TRUE or FALSE, so that 2 and TRUE count as the same setting and do not
    // start the skinning again.
    const BOOL bNormalised = bFlat ? TRUE : FALSE;
    if (bNormalised == m_bFlatNormals)
        return;
    m_bFlatNormals = bNormalised;
    UpdateSoftwareSkinning();
}

int zmvoSkinnedMesh::GetNumGroups() const
{
    return static_cast<int>(m_vGroups.size());
}

// Keeps the folder of the base path and joins it with the texture name. With base ".\", the name
// "C:\art\skin.jpg" becomes ".\skin.jpg". A NULL argument counts as empty, and a base without a
// separator adds no folder.
std::string zmvoSkinnedMesh::ComposeTexturePath(const char* szBasePath, const char* szTextureName)
{
    const std::string base = szBasePath != NULL ? szBasePath : "";
    const std::string name = szTextureName != NULL ? szTextureName : "";
    const int iBaseSeparator = LastSeparator(base);
    const std::string folder = iBaseSeparator >= 0 ? base.substr(0, iBaseSeparator + 1) : std::string();
    // A name relative to the model keeps its subfolders: ".\sub\a.jpg" loses only its first two
    // characters. Other names are cut down to the part after their last separator.
    if (name.compare(0, 2, ".\\") == 0)
        return folder + name.substr(2);
    const int iNameSeparator = LastSeparator(name);
    return folder + (iNameSeparator >= 0 ? name.substr(iNameSeparator + 1) : name);
}
