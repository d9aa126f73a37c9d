#include "steering/zmvoVehicleList.h"

#include <cstddef>
#include <new>

// Without memory for it the holder stays empty and owns nothing, rather than static initialisation throwing.
zmvoHolder<zmvoVehicleList> swVehicleList(new (std::nothrow) zmvoVehicleList);

zmvoVehicleList::zmvoVehicleList() : m_pSelectedVehicle(nullptr), m_sSelectedIndex(0) {}

zmvoVehicleList::~zmvoVehicleList() = default;

void zmvoVehicleList::Add(zmvoVehicle* vehicle)
{
    m_vVehicles.push_back(vehicle);
}

void zmvoVehicleList::SelectNext()
{
    m_sSelectedIndex = static_cast<std::int16_t>(m_sSelectedIndex + 1);
    // Widened with its sign and compared unsigned: a negative index (after 16-bit wrap) counts as past the end.
    const std::size_t index = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_sSelectedIndex));
    if (index >= m_vVehicles.size())
        m_sSelectedIndex = 0;
    if (!m_vVehicles.empty())
        m_pSelectedVehicle = m_vVehicles[static_cast<std::size_t>(m_sSelectedIndex)];
}
