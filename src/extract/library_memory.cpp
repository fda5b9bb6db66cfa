// zef_free: memory the library handed to a caller goes back to the heap it
// came from. On Windows a host may use another C runtime than the DLL, whose
// free would act on a heap of its own.
#include <cstdlib>

#include "zefarchiver/zefarchiver_c.h"

// The buffers handed out (ReadOneFileFromZef) come from calloc.
void zef_free(void* memory) { std::free(memory); }
