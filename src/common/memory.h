// The memory module every allocation of the program goes through, with checked fills and copies.
#pragma once
#include <cstddef>
#include <cstdint>

extern int mem_error;  // 1: no memory; 2: a fill or copy was given a null pointer

// Allocates size bytes behind a header; null (mem_error = 1) when the system has no memory.
void* mem_get(size_t size);
// As mem_get, with the payload address a multiple of 2^k.
void* mem_get_aligned(size_t size, int k);
// Resizes a block keeping its contents; null block = mem_get, new size 0 = release and return null.
// On failure returns null (mem_error = 1) and leaves the old block valid.
void* mem_resize(void* block, size_t new_size);
// Frees a block from mem_get; block must not be null. Returns 1.
int mem_release(void* block);
// Frees a block from mem_get, or nothing for null: for releasing what may not have been made.
inline void mem_release_if(void* block)
{
    if (block) mem_release(block);
}
// The size asked for when the block was made or last resized.
size_t mem_size(const void* block);

// Copies count 32-bit words forward; 0 (mem_error = 2) for a null pointer.
int mem_copy32(void* dst, const void* src, uint32_t count);
// Sets count bytes to the low byte of value; 0 (mem_error = 2) for a null destination.
int mem_set8(void* dst, int value, uint32_t count);
// Stores value into count 32-bit words; 0 (mem_error = 2) for a null destination.
int mem_set32(void* dst, uint32_t value, uint32_t count);

// How many blocks are held now: made by mem_get and not yet released (tests).
size_t mem_blocks();
// Test hook: the n-th allocation of at least min_size bytes from now (1 = the next) fails; 0 switches it off.
void mem_fail_at(int n, size_t min_size = 0);
