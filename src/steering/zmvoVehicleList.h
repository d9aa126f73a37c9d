// The one program-wide register of the characters that move in the scene.
#pragma once

#include "shell/zmvoHolder.h"

#include <cstdint>
#include <vector>

class zmvoVehicle;

// Filled once during start-up and never shrinks. The characters' avoidance takes m_vVehicles as its group, the
// camera picks the character it follows through SelectNext. The vehicles belong to their creators.
class zmvoVehicleList
{
  public:
    zmvoVehicleList();
    virtual ~zmvoVehicleList();

    // Appends vehicle; no check for an empty pointer or one already registered.
    void Add(zmvoVehicle* vehicle);
    // Moves the selection one on, wrapping at the end. The index moves before use, so the first call selects the
    // second vehicle. An empty list sets the index to 0 and leaves the selected vehicle as it was.
    void SelectNext();

    std::vector<zmvoVehicle*> m_vVehicles; // registration order; not owned
    zmvoVehicle* m_pSelectedVehicle;       // chosen by the last SelectNext that found one; not owned
    std::int16_t m_sSelectedIndex;         // index of the selected vehicle
};

// The one list, created at static initialisation and deleted once at process exit.
extern zmvoHolder<zmvoVehicleList> swVehicleList;
