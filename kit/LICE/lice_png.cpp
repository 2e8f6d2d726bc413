// PNG decoding on libpng's sequential reader: every colour type and bit depth to 8-bit RGBA.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "kit/LICE/lice.h"

namespace {

// Larger images are refused rather than risking a huge allocation from a hostile header.
const png_uint_32 kMaxSide = 16384;

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

struct Decoded {
  png_uint_32 w = 0, h = 0;
  unsigned char* rgba = nullptr;  // malloc'ed, w * h * 4 bytes
};

// Everything between setjmp and a longjmp is plain C data so that the error path skips no
// destructors; the buffers are freed there by hand.
bool Decode(FILE* fp, Decoded* out) {
  unsigned char sig[8];
  if (fread(sig, 1, sizeof sig, fp) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0) return false;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  unsigned char* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    free(pixels);
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_init_io(png, fp);
  png_set_sig_bytes(png, sizeof sig);
  png_read_info(png, info);

  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  // Palette and low-depth grey to 8 bits, tRNS to alpha, 16 bits cut to 8, grey to RGB, and
  // opaque alpha for images that have none.
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (size_t)w * 4) png_error(png, "unexpected row layout");

  pixels = (unsigned char*)malloc((size_t)w * h * 4);
  rows = (png_bytep*)malloc(sizeof(png_bytep) * h);
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + (size_t)y * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);

  free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  out->w = w;
  out->h = h;
  out->rgba = pixels;
  return true;
}

}  // namespace

LICE_IBitmap* LICE_LoadPNG(const char* filename, LICE_IBitmap* bmp) {
  if (!filename) return nullptr;
  FILE* fp = fopen(filename, "rb");
  if (!fp) return nullptr;
  Decoded d;
  const bool ok = Decode(fp, &d);
  fclose(fp);
  if (!ok) return nullptr;

  LICE_IBitmap* result = bmp ? bmp : new LICE_MemBitmap();
  result->resize((int)d.w, (int)d.h);
  if (result->getWidth() != (int)d.w || result->getHeight() != (int)d.h) {
    free(d.rgba);
    if (result != bmp) delete result;
    return nullptr;
  }
  const int span = result->getRowSpan();
  for (png_uint_32 y = 0; y < d.h; ++y) {
    const unsigned char* s = d.rgba + (size_t)y * d.w * 4;
    LICE_pixel* p = result->getBits() + (size_t)y * span;
    for (png_uint_32 x = 0; x < d.w; ++x, s += 4) p[x] = LICE_RGBA(s[0], s[1], s[2], s[3]);
  }
  free(d.rgba);
  return result;
}
