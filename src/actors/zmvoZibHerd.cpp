// The Zib herd: its making from the settings, its update and draw, and its end.
#include "actors/zmvoZibHerd.h"

#include "actors/zmvoZib.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"

#include <new>

// Builds the herd once from the settings, then passes each update and draw to its Zibs in the
// order they were made, with m_bPlainDraw also telling the update whether to skin on the
// processor.
zmvoZibHerd::zmvoZibHerd(IDirect3DDevice9* pDevice) : m_bPlainDraw(true)
{
    const int n = BoundedZibNumber(swSettings.Get() != nullptr ? swSettings->GetAdditionalZibNumber() : 0);
    m_vZibs.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        zmvoZib* pZib = new (std::nothrow) zmvoZib(pDevice);
        // Without memory for a further Zib the herd goes on with those already made.
        if (pZib == nullptr)
            break;
        // The walk area is set after construction: a screen 1024 wide gives 512, so |x| may reach
        // 504.
        pZib->m_fHalfWidth = m_fScreenWidth * 0.5f;
        pZib->m_fHalfDepth = m_fScreenHeight * 0.5f;
        m_vZibs.push_back(pZib);
    }
}

zmvoZibHerd::~zmvoZibHerd()
{
    for (zmvoZib* pZib : m_vZibs)
        delete pZib;
    m_vZibs.clear();
}

int zmvoZibHerd::BoundedZibNumber(int iSetting)
{
    if (iSetting < 0)
        return 0;
    return iSetting > kMaxZibs ? kMaxZibs : iSetting;
}

void zmvoZibHerd::Update(float fTime, float fElapsed)
{
    for (zmvoZib* pZib : m_vZibs)
        pZib->Update(fTime, fElapsed, nullptr, nullptr, false, false, m_bPlainDraw);
}

void zmvoZibHerd::Render()
{
    for (zmvoZib* pZib : m_vZibs)
        pZib->Render(m_bPlainDraw);
}
