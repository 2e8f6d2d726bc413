// What the surface shows after a draw: each control's frame over the background.
#include <cmath>

#include "kit/LICE/lice.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PngRead.h"

namespace {

// Source over destination by the source's alpha, in real numbers rounded at the end.
uint32_t ExpectedOver(uint32_t s, uint32_t d) {
  const double a = (s >> 24) / 255.0;
  auto ch = [&](int shift) {
    const double v = ((s >> shift) & 0xff) * a + ((d >> shift) & 0xff) * (1.0 - a);
    return (uint32_t)std::lround(v) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

struct Expect {
  const char* file;
  int control, frames;
};
const Expect kImages[] = {
    {"GAIN.png", kGainCtl, 61}, {"LOW.png", kLowCtl, 61}, {"HIGH.png", kHighCtl, 61},
    {"OUT.png", kOutputCtl, 61}, {"BY.png", kBypassCtl, 2},
};

}  // namespace

class DrawTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(ReadPng(ImageDir() + "/BG.png", &bg));
    ASSERT_EQ(bg.w, 1016);
    ASSERT_EQ(bg.h, 200);
  }
  // Compares one control's rectangle on the surface with frame `frame` of its strip over the
  // background. Colour only: the window shows the surface as opaque.
  void CheckControl(const Expect& e, int frame) {
    RawImage strip;
    ASSERT_TRUE(ReadPng(ImageDir() + "/" + e.file, &strip));
    const IRECT r = Ctl(e.control)->GetRECT();
    const int fh = strip.h / e.frames;
    ASSERT_EQ(r.W(), strip.w);
    ASSERT_EQ(r.H(), fh);
    LICE_IBitmap* surface = g->GetDrawBitmap();
    int bad = 0;
    for (int y = 0; y < r.H(); ++y)
      for (int x = 0; x < r.W(); ++x) {
        const uint32_t want = ExpectedOver(strip.at(x, (frame - 1) * fh + y), bg.at(r.L + x, r.T + y));
        const uint32_t got = surface->getBits()[(size_t)(r.T + y) * surface->getRowSpan() + r.L + x] & 0xffffff;
        if (got != want && bad++ < 3)
          ADD_FAILURE() << e.file << " frame " << frame << " at " << x << "," << y << std::hex << ": got " << got
                        << " want " << want;
      }
    EXPECT_EQ(bad, 0) << e.file << " frame " << frame;
  }
  RawImage bg;
};

TEST_F(DrawTest, EveryControlShowsItsFrameOverTheBackground) {
  IRECT area;
  ASSERT_TRUE(g->RedrawDirty(&area));
  for (const Expect& e : kImages) CheckControl(e, e.frames == 61 ? 31 : 1);
  // Between the controls the background is copied as it is.
  LICE_IBitmap* surface = g->GetDrawBitmap();
  const int points[][2] = {{0, 0}, {20, 170}, {200, 100}, {508, 60}, {508, 199}, {1015, 199}, {300, 10}};
  for (const auto& p : points)
    EXPECT_EQ(surface->getBits()[p[1] * 1016 + p[0]] & 0xffffff, bg.at(p[0], p[1]) & 0xffffff) << p[0] << "," << p[1];
}

TEST_F(DrawTest, HostChangesRedrawOnlyTheirControls) {
  ASSERT_TRUE(g->RedrawDirty(nullptr));
  struct Case { int param; double value; int frame; };
  const Case cases[] = {{0, 0.0, 1}, {0, 0.6, 37}, {1, 1.0, 61}, {2, 1.0 / 120.0, 2}, {3, 0.25, 16},
                        {4, 0.49, 1}, {4, 0.5, 2}, {4, 1.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "param " << c.param << " value " << c.value);
    HostSets(c.param, c.value);
    const Expect& e = kImages[c.param];
    IRECT area;
    ASSERT_TRUE(g->RedrawDirty(&area));
    IRECT r = Ctl(e.control)->GetRECT();
    EXPECT_EQ(area, IRECT(r.L, r.T, r.R + 1, std::min(r.B + 1, 200)));
    CheckControl(e, c.frame);
  }
}

TEST_F(DrawTest, DrawingIsClippedToTheArea) {
  ASSERT_TRUE(g->RedrawDirty(nullptr));
  LICE_IBitmap* surface = g->GetDrawBitmap();
  std::vector<uint32_t> before(surface->getBits(), surface->getBits() + 1016 * 200);
  HostSets(0, 1.0);
  Ctl(kGainCtl)->TakeDirty();
  g->Draw(IRECT(118, 60, 128, 85));  // the patch where the Gain pointer stood upright
  int changedOutside = 0, changedInside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 1016; ++x) {
      const bool inside = x >= 118 && x < 128 && y >= 60 && y < 85;
      const bool changed = surface->getBits()[y * 1016 + x] != before[y * 1016 + x];
      (inside ? changedInside : changedOutside) += changed;
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(changedInside, 0);
}

// The brass strip along the bottom (rows 191 to 193, x 12 to 1003) passes under the switch: in
// both of its states the strip shows one colour along its whole length, as the panel draws it.
TEST_F(DrawTest, TheBrassStripRunsUnbrokenUnderTheSwitch) {
  ASSERT_TRUE(g->RedrawDirty(nullptr));
  LICE_IBitmap* surface = g->GetDrawBitmap();
  for (double bypass : {0.0, 1.0}) {
    HostSets(4, bypass);
    g->RedrawDirty(nullptr);
    for (int y = 191; y <= 193; ++y) {
      const uint32_t brass = bg.at(12, y) & 0xffffff;
      EXPECT_GT((brass >> 16) & 0xff, (brass & 0xff) + 40) << "row " << y << " is not brass";
      int breaks = 0;
      for (int x = 12; x <= 1003; ++x) breaks += (surface->getBits()[y * 1016 + x] & 0xffffff) != brass;
      EXPECT_EQ(breaks, 0) << "bypass " << bypass << ", row " << y;
    }
  }
}
