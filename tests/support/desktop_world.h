// The physics world of a desktop as the engine builds it, stepped as the frame steps it, and the view the desktop
// is drawn in before the camera moves.
#pragma once

#include "desktop/DesktopItem.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "engine/zmvoEngine.h"

#include <d3d9.h>
#include <memory>
#include <vector>

namespace zmvo_test
{

// n items laid out in columns of ten, 75 units apart from the top left of the standard screen, with a 60 x 26 title
// each: a desktop's items without a device, for the physics alone.
std::vector<DesktopItem> laid_out_items(size_t n);

// The start-up's render states and projection for the screen metrics as they are, the engine's overview view and
// full ambient light on `device`: the desktop's picture as the first frame would show it.
void use_overview(IDirect3DDevice9* device);

class DesktopWorld
{
  public:
    enum class Wrapper
    {
        Own,     // a wrapper of the world's own, freed with it
        Program, // the program's one wrapper, which the desktop's drawing reads; emptied of an earlier world first
    };

    // An engine that has built nothing yet. It holds a reference on `device` (may be empty) for the wrapper's box
    // mesh and the physics view; its shut-down gives it back.
    explicit DesktopWorld(IDirect3DDevice9* device = nullptr, Wrapper wrapper = Wrapper::Own);
    // Shuts the engine down unless the test did.
    ~DesktopWorld();
    DesktopWorld(const DesktopWorld&) = delete;
    DesktopWorld& operator=(const DesktopWorld&) = delete;

    // The engine's TokamakInit over the items: identifiers, an icon and a title body for each, the fixed bodies.
    void build(std::vector<DesktopItem>& items);
    // `frames` fixed steps of the simulator, without the fall test.
    void step(int frames);
    // `frames` frames of physics as the frame runs them: a step, then the wrapper's fall test.
    void run_frames(int frames);

    zmvoEngine& engine()
    {
        return engine_;
    }
    zmvoPhysicsIconWrapper& wrapper()
    {
        return *wrapper_;
    }

  private:
    std::unique_ptr<zmvoPhysicsIconWrapper> own_;
    zmvoPhysicsIconWrapper* wrapper_;
    zmvoEngine engine_;
};

} // namespace zmvo_test
