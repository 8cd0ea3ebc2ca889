// The functions engine.wasm exports to the page (ui/src/engine.ts is their one caller).
// Data crosses as UTF-8 bytes in the module's memory: the page copies its input into a buffer
// from tw_alloc, and reads results the module leaves in memory it owns until the next call.
#include <cstdlib>

#define TW_EXPORT(name) extern "C" __attribute__((export_name(name)))

TW_EXPORT("tw_alloc") void* tw_alloc(std::size_t bytes) { return std::malloc(bytes); }
TW_EXPORT("tw_free") void tw_free(void* p) { std::free(p); }
