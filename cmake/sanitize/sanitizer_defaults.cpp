// The sanitizer runtime's defaults for this program: options, and the system libraries' leaks that are not ours.
// Linked into every executable of a sanitizer build; the runtime asks for them before main.

extern "C"
{

// Allocation failures reach the code as they would without the sanitizer (a null pointer, std::bad_alloc), so that
// the paths that handle them are what runs. The leak checker leaves alone the thread-local blocks of libraries
// loaded at run time (the GL driver's): GCC 12's checker now and then reads a stale entry of glibc's table of them
// and dies at exit, and none of our memory is held only from there.
// UBSan's reports stop the process (-fno-sanitize-recover) with a stack.
__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:"
           "intercept_tls_get_addr=0";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return
#include "lsan_suppressions.inc"
        ;
}

// Libraries stay loaded to the end of the process: a leak report's frames in a library closed before (Mesa's driver
// goes with its last display) would be named by whatever module is mapped there at exit, or by none, and no
// suppression could match them.
__attribute__((visibility("default"), used)) int dlclose(void*)
{
    return 0;
}

} // extern "C"
