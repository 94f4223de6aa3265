/* stb's JPEG writer, built like the decoder beside it (stb_image_instrumented.c). */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
