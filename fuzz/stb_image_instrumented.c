/* The game links stb's decoder from the system's libstb, which carries no coverage
   counters or sanitizer checks. The picture target builds the same version from its header
   instead, so the fuzzer sees inside the decoder and the sanitizers check it; the
   executable's own definitions take the place of the shared library's. */
#include <stdlib.h>
#include <string.h>

static void *PoisonedMalloc(size_t size);
#define STBI_MALLOC(size) PoisonedMalloc(size)
#define STBI_REALLOC(p, size) realloc(p, size)
#define STBI_FREE(p) free(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

/* stb never clears its JPEG decoder state, so a Huffman table no DHT segment has defined
   holds what the heap held before, and the sanitizers see a scan decoding with it only
   when those leftovers happen to point out of bounds. Here such a table is filled so
   that its first use always does: every code misses the fast table and becomes an index
   thousands of entries past the arrays. A table a DHT segment defines overwrites all of
   it. */
static void *PoisonedMalloc(size_t size) {
  void *p = malloc(size);
  if (p != NULL && size == sizeof(stbi__jpeg)) {
    stbi__jpeg *j = (stbi__jpeg *)p;
    for (int slot = 0; slot < 4; ++slot) {
      stbi__huffman *tables[2] = {&j->huff_dc[slot], &j->huff_ac[slot]};
      for (int t = 0; t < 2; ++t) {
        memset(tables[t]->fast, 255, sizeof tables[t]->fast);
        for (int k = 0; k < 18; ++k)
          tables[t]->maxcode[k] = 0xffffffffu;
        for (int k = 0; k < 17; ++k)
          tables[t]->delta[k] = 4096;
      }
      memset(j->fast_ac[slot], 0, sizeof j->fast_ac[slot]);
    }
  }
  return p;
}
