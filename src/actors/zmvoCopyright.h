// The credits overlay: the credits picture from Mavo's archive, fading in and out in the bottom-right corner of
// the full-screen view, run by its state machine through a fade, the time it is shown and the time it stays away.
#pragma once

#include "actors/zmvoStateMachine.h"
#include "shell/zmvoHolder.h"
#include <d3d9.h>
#include <d3dx9.h>

// Single: its three states keep their fade and timers in themselves. The engine loads the picture once at start-up
// and updates the overlay, which draws itself, inside the scene of every full-screen frame; a preview never does.
class zmvoCopyright
{
  public:
    // No device, picture or sprite; the fade state current (without its Enter), so that the first fade-in runs
    // from the values its Instance gives it.
    zmvoCopyright();
    // Releases the sprite and the picture; the device may be gone by then, which they tolerate.
    virtual ~zmvoCopyright();
    zmvoCopyright(const zmvoCopyright&) = delete;
    zmvoCopyright& operator=(const zmvoCopyright&) = delete;

    // Loads "copyright_256x128.bmp" from the archive of the cached model szModelName as a 256 x 128 picture whose
    // opaque black is transparent, and makes the sprite. 0 only when the model is not in the model cache; a
    // picture that cannot be had (missing, unreadable, no memory to unpack it) leaves the overlay empty, and its
    // states run on drawing nothing.
    int initCopyright(IDirect3DDevice9* pDevice, const char* szModelName);

    // One update of the state machine with the frame's milliseconds; the fade and shown states draw.
    void Update(unsigned uElapsedMs);
    // Draws the picture unscaled, 6 pixels from the right and bottom edges of the screen, white with fAlpha
    // (0..1) as its opacity. Nothing without a picture or a sprite.
    void Render(float fAlpha);
    void ChangeState(zmvoState<zmvoCopyright>* pNewState);

    IDirect3DDevice9* m_pDevice;                      // not owned; set by initCopyright
    IDirect3DTexture9* m_pTexture;                    // owned; empty when there is no picture
    ID3DXSprite* m_pSprite;                           // owned; empty until initCopyright, or when it cannot be made
    zmvoStateMachine<zmvoCopyright>* m_pStateMachine; // owned; empty only when no memory could be had for it
};

// The one credits overlay, made at static initialisation and deleted once at process exit.
extern zmvoHolder<zmvoCopyright> swCopyright;
