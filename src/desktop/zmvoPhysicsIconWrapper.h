// The rigid bodies of the desktop's icons and titles, in three lists: the icons in play, the icons that fell off
// the world, and the titles. The physics set-up fills it; the desktop drawing and the characters read and change it.
#pragma once

#include "shell/zmvoHolder.h"
#include "steering/Vec3.h"
#include <d3d9.h>
#include <d3dx9.h>
#include <tokamak.h>

#include <vector>

#include <windows.h>

// One record of a list, moved between lists as a whole copy: the claim, the size and the body go with it.
struct IconBody
{
    unsigned short iconID; // the desktop item's ID; 0 in every title record
    neRigidBody* body;     // the icon's or title's body in the simulator
    void* claimedBy;       // the character that claimed the icon; empty when nobody has, and in title records
    unsigned short width;  // the body's box width in world units
    unsigned short height; // the body's box depth in world units
};

class zmvoPhysicsIconWrapper
{
  public:
    zmvoPhysicsIconWrapper();
    // Releases the box mesh; with a simulator, frees every body (fallen, icons, titles) and destroys it.
    ~zmvoPhysicsIconWrapper();

    zmvoPhysicsIconWrapper(const zmvoPhysicsIconWrapper&) = delete;
    zmvoPhysicsIconWrapper& operator=(const zmvoPhysicsIconWrapper&) = delete;

    // Keeps the device and the simulator (which it then owns) and makes the debug box; the box's result.
    HRESULT Init(IDirect3DDevice9* pDevice, neSimulator* pSimulator);

    void ResetRecord(int iWidth, int iHeight);
    void AddIcon(unsigned short iconID, neRigidBody* pBody, int iWidth, int iHeight);
    void AddTitle(neRigidBody* pBody, int iWidth, int iHeight);

    std::vector<IconBody>& GetIcons()
    {
        return m_vIcons;
    }
    std::vector<IconBody>& GetFallenIcons()
    {
        return m_vFallenIcons;
    }
    std::vector<IconBody>& GetTitles()
    {
        return m_vTitles;
    }

    // The first icon in play claimed by pOwner; the fallen list is never searched. NULL when there is none.
    IconBody* FindIconClaimedBy(void* pOwner);

    // Moves the first icon in play whose body is below -200 physics units to the fallen list; one per call.
    void cleanupFallenIcons();

    // Puts a fallen icon back at rest 4 physics units above pPosition (world units, its y unused) and back into
    // play at the end of the icon list. An identifier with no fallen record changes nothing.
    void LastIconWasRecycled(unsigned short iconID, Vec3* pPosition);

    // Wire boxes of the icons in play and of the titles, with the debug render states already set.
    void RenderBodies();
    void RenderBodyList(std::vector<IconBody>& vList);

    neSimulator* GetSimulator() const
    {
        return m_pSimulator;
    }

  private:
    IDirect3DDevice9* m_pDevice;
    ID3DXMesh* m_pBoxMesh;     // 1 x 1 x 1 about the origin
    neSimulator* m_pSimulator; // owned
    IconBody m_ibRecord;       // scratch record filled before each append
    std::vector<IconBody> m_vFallenIcons;
    std::vector<IconBody> m_vIcons;
    std::vector<IconBody> m_vTitles;
};

extern zmvoHolder<zmvoPhysicsIconWrapper> swPhysicsIconWrapper;
