// One MilkShape 3D model of file version 4, with its records in the layout of the file, and the number of the
// resource archive it came from (its textures and the credits picture are fetched from the same archive).
#pragma once

#include <vector>

#include <windows.h>

// The records copied whole from the file are packed to its layout.
#pragma pack(push, 1)

struct Ms3dVertex
{
    BYTE flags;
    float vertex[3];
    signed char boneId; // joint that moves the vertex, -1 for none (signed on every target)
    BYTE referenceCount;
};

struct Ms3dTriangle
{
    WORD flags;
    WORD vertexIndices[3];
    float vertexNormals[3][3];
    float s[3];
    float t[3];
    BYTE smoothingGroup;
    BYTE groupIndex;
};

struct Ms3dMaterial
{
    char name[32];
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
    float transparency; // 1 = opaque
    BYTE mode;          // bit 0x80: sphere map
    char texture[128];
    char alphamap[128];
};

struct Ms3dKeyframe
{
    float time; // seconds
    float key[3];
};

#pragma pack(pop)

// Groups and joints own lists, so they keep the natural layout; the parser reads their file fields one by one.
struct Ms3dGroup
{
    BYTE flags;
    char name[32];
    WORD numtriangles;
    std::vector<WORD> triangleIndices;
    signed char materialIndex; // -1 for none
};

struct Ms3dJoint
{
    BYTE flags;
    char name[32];
    char parentName[32]; // empty for a root
    float rotation[3];   // Euler angles about x, y, z in radians
    float position[3];   // relative to the parent
    WORD numKeyFramesRot;
    WORD numKeyFramesTrans;
    std::vector<Ms3dKeyframe> keyFramesRot;
    std::vector<Ms3dKeyframe> keyFramesTrans;
};

static_assert(sizeof(Ms3dVertex) == 15, "vertex records are 15 bytes in the file");
static_assert(sizeof(Ms3dTriangle) == 70, "triangle records are 70 bytes in the file");
static_assert(sizeof(Ms3dMaterial) == 361, "material records are 361 bytes in the file");
static_assert(sizeof(Ms3dKeyframe) == 16, "keyframes are 16 bytes in the file");

class zmvoMS3DModel
{
  public:
    zmvoMS3DModel();
    virtual ~zmvoMS3DModel();

    // Loads the model from the named entry of the FILE resource iResourceId.
    bool LoadFromResource(const char* pszName, int iResourceId);
    // Unpacks another entry of the model's archive into the caller's buffer (*pDestLen: capacity in, size out).
    bool ExtractFile(const char* pszName, void* pDest, unsigned long* pDestLen);
    // Reads a whole MS3D file of uLength bytes. A wrong identifier or version, or counts reaching past the end,
    // return false and leave the model as it was.
    bool ParseMS3D(const void* pData, unsigned long uLength = static_cast<unsigned long>(-1));

    int GetNumVertices() const;
    void GetVertex(int iIndex, const Ms3dVertex** ppVertex) const;
    int GetNumTriangles() const;
    void GetTriangle(int iIndex, const Ms3dTriangle** ppTriangle) const;
    int GetNumGroups() const;
    void GetGroup(int iIndex, const Ms3dGroup** ppGroup) const;
    int GetNumMaterials() const;
    void GetMaterial(int iIndex, const Ms3dMaterial** ppMaterial) const;
    int GetNumJoints() const;
    void GetJoint(int iIndex, const Ms3dJoint** ppJoint) const;
    int FindJointByName(const char* pszName) const;
    float GetAnimationFPS() const;
    int GetTotalFrames() const;

    std::vector<Ms3dVertex> m_vVertices;
    std::vector<Ms3dTriangle> m_vTriangles;
    std::vector<Ms3dGroup> m_vGroups;
    std::vector<Ms3dMaterial> m_vMaterials;
    float m_fAnimationFPS;
    int m_iTotalFrames;
    std::vector<Ms3dJoint> m_vJoints;
    int m_iResourceId;
    char m_szPackFile[MAX_PATH];
};
