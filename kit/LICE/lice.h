#pragma once
// LICE: 32-bit raster images, the PNG loader and the blit the editor draws with.
#include <cstdint>
#include <vector>

// One pixel: A << 24 | R << 16 | G << 8 | B, straight (not premultiplied) alpha.
typedef uint32_t LICE_pixel;

#define LICE_RGBA(r, g, b, a) \
  ((LICE_pixel)(((uint32_t)(a) << 24) | ((uint32_t)(r) << 16) | ((uint32_t)(g) << 8) | (uint32_t)(b)))
#define LICE_GETB(v) ((v) & 0xff)
#define LICE_GETG(v) (((v) >> 8) & 0xff)
#define LICE_GETR(v) (((v) >> 16) & 0xff)
#define LICE_GETA(v) (((v) >> 24) & 0xff)

// Blit modes. The low bits select the combine method (only copy here); USE_ALPHA blends by the
// source's alpha instead of replacing the destination.
enum {
  LICE_BLIT_MODE_COPY = 0,
  LICE_BLIT_MODE_MASK = 0xff,
  LICE_BLIT_USE_ALPHA = 0x10000,
};

class LICE_IBitmap {
 public:
  virtual ~LICE_IBitmap() {}
  virtual LICE_pixel* getBits() = 0;
  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  virtual int getRowSpan() = 0;  // in pixels
  virtual bool resize(int w, int h) = 0;
};

// Bitmap in plain memory, rows top-down, no padding.
class LICE_MemBitmap : public LICE_IBitmap {
 public:
  LICE_MemBitmap(int w = 0, int h = 0) { resize(w, h); }
  LICE_pixel* getBits() override { return mPixels.empty() ? nullptr : mPixels.data(); }
  int getWidth() override { return mW; }
  int getHeight() override { return mH; }
  int getRowSpan() override { return mW; }
  bool resize(int w, int h) override;

 private:
  int mW = 0, mH = 0;
  std::vector<LICE_pixel> mPixels;
};

// The editor's drawing surface. On this platform it is memory that the window code puts on
// screen itself.
class LICE_SysBitmap : public LICE_MemBitmap {
 public:
  LICE_SysBitmap(int w = 0, int h = 0) : LICE_MemBitmap(w, h) {}
};

// Decodes a PNG file into bmp (resized) or, when bmp is null, into a new LICE_MemBitmap.
// Returns nullptr (and leaves a given bmp untouched) when the file cannot be opened or decoded.
LICE_IBitmap* LICE_LoadPNG(const char* filename, LICE_IBitmap* bmp = nullptr);

// Copies the srcw x srch area at (srcx, srcy) of src to (dstx, dsty) of dest, clipped to both
// bitmaps. weight scales the effect (1.0: full); with LICE_BLIT_USE_ALPHA the source's alpha
// decides how much of each source pixel covers the destination.
void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int srcw,
               int srch, float weight, int mode);

void LICE_Clear(LICE_IBitmap* dest, LICE_pixel color);
