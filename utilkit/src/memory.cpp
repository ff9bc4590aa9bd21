// The library's heap: blocks handed between the program and the library are
// obtained and released here, through the caller's pointer variable.
#include "utilkit/utilkit.h"

#include <cstdlib>

extern "C" {

void* ALLOCATE(void** pointer, size_t size) {
    if (!pointer)
        return nullptr;
    // A zero-byte request still gets a block of its own, so the result is
    // null only when the heap is exhausted.
    *pointer = std::malloc(size ? size : 1);
    return *pointer;
}

void* ReALLOCATE(void** pointer, size_t size) {
    if (!pointer)
        return nullptr;
    // realloc(p, 0) frees p on some C libraries and not on others; a minimal
    // block keeps the pointer valid everywhere.
    void* resized = std::realloc(*pointer, size ? size : 1);
    if (!resized) {
        // The caller's pointer is cleared on failure; the old block would be
        // unreachable, so it is released rather than leaked.
        std::free(*pointer);
        *pointer = nullptr;
        return nullptr;
    }
    *pointer = resized;
    return resized;
}

void MDEALLOCATE(void** pointer) {
    if (!pointer || !*pointer)
        return;
    std::free(*pointer);
    *pointer = nullptr;
}

} // extern "C"
