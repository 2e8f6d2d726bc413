// PNG decoding of every colour type, broken files, the blit, and the image cache.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "kit/LICE/lice.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PngRead.h"

namespace {

// The directory is made on the first call and kept in the static, so tests in one run share it and
// need file names that do not clash.
std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/wexan-editor-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  return dir;
}

// A 3 x 2 PNG in the given form, written with libpng's low-level writer.
void WriteRaw(const std::string& path, int colorType, int bitDepth, const std::vector<std::vector<uint8_t>>& rows,
              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trnsAlpha = {},
              const png_color_16* trnsColor = nullptr, bool interlaced = false) {
  FILE* f = fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper, which must return void for that; the calling test
  // carries on.
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 3, 2, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency have to be set after the IHDR, which fixes the colour type, and
  // before png_write_info, which writes them out ahead of the image data.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), (int)palette.size());
  // Two forms of transparency: a list of alphas for palette entries, or one colour key for images
  // without a palette.
  if (!trnsAlpha.empty() || trnsColor)
    png_set_tRNS(png, info, trnsAlpha.empty() ? nullptr : trnsAlpha.data(), (int)trnsAlpha.size(), trnsColor);
  png_write_info(png, info);
  std::vector<png_bytep> ptrs;
  // libpng's row type is not const, but writing only reads the rows.
  for (const auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, ptrs.data());  // handles the interlace passes
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

using Pixels = std::vector<LICE_pixel>;

// A failed load gives an empty vector, which cannot equal the six wanted pixels, so the case fails
// by name. Taking six pixels in one run relies on rows stored without padding.
Pixels Load(const std::string& path) {
  std::unique_ptr<LICE_IBitmap> bmp(LICE_LoadPNG(path.c_str()));
  if (!bmp) return {};
  EXPECT_EQ(bmp->getWidth(), 3);
  EXPECT_EQ(bmp->getHeight(), 2);
  return Pixels(bmp->getBits(), bmp->getBits() + 6);
}

}  // namespace

TEST(LoadPNG, EveryColourTypeBecomesEightBitRGBA) {
  const std::string d = TempDir();
  struct Case { const char* name; Pixels want; };
  std::vector<Case> cases;

  // Samples are packed from the high bit down and the low five bits are padding. A set bit must
  // widen to 0xff, not to 1.
  WriteRaw(d + "/gray1.png", PNG_COLOR_TYPE_GRAY, 1, {{0xA0}, {0x40}});  // bits 101 / 010
  cases.push_back({"gray1.png", {0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xffffffff, 0xff000000}});

  png_color_16 grayKey{};
  grayKey.gray = 0x20;
  // The sample equal to the key 0x20 gets alpha 0 but keeps its grey, hence 0x00202020.
  WriteRaw(d + "/gray8trns.png", PNG_COLOR_TYPE_GRAY, 8, {{0x20, 0x80, 0xff}, {0, 1, 2}}, {}, {}, &grayKey);
  cases.push_back({"gray8trns.png", {0x00202020, 0xff808080, 0xffffffff, 0xff000000, 0xff010101, 0xff020202}});

  WriteRaw(d + "/ga16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16,
           {{0x12, 0x34, 0xff, 0xff, 0xab, 0xcd, 0x80, 0x00, 0, 0, 0, 0}, {0xff, 0xff, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}});
  cases.push_back({"ga16.png", {0xff121212, 0x80ababab, 0x00000000, 0x00ffffff, 0x02010101, 0x04030303}});

  WriteRaw(d + "/rgb8.png", PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {250, 251, 252, 0, 0, 0, 9, 8, 7}});
  cases.push_back({"rgb8.png", {0xff010203, 0xff040506, 0xff070809, 0xfffafbfc, 0xff000000, 0xff090807}});

  // Sixteen-bit samples keep their high byte and are not rounded: 0x10ff must give 0x10, where
  // scaling to eight bits would give 0x11.
  WriteRaw(d + "/rgb16.png", PNG_COLOR_TYPE_RGB, 16,
           {{0x10, 0xff, 0x20, 0x00, 0x30, 0x80, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
            {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0}});
  cases.push_back({"rgb16.png", {0xff102030, 0xff000000, 0xffffffff, 0xff010203, 0xff040506, 0xff070809}});

  // Interlacing scatters these six pixels over several passes, so they must be put back in place.
  // The first pixel has alpha 0 and keeps its colour, which shows that colours are not
  // premultiplied.
  WriteRaw(d + "/rgba8i.png", PNG_COLOR_TYPE_RGB_ALPHA, 8,
           {{1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}}, {}, {},
           nullptr, true);
  cases.push_back({"rgba8i.png", {0x00010203, 0x80040506, 0xff070809, 0x0d0a0b0c, 0x110e0f10, 0x15121314}});

  const std::vector<png_color> pal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Two indices to a byte, high half first: 0x01 0x20 is 0, 1, 2 and a padding half. Only two
  // alphas are given for three colours, so index 2 is opaque.
  WriteRaw(d + "/pal4.png", PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}, {0x22, 0x10}}, pal, {0x40, 0xff});
  cases.push_back({"pal4.png", {0x40ff0000, 0xff00ff00, 0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff00ff00}});

  for (const Case& c : cases) EXPECT_EQ(Load(d + "/" + c.name), c.want) << c.name;
}

TEST(LoadPNG, BrokenFilesGiveNoImage) {
  const std::string d = TempDir();
  std::ifstream in(ImageDir() + "/GAIN.png", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that the offsets and cuts below fall inside the file.
  ASSERT_GT(good.size(), 1000u);
  struct Case { const char* name; std::string bytes; };
  std::string flipped = good;
  for (size_t i = 200; i < 400; ++i) flipped[i] ^= 0x5a;  // inside the compressed data
  std::string badHeader = good;
  // The width follows the 8-byte signature and the chunk's length and type, 8 bytes more. The
  // chunk's checksum is not recomputed, so it no longer matches either.
  badHeader[16] = badHeader[17] = badHeader[18] = badHeader[19] = '\x7f';  // width > 2^31 - 1
  // The 40 bytes of header.png hold the signature and the whole 25-byte IHDR chunk, then break off
  // 7 bytes into the next chunk.
  const Case cases[] = {
      {"empty.png", ""},
      {"text.png", "not a picture at all"},
      {"sig.png", good.substr(0, 8)},
      {"header.png", good.substr(0, 40)},
      {"half.png", good.substr(0, good.size() / 2)},
      {"flipped.png", flipped},
      {"width.png", badHeader},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the loader opens it.
    std::ofstream(d + "/" + c.name, std::ios::binary) << c.bytes;
    LICE_MemBitmap keep(2, 2);
    EXPECT_EQ(LICE_LoadPNG((d + "/" + c.name).c_str(), &keep), nullptr) << c.name;
    EXPECT_EQ(keep.getWidth(), 2) << c.name;  // a given bitmap is left alone
    EXPECT_EQ(LICE_LoadPNG((d + "/" + c.name).c_str()), nullptr) << c.name;
  }
  EXPECT_EQ(LICE_LoadPNG((d + "/missing.png").c_str()), nullptr);
  EXPECT_EQ(LICE_LoadPNG(nullptr), nullptr);
}

TEST(Blit, CopyAndAlphaWithClipping) {
  LICE_MemBitmap dst(4, 3), src(3, 2);
  LICE_Clear(&dst, 0xff204060);
  const LICE_pixel s[6] = {0xffff0000, 0x8000ff00, 0x000000ff, 0x40ffffff, 0xff102030, 0x01000000};
  std::copy(s, s + 6, src.getBits());

  LICE_MemBitmap copy(4, 3);
  LICE_Clear(&copy, 0xff204060);
  // Columns 2 and 3 of the last row are all that is left of the target, so they take s[0] and
  // s[1]; the rest is cut off.
  LICE_Blit(&copy, &src, 2, 2, 0, 0, 3, 2, 1.0f, LICE_BLIT_MODE_COPY);  // only 2 x 1 lands
  EXPECT_EQ(copy.getBits()[2 * 4 + 2], s[0]);
  EXPECT_EQ(copy.getBits()[2 * 4 + 3], s[1]);  // copied with its alpha
  EXPECT_EQ(copy.getBits()[1 * 4 + 3], 0xff204060u);

  // Starting at x -1 drops the source's first column: s[1] and s[2] land in row 0, s[4] and s[5]
  // in row 1, which starts at index 4.
  LICE_Blit(&dst, &src, -1, 0, 0, 0, 3, 2, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
  // For s[1], alpha 128 over 0x204060, green is 128 + 64 * 127/255 = 159.9, so 160, and the pixel
  // becomes 0x10a030. The result has no alpha byte, hence the masks below.
  auto over = [](LICE_pixel sp, LICE_pixel dp) {
    const double a = (sp >> 24) / 255.0;
    auto ch = [&](int sh) {
      return (LICE_pixel)std::lround(((sp >> sh) & 0xff) * a + ((dp >> sh) & 0xff) * (1 - a)) << sh;
    };
    return ch(16) | ch(8) | ch(0);
  };
  EXPECT_EQ(dst.getBits()[0] & 0xffffff, over(s[1], 0xff204060));
  EXPECT_EQ(dst.getBits()[1], 0xff204060u);  // alpha 0 leaves the destination
  EXPECT_EQ(dst.getBits()[4] & 0xffffff, over(s[4], 0xff204060));
  // Alpha 1 is the test of rounding: red is 32 * 254/255 = 31.87 and must stay 32. A blit that cut
  // off fractions would darken the pixel.
  EXPECT_EQ(dst.getBits()[5] & 0xffffff, over(s[5], 0xff204060));
  EXPECT_EQ(dst.getBits()[3], 0xff204060u);  // outside the blit
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst.getBits()[i] >> 24, 0xffu) << i;  // over opaque stays opaque

  // Areas wholly outside either bitmap change nothing.
  LICE_MemBitmap before = dst;
  // Each call misses by exactly one edge: x 4 is the target's width, source x 3 is the source's
  // width, and two rows from y -2 end just above row 0.
  LICE_Blit(&dst, &src, 4, 0, 0, 0, 3, 2, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_Blit(&dst, &src, 0, 0, 3, 0, 3, 2, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_Blit(&dst, &src, 0, -2, 0, 0, 3, 2, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_TRUE(std::equal(dst.getBits(), dst.getBits() + 12, before.getBits()));
}

TEST_F(EditorTest, ImagesAreDecodedOncePerModule) {
  // The count belongs to the process, and earlier tests may have raised it, so only a lower bound
  // and later differences can be checked.
  const int decoded = BitmapStorage::NumDecoded();
  EXPECT_GE(decoded, 6);
  FakePlug second;
  // Another instance, looking elsewhere: every image comes from the cache.
  second.AttachGraphics(MakeWexanEditor(&second, "com.corvellan.wexan.test", "/nonexistent"));
  EXPECT_EQ(BitmapStorage::NumDecoded(), decoded);
  IGraphics* g2 = second.GetGUI();
  ASSERT_EQ(g2->NControls(), 6);
  for (int i = 0; i < 6; ++i) {
    // Each editor has controls of its own; only the decoded pixels behind them are shared, as the
    // mData comparison shows.
    EXPECT_NE(g2->GetControl(i), Ctl(i));
    EXPECT_EQ(g2->GetControl(i)->GetRECT(), Ctl(i)->GetRECT());
  }
  EXPECT_EQ(static_cast<IBitmapControl*>(g2->GetControl(kBg))->GetBitmap().mData,
            static_cast<IBitmapControl*>(Ctl(kBg))->GetBitmap().mData);
}

TEST_F(EditorTest, MissingOrBrokenImagesGiveEmptyControls) {
  const std::string d = TempDir();
  std::ofstream(d + "/BROKEN.png") << "junk";
  g->SetResourcePath(d.c_str());
  const int decoded = BitmapStorage::NumDecoded();
  // In turn: no such file, a file that is not a PNG, a wrong extension, no extension, and no name.
  struct Case { int id; const char* name; };
  const Case cases[] = {{901, "resources/img/NOPE.png"}, {902, "resources/img/BROKEN.png"},
                        {903, "resources/img/GAIN.jpg"}, {904, "GAIN"}, {905, ""}};
  for (const Case& c : cases) {
    const IBitmap b = g->LoadIBitmap(c.id, c.name, 61);
    EXPECT_EQ(b.mData, nullptr) << c.name;
    EXPECT_EQ(b.W, 0);
    EXPECT_EQ(b.H, 0);
    // A control made from it has an empty rectangle: never hit, draws nothing.
    const int idx = g->AttachControl(new IKnobMultiControl(plug.get(), 700, 20, 0, &b));
    EXPECT_EQ(g->GetControl(idx)->GetRECT(), IRECT(700, 20, 700, 20));
  }
  EXPECT_EQ(BitmapStorage::NumDecoded(), decoded);
  // The empty controls were attached later and sit at this very point, yet the hit falls through
  // to the background; the High knob starts lower, at y 34.
  EXPECT_EQ(g->GetMouseControlIdx(700, 20), kBg);
  EXPECT_TRUE(g->RedrawDirty(nullptr));
  // Failures are not cached: the same id loads once the file is there.
  g->SetResourcePath(ImageDir().c_str());
  EXPECT_NE(g->LoadIBitmap(901, "resources/img/BY.png", 2).mData, nullptr);
  // The count rises although the switch already uses BY.png, so the cache goes by id and not by
  // file name.
  EXPECT_EQ(BitmapStorage::NumDecoded(), decoded + 1);
  // The extension is matched in any case; the file looked up is the base name's .png.
  EXPECT_NE(g->LoadIBitmap(906, "elsewhere/BY.PNG", 2).mData, nullptr);
  EXPECT_EQ(BitmapStorage::NumDecoded(), decoded + 2);
}
