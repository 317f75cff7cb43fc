/* memchr and strlen with WebAssembly SIMD, in place of the C library's,
 * which go a byte or a word at a time. The converter finds line ends and
 * markup characters with memchr and the C entry measures the page with
 * strlen, and natively both are vectorised; these keep the module from
 * losing that.
 *
 * strlen reads the aligned 16-byte blocks that hold the text, so it may
 * read up to 15 bytes past the terminator: they lie in the same block, and
 * a WebAssembly memory is a whole number of 64 KiB pages, so never outside
 * it. */
#include <stddef.h>
#include <stdint.h>
#include <wasm_simd128.h>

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
