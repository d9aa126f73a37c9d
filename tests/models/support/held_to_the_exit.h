// What a model cache keeps to the process's end, held from a static list as well, so that once the cache's own
// maps are gone (a test's cache, or the program's at exit) a leak checker still finds it kept on purpose.
#pragma once

#include "models/zmvoModelCache.h"

#include <vector>

namespace zmvo_test
{

inline void hold_to_the_exit(const zmvoModelCache& cache)
{
    static std::vector<const void*>* held = new std::vector<const void*>;
    for (const auto& entry : cache.m_mapModels)
        held->push_back(entry.second);
    for (const auto& entry : cache.m_mapMeshes)
        held->push_back(entry.second);
}

} // namespace zmvo_test
