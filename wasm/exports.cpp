// Memory for the page's inputs: the page copies each text into a buffer from tw_alloc and
// frees it with tw_free once the call that reads it has returned.
#include <cstdlib>

#include "bridge.h"

TW_EXPORT("tw_alloc") void* tw_alloc(std::size_t bytes) { return std::malloc(bytes); }
TW_EXPORT("tw_free") void tw_free(void* p) { std::free(p); }
