#pragma once
// The editor's small value types.
#include <algorithm>

class LICE_IBitmap;

// A rectangle in editor pixels, top-down; right and bottom are exclusive.
struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() {}
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

  int W() const { return R - L; }
  int H() const { return B - T; }
  bool Empty() const { return R <= L || B <= T; }
  bool Contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& o) const {
    return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
  }
  IRECT Intersect(const IRECT& o) const {
    if (!Intersects(o)) return IRECT();
    return IRECT(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
  }
  IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }
};

// Mouse buttons and keyboard modifiers of one pointer event.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod() {}
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

// How a control's image combines with what lies beneath it.
struct IChannelBlend {
  enum EBlendMethod {
    kBlendAlpha = 0,  // over what lies beneath, by the image's alpha
    kBlendCopy = 1,   // in place of what lies beneath
  };
  EBlendMethod mMethod;
  float mWeight;
  explicit IChannelBlend(EBlendMethod method = kBlendAlpha, float weight = 1.0f)
      : mMethod(method), mWeight(weight) {}
};

// A handle on a decoded image strip (owned by the image cache): the whole strip's size and its
// number of frames. mData is null when the image could not be loaded; W and H are then 0.
struct IBitmap {
  LICE_IBitmap* mData = nullptr;
  int W = 0, H = 0, N = 1;
  bool mFramesAreHorizontal = false;

  IBitmap() {}
  IBitmap(LICE_IBitmap* data, int w, int h, int n = 1, bool framesAreHorizontal = false)
      : mData(data), W(w), H(h), N(n), mFramesAreHorizontal(framesAreHorizontal) {}
  int FrameHeight() const { return N > 0 ? H / N : H; }
};
