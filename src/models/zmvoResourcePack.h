// A packed resource archive: a leading total, then named entries of one zlib stream each.
// Short-lived: made on the stack for one extraction, over lent bytes or over a file it reads itself.
#pragma once

#include <windows.h>

class zmvoResourcePack
{
  public:
    zmvoResourcePack();
    virtual ~zmvoResourcePack();

    // Reads the whole archive file named by m_szPackFile into memory that this object then owns.
    bool LoadFile();
    // Unpacks the entry called pszName from archive bytes the caller lends. uPackSize is the archive's length;
    // an entry reaching past it is refused. The lent bytes are never kept.
    bool ExtractFromMemory(const void* pPackData, const char* pszName, void* pDest, unsigned long* pDestLen,
                           unsigned long uPackSize = static_cast<unsigned long>(-1));
    // Unpacks the entry called pszName into pDest; *pDestLen holds the capacity on entry and the unpacked size
    // after a success. Loads m_szPackFile first when no archive is held.
    bool Extract(const char* pszName, void* pDest, unsigned long* pDestLen);

    DWORD m_uRemaining;          // the part of the total not yet walked
    char m_szPackFile[MAX_PATH]; // archive file on disk; filled by the caller
    unsigned char* m_pPackData;  // the archive bytes, or NULL
    unsigned long m_uPackSize;   // their length
};
