// The browser build's navigation library, first part: what the facility uses before any mesh is built
// (the query filter every mesh starts with, and the library's allocator). Natively the library itself
// gives these; this file is compiled for the web only.
#ifdef __EMSCRIPTEN__

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cstdlib>

// Every area costs 1 and every polygon may be visited, as the library's own filter starts.
dtQueryFilter::dtQueryFilter() : m_includeFlags(0xffff), m_excludeFlags(0) {
    for (float& cost : m_areaCost) {
        cost = 1.0f;
    }
}

void* dtAlloc(size_t size, dtAllocHint) {
    return std::malloc(size);
}

void dtFree(void* pointer) {
    std::free(pointer);
}

#endif
