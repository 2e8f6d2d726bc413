/*
 * Pixel storage, filling and blending for the bitmaps the editor draws with. Pixels are addressed
 * through getBits and getRowSpan, so a row may be longer than the visible width. LICE_Blit first
 * clips both rectangles, then either copies whole rows or mixes pixel by pixel through Over.
 */
#include "kit/LICE/lice.h"

#include <algorithm>
#include <cmath>

// True means the size changed and the pixels are now all zero; at an unchanged size the old
// content stays. A negative side gives a 0 by 0 bitmap.
bool LICE_MemBitmap::resize(int w, int h) {
  if (w < 0 || h < 0) w = h = 0;
  if (w == mW && h == mH) return false;
  mPixels.assign((size_t)w * (size_t)h, 0);
  mW = w;
  mH = h;
  return true;
}

void LICE_Clear(LICE_IBitmap* dest, LICE_pixel color) {
  if (!dest || !dest->getBits()) return;
  LICE_pixel* p = dest->getBits();
  const int span = dest->getRowSpan();
  for (int y = 0; y < dest->getHeight(); ++y) std::fill(p + (size_t)y * span, p + (size_t)y * span + dest->getWidth(), color);
}

namespace {

// Rounded a * b / 255 for a, b in 0..255.
inline uint32_t Mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// Source over destination with coverage c (0..255): each colour channel becomes
// round((s * c + d * (255 - c)) / 255); the alpha is the union of both coverages.
inline LICE_pixel Over(LICE_pixel s, LICE_pixel d, uint32_t c) {
  if (c == 255) return (s & 0x00ffffffu) | 0xff000000u;
  if (c == 0) return d;
  const uint32_t ic = 255 - c;
  const uint32_t r = (LICE_GETR(s) * c + LICE_GETR(d) * ic + 127) / 255;
  const uint32_t g = (LICE_GETG(s) * c + LICE_GETG(d) * ic + 127) / 255;
  const uint32_t b = (LICE_GETB(s) * c + LICE_GETB(d) * ic + 127) / 255;
  // With c = 128 over alpha 128 this gives 128 + 64 = 192.
  const uint32_t a = c + Mul255(LICE_GETA(d), ic);
  return LICE_RGBA(r, g, b, a);
}

}  // namespace

void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int srcw,
               int srch, float weight, int mode) {
  if (!dest || !src || !dest->getBits() || !src->getBits()) return;
  // Written as a negation so that NaN is turned away too, before lround sees it.
  if (!(weight > 0.0f)) return;
  if (weight > 1.0f) weight = 1.0f;
  // Clip the source area to the source, then the destination area to the destination.
  if (srcx < 0) { dstx -= srcx; srcw += srcx; srcx = 0; }
  if (srcy < 0) { dsty -= srcy; srch += srcy; srcy = 0; }
  srcw = std::min(srcw, src->getWidth() - srcx);
  srch = std::min(srch, src->getHeight() - srcy);
  // The source start moves along with the destination: dstx = -3, srcx = 0, srcw = 10 become 0, 3
  // and 7.
  if (dstx < 0) { srcx -= dstx; srcw += dstx; dstx = 0; }
  if (dsty < 0) { srcy -= dsty; srch += dsty; dsty = 0; }
  srcw = std::min(srcw, dest->getWidth() - dstx);
  srch = std::min(srch, dest->getHeight() - dsty);
  if (srcw <= 0 || srch <= 0) return;

  const uint32_t w255 = (uint32_t)std::lround(weight * 255.0f);
  const bool useAlpha = (mode & LICE_BLIT_USE_ALPHA) != 0;
  const int sspan = src->getRowSpan(), dspan = dest->getRowSpan();
  const LICE_pixel* sp = src->getBits() + (size_t)srcy * sspan + srcx;
  LICE_pixel* dp = dest->getBits() + (size_t)dsty * dspan + dstx;
  for (int y = 0; y < srch; ++y, sp += sspan, dp += dspan) {
    if (!useAlpha && w255 == 255) {
      // A plain copy keeps the source's alpha byte, whereas Over at full coverage sets it to 255.
      std::copy(sp, sp + srcw, dp);
      continue;
    }
    for (int x = 0; x < srcw; ++x) {
      // Alpha 128 at weight 0.5 (w255 = 128) gives coverage 64.
      const uint32_t c = useAlpha ? Mul255(LICE_GETA(sp[x]), w255) : w255;
      dp[x] = Over(sp[x], dp[x], c);
    }
  }
}
