#pragma once
// Reads a PNG through libpng's simplified API, independently of the kit's loader, as 0xAARRGGBB.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct RawImage {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

inline bool ReadPng(const std::string& path, RawImage* out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: a little-endian 0xAARRGGBB word
  out->w = (int)img.width;
  out->h = (int)img.height;
  out->px.assign((size_t)img.width * img.height, 0);
  return png_image_finish_read(&img, nullptr, out->px.data(), 0, nullptr) != 0;
}

inline bool WritePng(const std::string& path, int w, int h, const uint32_t* argb, int spanPixels) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)w;
  img.height = (png_uint_32)h;
  img.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&img, path.c_str(), 0, argb, spanPixels * 4, nullptr) != 0;
}
