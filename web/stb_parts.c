/* The browser build's copy of the two stb parts the game uses; the desktop
 * build links Debian's libstb, built from the same headers. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_truetype.h>
