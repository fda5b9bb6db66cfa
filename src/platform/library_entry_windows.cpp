// The DLL's entry point. The library starts no threads and keeps nothing
// per thread, so it asks not to be called for each thread's start and end.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
