// The model cache: models and prototype meshes by model file name.
#include "models/zmvoModelCache.h"

#include "models/zmvoMS3DModel.h"
#include "models/zmvoSkinnedMesh.h"

#include <new>
#include <vector>

// Without memory for it the holder stays empty and owns nothing, rather than static initialisation throwing.
zmvoHolder<zmvoModelCache> swModelCache(new (std::nothrow) zmvoModelCache);

namespace
{

template <class T> T* Find(const std::map<std::string, T*>& map, const char* szName)
{
    if (szName == NULL)
        return NULL;
    // The whole name is compared, however long: a name is never cut to a buffer's length.
    const typename std::map<std::string, T*>::const_iterator found = map.find(szName);
    return found == map.end() ? NULL : found->second;
}

template <class T> bool Insert(std::map<std::string, T*>& map, const char* szName, T* pObject)
{
    if (szName == NULL)
        return false;
    return map.emplace(szName, pObject).second;
}

} // namespace

zmvoModelCache::zmvoModelCache() {}

// The models and the prototypes stay alive: characters may still hold copies that borrow their Direct3D objects.
// They stay listed once the maps are gone, so that what the process keeps to its end is still held, on purpose,
// when a leak checker looks at exit.
zmvoModelCache::~zmvoModelCache()
{
    static std::vector<const void*>* pKept = new (std::nothrow) std::vector<const void*>;
    if (pKept == NULL)
        return;
    for (std::map<std::string, zmvoMS3DModel*>::const_iterator it = m_mapModels.begin(); it != m_mapModels.end(); ++it)
        pKept->push_back(it->second);
    for (std::map<std::string, zmvoSkinnedMesh*>::const_iterator it = m_mapMeshes.begin(); it != m_mapMeshes.end();
         ++it)
        pKept->push_back(it->second);
}

zmvoSkinnedMesh* zmvoModelCache::FindMesh(const char* szName) const
{
    return Find(m_mapMeshes, szName);
}

zmvoMS3DModel* zmvoModelCache::FindModel(const char* szName) const
{
    return Find(m_mapModels, szName);
}

bool zmvoModelCache::InsertModel(const char* szName, zmvoMS3DModel* pModel)
{
    return Insert(m_mapModels, szName, pModel);
}

bool zmvoModelCache::InsertMesh(const char* szName, zmvoSkinnedMesh* pMesh)
{
    return Insert(m_mapMeshes, szName, pMesh);
}

void zmvoModelCache::AddModel(IDirect3DDevice9* pDevice, const char* szName, int iResourceId)
{
    if (szName == NULL || FindMesh(szName) != NULL)
        return;
    zmvoMS3DModel* pModel = FindModel(szName);
    if (pModel == NULL)
    {
        pModel = new (std::nothrow) zmvoMS3DModel;
        if (pModel == NULL)
            return;
        pModel->LoadFromResource(szName, iResourceId);
        InsertModel(szName, pModel);
    }
    zmvoSkinnedMesh* pMesh = new (std::nothrow) zmvoSkinnedMesh;
    if (pMesh == NULL)
        return;
    pMesh->CreateFromModel(pDevice, pModel, ".\\");
    pMesh->CreateEffectFromIncludeFile(pDevice);
    InsertMesh(szName, pMesh);
}
