// Critical sections: a recursive pthread mutex placed in the caller's opaque CRITICAL_SECTION storage.
#include <new>
#include <pthread.h>

#include <windows.h>

// The mutex is built directly in the caller's bytes: a larger one would overwrite whatever follows
// the section, so a mismatch stops the build.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION), "the mutex must fit the opaque storage");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION), "the storage must align the mutex");
static_assert(sizeof(CRITICAL_SECTION) == 64, "CRITICAL_SECTION keeps its 64-byte layout");

namespace
{
pthread_mutex_t* mutex_of(LPCRITICAL_SECTION section)
{
    return reinterpret_cast<pthread_mutex_t*>(section->Opaque);
}
} // namespace

// Must run before the other three calls on a section, since they treat its bytes as a live mutex.
extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (lpCriticalSection == nullptr)
        return;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Lets the owning thread enter again without deadlock; each enter then needs its own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (lpCriticalSection->Opaque) pthread_mutex_t, &attributes);
    // The mutex keeps no tie to the attributes once initialised, so they can go at once.
    pthread_mutexattr_destroy(&attributes);
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (lpCriticalSection != nullptr)
        pthread_mutex_lock(mutex_of(lpCriticalSection));
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (lpCriticalSection != nullptr)
        pthread_mutex_unlock(mutex_of(lpCriticalSection));
}

// Ends the mutex but frees no memory: the storage belongs to the caller. No thread may still hold
// the section.
extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (lpCriticalSection != nullptr)
        pthread_mutex_destroy(mutex_of(lpCriticalSection));
}
