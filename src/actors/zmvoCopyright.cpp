#include "actors/zmvoCopyright.h"

#include "actors/zmvoCopyrightFadeState.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoModelCache.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstdlib>
#include <new>

// Without memory for it the holder stays empty and owns nothing, rather than static initialisation throwing.
zmvoHolder<zmvoCopyright> swCopyright(new (std::nothrow) zmvoCopyright);

namespace
{
const char kPictureName[] = "copyright_256x128.bmp";
const UINT kPictureWidth = 256;
const UINT kPictureHeight = 128;
const float kMargin = 6.0f; // from the screen's right and bottom edges
// Every extraction unpacks into a buffer of this size; the picture needs far less.
const unsigned long kExtractBufferSize = 2000000;
const D3DCOLOR kColourKey = 0xFF000000; // opaque black
} // namespace

zmvoCopyright::zmvoCopyright() : m_pDevice(NULL), m_pTexture(NULL), m_pSprite(NULL), m_pStateMachine(NULL)
{
    m_pStateMachine = new (std::nothrow) zmvoStateMachine<zmvoCopyright>(this);
    if (m_pStateMachine != NULL)
        m_pStateMachine->SetCurrentState(zmvoCopyrightFadeState::Instance());
}

zmvoCopyright::~zmvoCopyright()
{
    if (m_pSprite != NULL)
        m_pSprite->Release();
    if (m_pTexture != NULL)
        m_pTexture->Release();
    delete m_pStateMachine;
}

int zmvoCopyright::initCopyright(IDirect3DDevice9* pDevice, const char* szModelName)
{
    m_pDevice = pDevice;
    zmvoModelCache* pCache = swModelCache.Get();
    zmvoMS3DModel* pModel = pCache != NULL ? pCache->FindModel(szModelName) : NULL;
    if (pModel == NULL)
        return 0;

    // A second load replaces what the first made rather than leaking it.
    if (m_pSprite != NULL)
        m_pSprite->Release();
    if (m_pTexture != NULL)
        m_pTexture->Release();
    m_pSprite = NULL;
    m_pTexture = NULL;

    // Without the picture the overlay is only empty: no reason to end the screen saver, so a buffer that cannot
    // be had counts as a picture that is missing.
    unsigned char* pBuffer = static_cast<unsigned char*>(malloc(kExtractBufferSize));
    if (pBuffer != NULL)
    {
        unsigned long uLength = kExtractBufferSize;
        if (pModel->ExtractFile(kPictureName, pBuffer, &uLength))
        {
            if (FAILED(D3DXCreateTextureFromFileInMemoryEx(
                    pDevice, pBuffer, static_cast<UINT>(uLength), kPictureWidth, kPictureHeight, 1, 0, D3DFMT_UNKNOWN,
                    D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, kColourKey, NULL, NULL, &m_pTexture)))
                m_pTexture = NULL;
        }
        free(pBuffer);
    }

    if (FAILED(D3DXCreateSprite(pDevice, &m_pSprite)))
        m_pSprite = NULL;
    return 1;
}

void zmvoCopyright::Update(unsigned uElapsedMs)
{
    if (m_pStateMachine != NULL)
        m_pStateMachine->Update(static_cast<float>(uElapsedMs));
}

void zmvoCopyright::Render(float fAlpha)
{
    if (m_pSprite == NULL || m_pTexture == NULL)
        return;
    m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

    // A plain translation: the rotation about the picture's far corner turns by nothing.
    const D3DXVECTOR2 vScaling(1.0f, 1.0f);
    const D3DXVECTOR2 vRotationCentre(static_cast<float>(kPictureWidth), static_cast<float>(kPictureHeight));
    const D3DXVECTOR2 vTranslation(m_fScreenWidth - kPictureWidth - kMargin,
                                   m_fScreenHeight - kPictureHeight - kMargin);
    D3DXMATRIX matTransform;
    D3DXMatrixTransformation2D(&matTransform, NULL, 0.0f, &vScaling, &vRotationCentre, 0.0f, &vTranslation);
    m_pSprite->SetTransform(&matTransform);

    // The opacity's byte, truncated; bounded so that it never spills into the colour.
    const float fByte = fAlpha * 255.0f;
    const DWORD dwAlpha = fByte > 0.0f ? (fByte < 255.0f ? static_cast<DWORD>(fByte) : 255u) : 0u;
    m_pSprite->Draw(m_pTexture, NULL, NULL, NULL, dwAlpha * 0x1000000u + 0xFFFFFFu);
    m_pSprite->End();
}

void zmvoCopyright::ChangeState(zmvoState<zmvoCopyright>* pNewState)
{
    if (m_pStateMachine != NULL)
        m_pStateMachine->ChangeState(pNewState);
}
