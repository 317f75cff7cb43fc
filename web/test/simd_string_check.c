/* web/src/simd_string.c's functions against byte-at-a-time references:
 * every length to 300 at every alignment, overlapping moves both ways,
 * searches that find the byte at every place or not at all. Built by
 * web/build.sh --test (build-web/lowmem/simd_string_check.js) and run by
 * web/test/simd_string.test.mjs; prints the first case that fails. Compiled
 * without built-in functions, so that the references stay loops. */
#include <stdio.h>
#include <string.h>

enum { kRoom = 512 };
static unsigned char a[kRoom], b[kRoom], expect[kRoom];

static void fill(unsigned char* p, unsigned seed) {
  for (int i = 0; i < kRoom; ++i) p[i] = (unsigned char)(seed * 131u + (unsigned)i * 7u + 1u);
}

static int same(const unsigned char* x, const unsigned char* y) {
  for (int i = 0; i < kRoom; ++i) {
    if (x[i] != y[i]) return 0;
  }
  return 1;
}

int main(void) {
  for (size_t n = 0; n <= 300; ++n) {
    for (size_t to = 0; to < 17; ++to) {
      for (size_t from = 0; from < 17; ++from) {
        fill(a, 1);
        fill(b, 2);
        for (int i = 0; i < kRoom; ++i) expect[i] = a[i];
        for (size_t i = 0; i < n; ++i) expect[to + i] = b[from + i];
        if (memcpy(a + to, b + from, n) != a + to || !same(a, expect)) {
          printf("memcpy: %zu bytes from offset %zu to offset %zu\n", n, from, to);
          return 1;
        }
      }
      /* Moves within one buffer, the source up to 40 bytes either side. */
      for (int shift = -40; shift <= 40; ++shift) {
        const size_t from = 100 + to, into = (size_t)((int)from + shift);
        fill(a, 3);
        for (int i = 0; i < kRoom; ++i) expect[i] = a[i];
        unsigned char moved[kRoom];
        for (size_t i = 0; i < n; ++i) moved[i] = a[from + i];
        for (size_t i = 0; i < n; ++i) expect[into + i] = moved[i];
        if (memmove(a + into, a + from, n) != a + into || !same(a, expect)) {
          printf("memmove: %zu bytes from offset %zu to offset %zu\n", n, from, into);
          return 1;
        }
      }
      fill(a, 4);
      for (int i = 0; i < kRoom; ++i) expect[i] = a[i];
      for (size_t i = 0; i < n; ++i) expect[to + i] = 0xA5;
      if (memset(a + to, 0x1A5, n) != a + to || !same(a, expect)) {
        printf("memset: %zu bytes at offset %zu\n", n, to);
        return 1;
      }
      /* memchr finding the byte at each place, or nowhere; strlen of each
       * length. */
      for (size_t at = 0; at <= n; ++at) {
        for (int i = 0; i < kRoom; ++i) a[i] = 'x';
        if (at < n) a[to + at] = 'y';
        a[to + n] = 'y'; /* past the n: must not be found */
        const void* found = memchr(a + to, 'y', n);
        if (found != (at < n ? (const void*)(a + to + at) : NULL)) {
          printf("memchr: %zu bytes at offset %zu, the byte at %zu\n", n, to, at);
          return 1;
        }
      }
      for (int i = 0; i < kRoom; ++i) a[i] = 'x';
      a[to + n] = '\0';
      if (strlen((const char*)a + to) != n) {
        printf("strlen: %zu characters at offset %zu\n", n, to);
        return 1;
      }
    }
  }
  printf("memcpy, memmove, memset, memchr and strlen agree with the references\n");
  return 0;
}
