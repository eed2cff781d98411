// Replaces the C allocator's entry points and every global operator new/delete in
// the benchmark binary, so that each allocation anyone in the process makes (our
// code, libstdc++, Mesa, GLU, freeglut, SDL, Assimp) passes through here and is
// counted once. Blocks come from glibc's own allocator (__libc_malloc and friends),
// so free() and malloc_usable_size() keep working on them whoever calls them.
//
// Nothing here may allocate, lock or call back into the functions it defines:
// the counter is a lock-free atomic that is constant-initialised, so it is ready
// before the first allocation of the dynamic loader and safe on any thread.

#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

std::atomic<std::uint64_t> gAllocations{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the counter must not take a lock inside the allocator");

// Counts only blocks actually handed out, so a failed request leaves no trace.
void* counted(void* block) noexcept {
    if (block != nullptr) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

bool isPowerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// What operator new must do when memory runs out: ask the new-handler for room
// and try again, or throw when there is none.
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    const std::size_t bytes = size != 0 ? size : 1; // every new gives a distinct block
    for (;;) {
        void* block = alignment == 0 ? __libc_malloc(bytes) : __libc_memalign(alignment, bytes);
        if (block != nullptr) {
            return counted(block);
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

std::size_t alignmentOf(std::align_val_t alignment) {
    return static_cast<std::size_t>(alignment);
}

} // namespace

std::uint64_t AllocationCounter::allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}

// The C allocator.

extern "C" void* malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

// realloc(p, 0) frees and hands nothing out; any other call gives a block, moved
// or not, and counts as the allocation it stands for.
extern "C" void* realloc(void* block, std::size_t size) noexcept {
    return counted(__libc_realloc(block, size));
}

extern "C" void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

extern "C" void free(void* block) noexcept {
    __libc_free(block);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) {
        return EINVAL;
    }
    void* block = counted(__libc_memalign(alignment, size));
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

extern "C" void* valloc(std::size_t size) noexcept {
    return counted(__libc_valloc(size));
}

extern "C" void* pvalloc(std::size_t size) noexcept {
    return counted(__libc_pvalloc(size));
}

// The C++ allocator.

void* operator new(std::size_t size) {
    return allocateOrThrow(size, 0);
}

void* operator new[](std::size_t size) {
    return allocateOrThrow(size, 0);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, 0);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, alignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, alignmentOf(alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, alignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, alignmentOf(alignment));
}

void operator delete(void* block) noexcept {
    __libc_free(block);
}

void operator delete[](void* block) noexcept {
    __libc_free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    __libc_free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
