#include "models/zmvoResourcePack.h"

#include <zlib.h>

namespace
{

const unsigned long kEntryHeader = 36; // char[32] name, uint32 packed size

DWORD ReadLE32(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

} // namespace

zmvoResourcePack::zmvoResourcePack() : m_uRemaining(1), m_pPackData(NULL), m_uPackSize(0)
{
    // m_szPackFile is filled by the caller before an extraction from disk; keep it a valid empty string meanwhile.
    m_szPackFile[0] = '\0';
}

zmvoResourcePack::~zmvoResourcePack()
{
    if (m_pPackData != NULL)
    {
        free(m_pPackData);
        m_pPackData = NULL;
    }
}

bool zmvoResourcePack::LoadFile()
{
    if (m_szPackFile[0] == '\0')
        return false;
    FILE* pFile = fopen(m_szPackFile, "rb");
    if (pFile == NULL)
        return false;
    long lSize = -1;
    if (fseek(pFile, 0, SEEK_END) == 0)
        lSize = ftell(pFile);
    if (lSize <= 0 || fseek(pFile, 0, SEEK_SET) != 0)
    {
        fclose(pFile);
        return false;
    }
    m_pPackData = static_cast<unsigned char*>(malloc(static_cast<size_t>(lSize)));
    if (m_pPackData == NULL)
    {
        fclose(pFile);
        return false;
    }
    size_t uRead = fread(m_pPackData, 1, static_cast<size_t>(lSize), pFile);
    fclose(pFile);
    // A file that shrank while being read keeps only what was read.
    m_uPackSize = static_cast<unsigned long>(uRead);
    return true;
}

bool zmvoResourcePack::ExtractFromMemory(const void* pPackData, const char* pszName, void* pDest,
                                         unsigned long* pDestLen, unsigned long uPackSize)
{
    m_pPackData = static_cast<unsigned char*>(const_cast<void*>(pPackData));
    m_uPackSize = uPackSize;
    bool bResult = pPackData != NULL && Extract(pszName, pDest, pDestLen);
    // The bytes were lent: never let the destructor free them.
    m_pPackData = NULL;
    m_uPackSize = 0;
    return bResult;
}

bool zmvoResourcePack::Extract(const char* pszName, void* pDest, unsigned long* pDestLen)
{
    if (m_pPackData == NULL && !LoadFile())
        return false;
    if (pszName == NULL || m_uPackSize < 4)
        return false;
    m_uRemaining = ReadLE32(m_pPackData);
    if (m_uRemaining == 0)
        return false;
    unsigned long uOffset = 4;
    for (;;)
    {
        // Refuse an entry whose header or stream would reach past the end of the archive.
        if (m_uPackSize - uOffset < kEntryHeader)
            return false;
        const unsigned char* pEntry = m_pPackData + uOffset;
        DWORD uPacked = ReadLE32(pEntry + 32);
        if (uPacked > m_uPackSize - uOffset - kEntryHeader)
            return false;
        char szName[33];
        memcpy(szName, pEntry, 32);
        szName[32] = '\0';
        if (strcmp(szName, pszName) == 0)
        {
            uLongf uLength = *pDestLen;
            int iResult = uncompress(static_cast<Bytef*>(pDest), &uLength, pEntry + kEntryHeader, uPacked);
            if (iResult == Z_OK)
            {
                *pDestLen = uLength;
                return true;
            }
            char szText[1024];
            wsprintfA(szText, "Pas marche: uncompress returned %d", iResult);
            MessageBoxA(NULL, szText, "", MB_OK);
            return false;
        }
        // The walk ends only through the total; a total smaller than the sizes walked also ends it.
        if (uPacked >= m_uRemaining)
        {
            m_uRemaining = 0;
            return false;
        }
        m_uRemaining -= uPacked;
        uOffset += kEntryHeader + uPacked;
    }
}
