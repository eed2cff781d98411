#pragma once

#include <cstdint>

// Every heap allocation made by this process, on any thread (llvmpipe renders on
// threads of its own), since it started: malloc, calloc, realloc, the aligned
// variants and every operator new all count one each. Frees are not counted.
namespace AllocationCounter {
std::uint64_t allocations();
}
