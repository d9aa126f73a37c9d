#include "shell/zmvoModuleFolder.h"

#include <windows.h>

int zmvoGetModuleFolder(char* szFolder, size_t nSize)
{
    if (nSize == 0)
        return 0;
    szFolder[0] = '\0';
    char szModule[MAX_PATH] = {0};
    DWORD dwLength = GetModuleFileNameA(GetModuleHandleA(NULL), szModule, MAX_PATH);
    // A path that filled the whole buffer was cut: its folder would be wrong, so the current directory is used.
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return 0;
    int iCut = -1;
    for (int i = 0; szModule[i] != '\0'; ++i)
        if (szModule[i] == '\\' || szModule[i] == '/')
            iCut = i;
    if (iCut < 0 || static_cast<size_t>(iCut) + 2 > nSize)
        return 0;
    memcpy(szFolder, szModule, static_cast<size_t>(iCut) + 1);
    szFolder[iCut + 1] = '\0';
    return iCut + 1;
}
