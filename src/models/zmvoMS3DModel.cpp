/*
 * Finds a zlib-packed archive in the executable's FILE resources, unpacks one entry and turns its
 * bytes into vertex, triangle, group, material and joint lists. LoadFromResource drives this:
 * FindArchive lends the archive bytes, a zmvoResourcePack unpacks the entry into a temporary
 * buffer, and ParseMS3D reads that buffer through Ms3dReader, which checks bounds. The resource
 * number kept on the way lets ExtractFile fetch further entries, such as textures, from the same
 * archive. The indexed getters then hand out pointers into the lists, so a later successful parse
 * makes earlier pointers invalid.
 */
#include "models/zmvoMS3DModel.h"

#include "models/zmvoResourcePack.h"

namespace
{

// Every extraction unpacks into one buffer of this size; the largest entry is far smaller.
const unsigned long kExtractBufferSize = 2000000;

// Reads the file front to back and fails, rather than reading on, when a record would pass the end.
class Ms3dReader
{
  public:
    Ms3dReader(const unsigned char* pData, unsigned long uLength) : m_pData(pData), m_uLength(uLength), m_uPos(0) {}
    bool Read(void* pOut, unsigned long uSize)
    {
        // Compares by subtraction because m_uPos + uSize could wrap around. With 100 bytes and
        // m_uPos at 98, a read of 4 finds 2 left and fails without moving the position.
        if (m_uLength - m_uPos < uSize)
            return false;
        memcpy(pOut, m_pData + m_uPos, uSize);
        m_uPos += uSize;
        return true;
    }
    bool Count(WORD* pCount)
    {
        return Read(pCount, sizeof(WORD));
    }
    // A count of records of uSize bytes each must fit into what is left before anything is allocated for it.
    bool Fits(unsigned long uCount, unsigned long uSize) const
    {
        // Dividing avoids the overflow a product could have: with 100 bytes left, 6 records of 15
        // bytes fit and 7 do not.
        return uCount <= (m_uLength - m_uPos) / uSize;
    }

  private:
    const unsigned char* m_pData;
    unsigned long m_uLength;
    // Never exceeds m_uLength, which keeps the unsigned subtractions above from wrapping.
    unsigned long m_uPos;
};

// Lends the bytes of a FILE resource. They belong to the loaded module, so callers must neither
// free nor write them. On failure the outputs stay as they were.
bool FindArchive(int iResourceId, const void** ppData, unsigned long* pSize)
{
    HMODULE hModule = GetModuleHandleA(NULL);
    HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(iResourceId), "FILE");
    if (hResource == NULL)
        return false;
    HGLOBAL hData = LoadResource(hModule, hResource);
    const void* pData = hData != NULL ? LockResource(hData) : NULL;
    if (pData == NULL)
        return false;
    *ppData = pData;
    *pSize = SizeofResource(hModule, hResource);
    return true;
}

} // namespace

// A resource number of -1 means that no resource was asked for yet, which sends ExtractFile to the
// pack file instead.
zmvoMS3DModel::zmvoMS3DModel() : m_fAnimationFPS(24.0f), m_iTotalFrames(0), m_iResourceId(-1)
{
    m_szPackFile[0] = '\0';
}

zmvoMS3DModel::~zmvoMS3DModel() {}

bool zmvoMS3DModel::LoadFromResource(const char* pszName, int iResourceId)
{
    // Stored before the lookup, so even after a failed load ExtractFile searches this resource and
    // not m_szPackFile.
    m_iResourceId = iResourceId;
    const void* pArchive = NULL;
    unsigned long uArchiveSize = 0;
    if (!FindArchive(iResourceId, &pArchive, &uArchiveSize))
        return false;
    unsigned char* pBuffer = static_cast<unsigned char*>(malloc(kExtractBufferSize));
    if (pBuffer == NULL)
        return false;
    // Capacity going in, unpacked size coming out; ParseMS3D needs the latter as its bound.
    unsigned long uLength = kExtractBufferSize;
    zmvoResourcePack pack;
    bool bResult = pack.ExtractFromMemory(pArchive, pszName, pBuffer, &uLength, uArchiveSize);
    // An entry that unpacks but is no MS3D file leaves the model as it was; the extraction still counts.
    if (bResult)
        ParseMS3D(pBuffer, uLength);
    free(pBuffer);
    return bResult;
}

// Uses the resource archive once a number is set, otherwise the archive file named by
// m_szPackFile. An empty file name makes the extraction fail. There is no fallback from the
// resource to the file.
bool zmvoMS3DModel::ExtractFile(const char* pszName, void* pDest, unsigned long* pDestLen)
{
    zmvoResourcePack pack;
    if (m_iResourceId != -1)
    {
        const void* pArchive = NULL;
        unsigned long uArchiveSize = 0;
        if (!FindArchive(m_iResourceId, &pArchive, &uArchiveSize))
            return false;
        return pack.ExtractFromMemory(pArchive, pszName, pDest, pDestLen, uArchiveSize);
    }
    memcpy(pack.m_szPackFile, m_szPackFile, sizeof(pack.m_szPackFile));
    // The copied path is cut at the last byte, so it is a terminated string whatever m_szPackFile
    // held.
    pack.m_szPackFile[sizeof(pack.m_szPackFile) - 1] = '\0';
    return pack.Extract(pszName, pDest, pDestLen);
}

bool zmvoMS3DModel::ParseMS3D(const void* pData, unsigned long uLength)
{
    if (pData == NULL)
        return false;
    Ms3dReader in(static_cast<const unsigned char*>(pData), uLength);
    char szId[10];
    int iVersion = 0;
    // The tests run left to right, so the version is read only after the 10-byte identifier
    // matched. Together they take the first 14 bytes.
    if (!in.Read(szId, 10) || memcmp(szId, "MS3D000000", 10) != 0 || !in.Read(&iVersion, 4) || iVersion != 4)
        return false;

    // Everything is read into new lists first, so that a file cut short changes nothing.
    std::vector<Ms3dVertex> vVertices;
    std::vector<Ms3dTriangle> vTriangles;
    std::vector<Ms3dGroup> vGroups;
    std::vector<Ms3dMaterial> vMaterials;
    std::vector<Ms3dJoint> vJoints;
    float fFPS = 0.0f, fCurrentTime = 0.0f;
    int iTotalFrames = 0;

    WORD uCount = 0;
    if (!in.Count(&uCount) || !in.Fits(uCount, sizeof(Ms3dVertex)))
        return false;
    vVertices.resize(uCount);
    if (uCount != 0 && !in.Read(vVertices.data(), uCount * sizeof(Ms3dVertex)))
        return false;

    if (!in.Count(&uCount) || !in.Fits(uCount, sizeof(Ms3dTriangle)))
        return false;
    vTriangles.resize(uCount);
    if (uCount != 0 && !in.Read(vTriangles.data(), uCount * sizeof(Ms3dTriangle)))
        return false;

    // A group takes at least 36 bytes: 1 for flags, 32 for the name, 2 for the triangle count and
    // 1 for the material. Its index list comes on top and is checked separately once its length is
    // known.
    if (!in.Count(&uCount) || !in.Fits(uCount, 36))
        return false;
    vGroups.resize(uCount);
    for (Ms3dGroup& group : vGroups)
    {
        if (!in.Read(&group.flags, 1) || !in.Read(group.name, 32) || !in.Read(&group.numtriangles, 2) ||
            !in.Fits(group.numtriangles, sizeof(WORD)))
            return false;
        group.triangleIndices.resize(group.numtriangles);
        if (group.numtriangles != 0 && !in.Read(group.triangleIndices.data(), group.numtriangles * sizeof(WORD)))
            return false;
        // The material index follows the variable-length list in the file, so it can only be read
        // after it.
        if (!in.Read(&group.materialIndex, 1))
            return false;
    }

    if (!in.Count(&uCount) || !in.Fits(uCount, sizeof(Ms3dMaterial)))
        return false;
    vMaterials.resize(uCount);
    if (uCount != 0 && !in.Read(vMaterials.data(), uCount * sizeof(Ms3dMaterial)))
        return false;

    // The current time is not kept, but must be read to reach the frame total behind it.
    if (!in.Read(&fFPS, 4) || !in.Read(&fCurrentTime, 4) || !in.Read(&iTotalFrames, 4))
        return false;

    // The fixed part of a joint is 93 bytes: 1 + 32 + 32 + 12 + 12 + 2 + 2. Keyframes come on top.
    if (!in.Count(&uCount) || !in.Fits(uCount, 93))
        return false;
    vJoints.resize(uCount);
    for (Ms3dJoint& joint : vJoints)
    {
        if (!in.Read(&joint.flags, 1) || !in.Read(joint.name, 32) || !in.Read(joint.parentName, 32) ||
            !in.Read(joint.rotation, 12) || !in.Read(joint.position, 12) || !in.Read(&joint.numKeyFramesRot, 2) ||
            !in.Read(&joint.numKeyFramesTrans, 2))
            return false;
        // Names are used as strings: keep them terminated whatever the file holds.
        joint.name[31] = '\0';
        joint.parentName[31] = '\0';
        // The sum is formed in unsigned long because two counts can exceed a WORD: 65535 + 65535
        // is 131070.
        if (!in.Fits(static_cast<unsigned long>(joint.numKeyFramesRot) + joint.numKeyFramesTrans, sizeof(Ms3dKeyframe)))
            return false;
        joint.keyFramesRot.resize(joint.numKeyFramesRot);
        joint.keyFramesTrans.resize(joint.numKeyFramesTrans);
        if (joint.numKeyFramesRot != 0 &&
            !in.Read(joint.keyFramesRot.data(), joint.numKeyFramesRot * sizeof(Ms3dKeyframe)))
            return false;
        if (joint.numKeyFramesTrans != 0 &&
            !in.Read(joint.keyFramesTrans.data(), joint.numKeyFramesTrans * sizeof(Ms3dKeyframe)))
            return false;
    }
    for (Ms3dMaterial& material : vMaterials)
    {
        // Index 127 is the last byte of each 128-byte field, so both can be used as strings.
        material.texture[127] = '\0';
        material.alphamap[127] = '\0';
    }

    // Nothing can fail from here on. The old lists move into the locals and are freed on return.
    m_vVertices.swap(vVertices);
    m_vTriangles.swap(vTriangles);
    m_vGroups.swap(vGroups);
    m_vMaterials.swap(vMaterials);
    m_fAnimationFPS = fFPS;
    m_iTotalFrames = iTotalFrames;
    m_vJoints.swap(vJoints);
    return true;
}

int zmvoMS3DModel::GetNumVertices() const
{
    return static_cast<int>(m_vVertices.size());
}

// An index out of range leaves *ppVertex untouched, so callers set it to NULL first and test it
// afterwards. The other indexed getters work the same way.
void zmvoMS3DModel::GetVertex(int iIndex, const Ms3dVertex** ppVertex) const
{
    if (iIndex >= 0 && iIndex < static_cast<int>(m_vVertices.size()))
        *ppVertex = &m_vVertices[iIndex];
}

int zmvoMS3DModel::GetNumTriangles() const
{
    return static_cast<int>(m_vTriangles.size());
}

void zmvoMS3DModel::GetTriangle(int iIndex, const Ms3dTriangle** ppTriangle) const
{
    if (iIndex >= 0 && iIndex < static_cast<int>(m_vTriangles.size()))
        *ppTriangle = &m_vTriangles[iIndex];
}

int zmvoMS3DModel::GetNumGroups() const
{
    return static_cast<int>(m_vGroups.size());
}

void zmvoMS3DModel::GetGroup(int iIndex, const Ms3dGroup** ppGroup) const
{
    if (iIndex >= 0 && iIndex < static_cast<int>(m_vGroups.size()))
        *ppGroup = &m_vGroups[iIndex];
}

int zmvoMS3DModel::GetNumMaterials() const
{
    return static_cast<int>(m_vMaterials.size());
}

void zmvoMS3DModel::GetMaterial(int iIndex, const Ms3dMaterial** ppMaterial) const
{
    if (iIndex >= 0 && iIndex < static_cast<int>(m_vMaterials.size()))
        *ppMaterial = &m_vMaterials[iIndex];
}

int zmvoMS3DModel::GetNumJoints() const
{
    return static_cast<int>(m_vJoints.size());
}

void zmvoMS3DModel::GetJoint(int iIndex, const Ms3dJoint** ppJoint) const
{
    if (iIndex >= 0 && iIndex < static_cast<int>(m_vJoints.size()))
        *ppJoint = &m_vJoints[iIndex];
}

// Compares exactly, letter case included. The first of several joints with the same name wins;
// NULL or an unknown name gives -1.
int zmvoMS3DModel::FindJointByName(const char* pszName) const
{
    if (pszName == NULL)
        return -1;
    for (size_t i = 0; i < m_vJoints.size(); ++i)
        if (strcmp(m_vJoints[i].name, pszName) == 0)
            return static_cast<int>(i);
    return -1;
}

float zmvoMS3DModel::GetAnimationFPS() const
{
    return m_fAnimationFPS;
}

int zmvoMS3DModel::GetTotalFrames() const
{
    return m_iTotalFrames;
}
