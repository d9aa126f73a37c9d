// The drawable form of one MS3D model: vertex buffers, materials with their textures, the skeleton and its pose.
// zmvoSkinnedMesh.cpp holds construction from a model, the copy and the release of the device objects;
// zmvoSkinnedMeshSkeleton.cpp the skeleton, the baked keys, the animation frame and the processor skinning;
// zmvoSkinnedMeshRender.cpp the skinning effect, the per-group material and draw and the three draw paths.
//
// A prototype (one per model file, kept by the model cache until the process ends) creates and holds every
// Direct3D object. A character's copy, made with operator=, has its own vertex lists, joints and frame and borrows
// the prototype's Direct3D objects without a reference; no mesh ever releases them except a prototype's own
// CreateFromModel, which starts by releasing what it held. Engine thread only.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <string>
#include <vector>

#include <windows.h>

class zmvoMS3DModel;

// Vertex of the plain buffer, FVF 0x112 (XYZ | NORMAL | TEX1), 32 bytes.
struct MeshVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Vertex of the skinning buffer, FVF 0x1116 (XYZB1 | NORMAL | TEX1 | LASTBETA_UBYTE4), 36 bytes. The joint index
// is the model's signed bone id widened to 32 bits, read by the effect as four unsigned bytes (joint j: j, 0, 0,
// 0; none: FF FF FF FF).
struct SkinVertex
{
    float x, y, z;
    DWORD joint;
    float nx, ny, nz;
    float u, v;
};

static_assert(sizeof(MeshVertex) == 32, "the plain vertex is FVF 0x112");
static_assert(sizeof(SkinVertex) == 36, "the skinning vertex is FVF 0x1116");

// One model group: a run of unindexed triangles with one material, drawn as vertexCount / 3 triangles.
struct MeshGroup
{
    int materialSlot; // the model group's material index + 1: slot 0 is the default material
    int firstVertex;
    int vertexCount;
};

struct MeshMaterial
{
    D3DMATERIAL9 material;      // the model's colours, each with the material's transparency as alpha
    IDirect3DTexture9* texture; // NULL for none; created by the prototype, shared by its copies
    int sphereMap;              // 0 or 128 (the model's mode AND 0x80)
    float alpha;                // 1 = opaque; below 1 the group is blended
};

// A baked key: the file's key transform already multiplied by the joint's bindLocal, its time in frames.
struct JointRotationKey
{
    float frame;
    D3DXQUATERNION rotation;
};

struct JointPositionKey
{
    float frame; // the same as the rotation key of the same index
    D3DXVECTOR3 position;
};

// One joint, in the model's joint order; a parent always comes before its children.
struct MeshJoint
{
    int parent;                 // index in the same list, -1 for a root
    D3DXMATRIX bindLocal;       // bind pose relative to the parent
    D3DXMATRIX currentLocal;    // pose relative to the parent at the current frame
    D3DXMATRIX bindAbsolute;    // bind pose in model space
    D3DXMATRIX inverseBind;     // inverse of bindAbsolute
    D3DXMATRIX currentAbsolute; // pose in model space at the current frame
    D3DXMATRIX skinMatrix;      // inverseBind x currentAbsolute: moves a vertex from the bind pose into the pose
    // Shared by a prototype and all its copies, never written after the build and never freed before exit.
    JointRotationKey* rotationKeys;
    UINT rotationKeyCount;
    JointPositionKey* positionKeys;
    UINT positionKeyCount; // always equal to rotationKeyCount
};

// Rotation about x, then y, then z (row vectors), with the translation row set to translation.
void BuildJointMatrix(D3DXMATRIX* pOut, D3DXVECTOR3 vAngles, D3DXVECTOR3 vTranslation);

class zmvoSkinnedMesh
{
  public:
    // The skinning effect's bone palette holds this many joints; a mesh with more is skinned on the processor.
    static const int kPaletteJoints = 35;
    // The skinning effect lights a draw with at most this many lights.
    static const int kMaxLights = 12;

    zmvoSkinnedMesh();
    // Frees the lists only: the Direct3D objects belong to the prototype and live until the process ends.
    virtual ~zmvoSkinnedMesh();
    // An empty hook called after each material's texture has been made (the texture may be NULL).
    virtual void OnTextureLoaded(int iSlot, IDirect3DTexture9* pTexture);

    // Makes this mesh a character's copy of a prototype: own lists, joints and frame (frame 0, no processor
    // skinning), the prototype's Direct3D objects borrowed without a reference. The light count, light colours
    // and ambient factor stay this mesh's own.
    zmvoSkinnedMesh& operator=(const zmvoSkinnedMesh& prototype);
    zmvoSkinnedMesh(const zmvoSkinnedMesh&) = delete;

    // --- construction (zmvoSkinnedMesh.cpp) ---

    // Builds everything from the model; run on prototypes only. E_INVALIDARG without a device or a model (nothing
    // changes); E_FAIL when a vertex buffer cannot be made or filled (what was built so far stays) or when a
    // texture is neither in the model's archive nor on disk (the slots before it have their textures).
    HRESULT CreateFromModel(IDirect3DDevice9* pDevice, zmvoMS3DModel* pModel, const char* szBasePath);
    // Releases the Direct3D objects this mesh holds and empties it; always S_OK.
    HRESULT ReleaseDeviceObjects();
    // The bounding sphere of the bind-pose triangle corners.
    HRESULT ComputeBoundingSphere(D3DXVECTOR3* pCentre, float* pRadius);
    // Switches the processor skinning to the face normals; skins again when the setting changes.
    void SetFlatNormals(BOOL bFlat);
    int GetNumGroups() const;
    // Where a material's texture is looked for: the base path's folder followed by the texture's file name
    // (a leading ".\" or any folder of the texture name dropped).
    static std::string ComposeTexturePath(const char* szBasePath, const char* szTextureName);

    // --- skeleton and animation (zmvoSkinnedMeshSkeleton.cpp) ---

    // The joints of the model with their bind poses and baked keys. A joint whose parent is not listed before
    // it is a root; a joint whose key lists differ in length bakes the shorter count.
    void BuildSkeleton();
    // Puts the skeleton into the pose of a frame (negative: the bind pose). A frame within 0.04 of the current
    // one changes nothing, not even when processor skinning is asked for. Outside its keys a joint keeps its bind
    // pose. With bUpdateCpuVertices the plain vertex buffer is skinned afterwards.
    void SetAnimationFrame(float fFrame, bool bUpdateCpuVertices);
    // The address of a joint's model-space matrix at the current frame; stays valid and current until the
    // skeleton is rebuilt. False, *ppOut untouched, for an index outside the joints.
    bool GetJointTransform(int iIndex, const D3DXMATRIX** ppOut) const;
    // Skins the vertices on the processor into the plain vertex buffer, one joint per vertex. E_FAIL, nothing
    // changed, without the buffer or the model; a failed lock leaves the buffer as it was.
    HRESULT UpdateSoftwareSkinning();

    // --- drawing (zmvoSkinnedMeshRender.cpp) ---

    // Compiles the skinning effect for a prototype. A failure shows "CreateEffectFromIncludeFile() failed.
    // Aborting..." and ends the process with exit code -1. The result is whether the technique validates; false
    // without a device.
    bool CreateEffectFromIncludeFile(IDirect3DDevice9* pDevice);
    // Draws the mesh with the world, view and projection on the device and m_vAmbient set by the owner. A mesh
    // with joints is skinned and lit by the effect, from iNumLights eye-space light positions (at most
    // kMaxLights: more are drawn as kMaxLights); E_FAIL, nothing drawn, when the positions or the bone palette
    // are refused. A mesh without joints (the lantern) goes through the fixed-function pipeline from the plain
    // buffer and reads no light. A mesh with joints that has no effect, or more joints than the effect's palette
    // holds, is skinned on the processor and drawn plain.
    HRESULT Render(const D3DXVECTOR4* pLightPositions, int iNumLights);
    // The plain draw: the processor-skinned buffer through the fixed-function pipeline, lit by the device's
    // material and lights; clears texture stage 0 at the end. E_FAIL without a device or the plain buffer.
    HRESULT RenderSoftwareSkinned();
    // The material step of one group: its texture on stage 0, its colours to the effect, blending for a
    // translucent material, stage 0 modulating texture and diffuse. A group index beyond the groups takes the
    // default material.
    HRESULT SetGroupMaterial(unsigned int uGroup);
    // Draws one group's triangles from the current stream. E_FAIL without a device or for a group beyond the
    // groups.
    HRESULT DrawGroup(unsigned int uGroup);

    zmvoMS3DModel* m_pModel;                 // the model the mesh was built from; the model cache owns it
    IDirect3DDevice9* m_pDevice;             // not owned
    IDirect3DVertexBuffer9* m_pVertexBuffer; // plain vertices (MeshVertex); one per model, shared by the copies
    ID3DXEffect* m_pEffect; // the skinning effect of the prototype, shared by its copies; NULL until it is made
    std::vector<MeshVertex> m_vVertices;         // bind-pose vertices, three per triangle
    std::vector<MeshVertex> m_vAnimatedVertices; // the last processor skinning, as many as the buffers hold
    std::vector<MeshJoint> m_vJoints;
    std::vector<int> m_vVertexJoints;            // per vertex: the model vertex's bone id, -1 for none
    std::vector<D3DXVECTOR3> m_vFaceNormals;     // one unit normal per triangle, vertices 3t .. 3t+2
    std::vector<MeshGroup> m_vGroups;            // one per model group, in file order
    std::vector<MeshMaterial> m_vMaterials;      // slot 0: the default material; slot i + 1: the model's material i
    MeshMaterial m_DefaultMaterial;              // white, opaque, no texture
    std::vector<SkinVertex> m_vSkinVertices;     // what m_pSkinVertexBuffer holds
    IDirect3DVertexBuffer9* m_pSkinVertexBuffer; // the effect's vertices (SkinVertex), written once
    BOOL m_bFlatNormals;                         // the processor skinning takes the face normals
    float m_fCurrentFrame;                       // the frame last set; -1 = the bind pose
    int m_iNumLights;                            // lights of the last effect draw; 3 after construction
    std::vector<D3DXVECTOR4> m_vLightDiffuse;    // light colours, (1, 1, 1, 1) three times; the effect reads the first
    D3DXVECTOR4 m_vAmbient;                      // ambient factor of the effect; written by the owner before each draw
};
