// zmvoEngine, the credits half: loading the credits overlay at start-up and its step in every full-screen frame.
#include "actors/zmvoCopyright.h"
#include "engine/zmvoEngine.h"
#include "shell/zmvoLog.h"
#include "shell/zmvoSettings.h"

namespace
{
// The model whose archive carries the credits picture.
const char kCreditsModel[] = "Mavo_06.ms3d";
} // namespace

int zmvoEngine::InitCredits()
{
    zmvoLog::Trace("-> Calling initCopyright()...");
    zmvoCopyright* pCredits = swCopyright.Get();
    if (pCredits == NULL || !pCredits->initCopyright(m_pDevice, kCreditsModel))
        return 0;
    zmvoLog::Trace("<- initCopyright() done.");
    return 1;
}

void zmvoEngine::UpdateCredits(DWORD dwFrameTime)
{
    if (swSettings->GetParentWindowHandle() != NULL)
        return;
    zmvoCopyright* pCredits = swCopyright.Get();
    if (pCredits != NULL)
        pCredits->Update(static_cast<unsigned>(dwFrameTime));
}
