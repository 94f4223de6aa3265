/* The game links stb's decoder from the system's libstb, which carries no coverage
   counters or sanitizer checks. The picture target builds the same version from its header
   instead, so the fuzzer sees inside the decoder and the sanitizers check it; the
   executable's own definitions take the place of the shared library's. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
