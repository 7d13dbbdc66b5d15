// The stb implementations the engine uses, compiled into the browser build.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
