/* memcpy, memmove, memset, memchr and strlen for the WebAssembly build, in
 * place of the C library's.
 *
 * The converter appends a great many short pieces (a word, a tag, one
 * character) with memcpy. Compiled with bulk memory operations everywhere,
 * each copy of a length known only at run time is a memory.copy
 * instruction, which the engines carry out as a call into their runtime:
 * dear for a few bytes. So the library is compiled without them and calls
 * this memcpy, which copies up to 32 bytes with two overlapping loads and
 * stores, up to 128 in blocks of sixteen, and only longer ones with
 * memory.copy (this file alone is compiled with bulk memory, and without
 * link-time optimisation and built-in functions, so that what it defines is
 * what the library's calls reach and no loop here becomes a call to itself).
 * memset likewise. The C library's memchr and strlen go a byte or a word at
 * a time, where natively both are vectorised: the converter finds line ends
 * and markup characters with memchr and the C entry measures the page with
 * strlen.
 *
 * strlen reads the aligned 16-byte blocks that hold the text, so it may
 * read up to 15 bytes past the terminator: they lie in the same block, and
 * a WebAssembly memory is a whole number of 64 KiB pages, so never outside
 * it. */
#include <stddef.h>
#include <stdint.h>
#include <wasm_simd128.h>

/* Copies n bytes, n at most 32, every load before every store, so that the
 * two may overlap. */
static inline void copy_short(unsigned char* to, const unsigned char* from, size_t n) {
  if (n >= 16) {
    const v128_t head = wasm_v128_load(from), tail = wasm_v128_load(from + n - 16);
    wasm_v128_store(to, head);
    wasm_v128_store(to + n - 16, tail);
  } else if (n >= 8) {
    uint64_t head, tail;
    __builtin_memcpy(&head, from, 8);
    __builtin_memcpy(&tail, from + n - 8, 8);
    __builtin_memcpy(to, &head, 8);
    __builtin_memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    __builtin_memcpy(&head, from, 4);
    __builtin_memcpy(&tail, from + n - 4, 4);
    __builtin_memcpy(to, &head, 4);
    __builtin_memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const unsigned char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

void* memcpy(void* restrict destination, const void* restrict source, size_t n) {
  unsigned char* to = (unsigned char*)destination;
  const unsigned char* from = (const unsigned char*)source;
  if (n <= 32) {
    copy_short(to, from, n);
  } else if (n <= 128) {
    const v128_t tail = wasm_v128_load(from + n - 16);
    for (size_t i = 0; i + 16 < n; i += 16) wasm_v128_store(to + i, wasm_v128_load(from + i));
    wasm_v128_store(to + n - 16, tail);
  } else {
    __builtin_memmove(to, from, n); /* memory.copy */
  }
  return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
  if (n <= 32)
    copy_short((unsigned char*)destination, (const unsigned char*)source, n);
  else
    __builtin_memmove(destination, source, n); /* memory.copy, which may overlap */
  return destination;
}

void* memset(void* destination, int c, size_t n) {
  unsigned char* to = (unsigned char*)destination;
  if (n >= 16 && n <= 32) {
    const v128_t v = wasm_i8x16_splat((int8_t)c);
    wasm_v128_store(to, v);
    wasm_v128_store(to + n - 16, v);
  } else if (n < 16) {
    for (size_t i = 0; i < n; ++i) to[i] = (unsigned char)c;
  } else {
    __builtin_memset(to, c, n); /* memory.fill */
  }
  return destination;
}

void* memchr(const void* text, int c, size_t n) {
  const unsigned char* p = (const unsigned char*)text;
  const v128_t wanted = wasm_i8x16_splat((int8_t)c);
  for (; n >= 16; p += 16, n -= 16) {
    const uint32_t found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), wanted));
    if (found) return (void*)(p + __builtin_ctz(found));
  }
  for (; n > 0; ++p, --n) {
    if (*p == (unsigned char)c) return (void*)p;
  }
  return NULL;
}

size_t strlen(const char* text) {
  const uintptr_t start = (uintptr_t)text;
  const unsigned char* block = (const unsigned char*)(start & ~(uintptr_t)15);
  const v128_t zero = wasm_i8x16_splat(0);
  /* The bytes of the first block before the text do not count. */
  uint32_t found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(block), zero)) >> (start & 15);
  if (found) return (size_t)__builtin_ctz(found);
  for (;;) {
    block += 16;
    found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(block), zero));
    if (found) return (size_t)(block + __builtin_ctz(found) - (const unsigned char*)text);
  }
}
