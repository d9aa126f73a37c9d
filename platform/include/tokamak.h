// The physics kit: simulator, rigid and animated bodies, box geometry and its math types.
#pragma once
