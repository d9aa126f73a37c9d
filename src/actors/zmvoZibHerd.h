// The herd: the Zibs that carry no lamp, made at start-up, updated and drawn every frame, deleted at shut-down.
#pragma once

#include <d3d9.h>

#include <vector>

class zmvoZib;

class zmvoZibHerd
{
  public:
    // The most Zibs a herd holds: the settings dialog's range ends there, and a larger number in the file would
    // only stall the start and the frames.
    static const int kMaxZibs = 50;

    // "Additional Zib Number" Zibs, bounded to 0..kMaxZibs, each with the screen's walk area.
    explicit zmvoZibHerd(IDirect3DDevice9* pDevice);
    // Deletes every Zib.
    virtual ~zmvoZibHerd();

    zmvoZibHerd(const zmvoZibHerd&) = delete;
    zmvoZibHerd& operator=(const zmvoZibHerd&) = delete;

    // Each Zib's update in turn: a Zib sees the moves and claims of the Zibs before it in the same frame.
    void Update(float fTime, float fElapsed);
    void Render();

    // The number of Zibs for a setting: below 0 none, above kMaxZibs kMaxZibs.
    static int BoundedZibNumber(int iSetting);

    bool m_bPlainDraw;             // true until the frame writes it before every update; handed to each Zib
    std::vector<zmvoZib*> m_vZibs; // in the order they were made; owned
};
