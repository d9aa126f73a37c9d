// One loaded model and one prototype mesh per model file name, so that every character of a kind shares them.
#pragma once

#include "shell/zmvoHolder.h"
#include <d3d9.h>

#include <map>
#include <string>

class zmvoMS3DModel;
class zmvoSkinnedMesh;

// Filled on the engine thread during start-up; each character then copies a prototype with
// zmvoSkinnedMesh::operator=. The models and prototypes, with the prototypes' Direct3D objects, live until the
// process ends: the cache never deletes them, not even in its destructor. Names are compared exactly, letter case
// included.
class zmvoModelCache
{
  public:
    zmvoModelCache();
    // Frees the maps' entries only.
    ~zmvoModelCache();
    zmvoModelCache(const zmvoModelCache&) = delete;
    zmvoModelCache& operator=(const zmvoModelCache&) = delete;

    // The prototype or model stored under the name, or NULL.
    zmvoSkinnedMesh* FindMesh(const char* szName) const;
    zmvoMS3DModel* FindModel(const char* szName) const;
    // Makes sure a model and a prototype mesh exist under the name: a name with a prototype is left alone; the
    // model is read from the FILE resource iResourceId only when none is stored yet; a new prototype is built from
    // the model with its effect. A model that fails to load, or a prototype whose construction fails, is stored
    // all the same. Called by the character constructors when they have a device.
    void AddModel(IDirect3DDevice9* pDevice, const char* szName, int iResourceId);
    // Stores under a name not yet present; false, nothing stored, for a name that is.
    bool InsertModel(const char* szName, zmvoMS3DModel* pModel);
    bool InsertMesh(const char* szName, zmvoSkinnedMesh* pMesh);

    std::map<std::string, zmvoMS3DModel*> m_mapModels;   // the loaded models; never deleted
    std::map<std::string, zmvoSkinnedMesh*> m_mapMeshes; // the prototype meshes; never deleted
};

// The one cache, created at static initialisation and deleted once at process exit.
extern zmvoHolder<zmvoModelCache> swModelCache;
