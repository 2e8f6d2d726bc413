// Draws the editor's images: the panel (BG.png), the four knob strips and the switch strip.
// Usage: make-images <output dir>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;
const int kPanelW = 1016, kPanelH = 200;
const int kKnobSize = 120, kKnobFrames = 61;
const int kSwitchW = 30, kSwitchH = 40;
const int kKnobTop = 34;
const int kKnobLeft[4] = {63, 321, 582, 839};
const int kSwitchLeft = 494, kSwitchTop = 154;
// The brass strip near the bottom edge runs under the switch, so the toggle keeps to the
// frame's top rows and the plate behind it ends above the strip.
const int kStripTop = kPanelH - 9;
const int kSwitchBodyH = 36;
static_assert(kSwitchTop + kSwitchBodyH < kStripTop, "the switch would cut the brass strip");
// Rows within a switch frame: the lamp, the nut and the lever's tip in its two positions.
const double kLampY = 5.5, kNutY = 22.5, kLeverUpY = 13.6, kLeverDownY = 30.8;
const double kSweep = 270.0 * kPi / 180.0;  // pointer travel, minimum at lower left

struct Rgb { double r, g, b; };
// Pointer colour of each knob.
const Rgb kAccent[4] = {{0.95, 0.55, 0.20}, {0.92, 0.78, 0.45}, {0.92, 0.78, 0.45}, {0.95, 0.55, 0.20}};
const char* kKnobName[4] = {"GAIN", "LOW", "HIGH", "OUT"};
const char* kKnobLabel[4] = {"GAIN", "LOW", "HIGH", "OUTPUT"};
// Scale legends: the ends (with a true minus sign), the unit under the knob.
const char* kScaleMin[4] = {"\u221230", "CUT", "CUT", "\u221215"};
const char* kScaleMax[4] = {"+30", "BOOST", "BOOST", "+15"};
const char* kScaleUnit[4] = {"dB", "", "", "dB"};

// Angle of the pointer for a position 0..1, measured from straight up, clockwise.
double PointerAngle(double pos) { return -kSweep / 2 + kSweep * pos; }

void Text(cairo_t* cr, const char* s, double cx, double cy, double size, bool bold, Rgb c, double alpha = 1.0) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
  cairo_show_text(cr, s);
}

// Letter-spaced caps for the engraved labels.
void SpacedText(cairo_t* cr, const std::string& s, double cx, double cy, double size, Rgb c) {
  std::string spaced;
  for (size_t i = 0; i < s.size(); ++i) {
    spaced += s[i];
    if (i + 1 < s.size()) spaced += "\u2009";
  }
  // Engraving: a dark line under a light one.
  Text(cr, spaced.c_str(), cx, cy + 1, size, true, {0, 0, 0}, 0.6);
  Text(cr, spaced.c_str(), cx, cy, size, true, c);
}

void Screw(cairo_t* cr, double x, double y) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x - 1.5, y - 1.5, 0.5, x, y, 6);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.75, 0.72, 0.66);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.23, 0.21);
  cairo_arc(cr, x, y, 5.5, 0, 2 * kPi);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_source_rgba(cr, 0.1, 0.09, 0.08, 0.9);
  cairo_set_line_width(cr, 1.4);
  cairo_move_to(cr, x - 3.5, y + 1.2);
  cairo_line_to(cr, x + 3.5, y - 1.2);
  cairo_stroke(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

bool Save(cairo_surface_t* s, const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "make-images: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool Panel(const std::string& dir) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanelW, kPanelH);
  cairo_t* cr = cairo_create(s);

  // Warm dark face with a soft vertical sheen.
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, kPanelH);
  cairo_pattern_add_color_stop_rgb(face, 0.0, 0.235, 0.200, 0.170);
  cairo_pattern_add_color_stop_rgb(face, 0.45, 0.180, 0.152, 0.130);
  cairo_pattern_add_color_stop_rgb(face, 1.0, 0.120, 0.100, 0.088);
  cairo_rectangle(cr, 0, 0, kPanelW, kPanelH);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);

  // Fine horizontal brushing from a fixed pseudo-random sequence.
  uint32_t seed = 12345;
  for (int y = 0; y < kPanelH; ++y) {
    seed = seed * 1664525u + 1013904223u;
    const double a = ((seed >> 8) & 0xff) / 255.0 * 0.045;
    cairo_set_source_rgba(cr, (seed & 1) ? 1.0 : 0.0, (seed & 1) ? 0.95 : 0.0, (seed & 1) ? 0.85 : 0.0, a);
    cairo_rectangle(cr, 0, y, kPanelW, 1);
    cairo_fill(cr);
  }

  // Bevel: light top and left edge, dark bottom and right.
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgba(cr, 1, 0.92, 0.8, 0.18);
  cairo_move_to(cr, 1, kPanelH - 1); cairo_line_to(cr, 1, 1); cairo_line_to(cr, kPanelW - 1, 1);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_move_to(cr, kPanelW - 1, 1); cairo_line_to(cr, kPanelW - 1, kPanelH - 1); cairo_line_to(cr, 1, kPanelH - 1);
  cairo_stroke(cr);

  Screw(cr, 14, 14);
  Screw(cr, kPanelW - 14, 14);
  Screw(cr, 14, kPanelH - 22);
  Screw(cr, kPanelW - 14, kPanelH - 22);

  const Rgb cream = {0.93, 0.86, 0.72};
  for (int k = 0; k < 4; ++k) {
    const double cx = kKnobLeft[k] + kKnobSize / 2.0, cy = kKnobTop + kKnobSize / 2.0;
    // Recess under the knob.
    cairo_pattern_t* well = cairo_pattern_create_radial(cx, cy, 30, cx, cy, 48);
    cairo_pattern_add_color_stop_rgba(well, 0, 0, 0, 0, 0.55);
    cairo_pattern_add_color_stop_rgba(well, 1, 0, 0, 0, 0);
    cairo_arc(cr, cx, cy, 48, 0, 2 * kPi);
    cairo_set_source(cr, well);
    cairo_fill(cr);
    cairo_pattern_destroy(well);
    // Scale: 31 ticks, every fifth one long, the centre one marked.
    for (int t = 0; t <= 30; ++t) {
      const double a = PointerAngle(t / 30.0);
      const bool major = t % 5 == 0;
      const double r0 = major ? 44 : 46, r1 = major ? 53 : 50;
      cairo_set_line_width(cr, major ? 1.8 : 1.0);
      cairo_set_source_rgba(cr, cream.r, cream.g, cream.b, major ? 0.9 : 0.55);
      cairo_move_to(cr, cx + r0 * sin(a), cy - r0 * cos(a));
      cairo_line_to(cr, cx + r1 * sin(a), cy - r1 * cos(a));
      cairo_stroke(cr);
    }
    // Legends: the centre above the scale, the ends below it, the unit between the ends.
    Text(cr, "0", cx, cy - 60, 10, true, cream, 0.9);
    const double ea = kSweep / 2, er = 52;
    const bool words = kScaleUnit[k][0] == 0;
    const double ends = words ? 9 : 11;
    Text(cr, kScaleMin[k], cx - er * sin(ea) - 6, cy - er * cos(ea) + 9, ends, true, cream, 0.9);
    Text(cr, kScaleMax[k], cx + er * sin(ea) + 6, cy - er * cos(ea) + 9, ends, true, cream, 0.9);
    if (!words) Text(cr, kScaleUnit[k], cx, cy - er * cos(ea) + 13, 10, true, cream, 0.75);
    SpacedText(cr, kKnobLabel[k], cx, 18, 13, cream);
  }

  // Centre: the name, a divider and the bypass switch's label.
  const double mid = kSwitchLeft + kSwitchW / 2.0;
  SpacedText(cr, "WEXAN", mid, 62, 26, {0.96, 0.74, 0.42});
  Text(cr, "TWO-CHANNEL PREAMP", mid, 88, 9.5, false, cream, 0.8);
  cairo_set_source_rgba(cr, cream.r, cream.g, cream.b, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, mid - 52, 104.5); cairo_line_to(cr, mid + 52, 104.5);
  cairo_stroke(cr);
  SpacedText(cr, "BYPASS", mid, 140, 11, cream);
  // Recessed plate behind the toggle; it ends above the brass strip, which runs on unbroken.
  const double px = kSwitchLeft - 4, py = kSwitchTop - 3, pw = kSwitchW + 8, ph = kSwitchBodyH + 3;
  RoundedRect(cr, px, py, pw, ph, 4);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.42);
  cairo_fill(cr);
  RoundedRect(cr, px + 0.5, py + 0.5, pw - 1, ph - 1, 3.5);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_stroke(cr);
  cairo_move_to(cr, px + 4, py + ph - 0.5); cairo_line_to(cr, px + pw - 4, py + ph - 0.5);
  cairo_set_source_rgba(cr, 1, 0.92, 0.8, 0.10);
  cairo_stroke(cr);
  // Legends beside the lever's two positions: up is on (bypassed), down is off.
  Text(cr, "ON", px - 13, kSwitchTop + kLeverUpY, 9, true, cream, 0.9);
  Text(cr, "OFF", px - 15, kSwitchTop + kLeverDownY, 9, true, cream, 0.9);

  // A brass strip along the bottom.
  cairo_pattern_t* strip = cairo_pattern_create_linear(0, kPanelH - 10, 0, kPanelH - 3);
  cairo_pattern_add_color_stop_rgb(strip, 0, 0.62, 0.48, 0.26);
  cairo_pattern_add_color_stop_rgb(strip, 1, 0.36, 0.26, 0.13);
  cairo_rectangle(cr, 12, kStripTop, kPanelW - 24, 3);
  cairo_set_source(cr, strip);
  cairo_fill(cr);
  cairo_pattern_destroy(strip);

  cairo_destroy(cr);
  const bool ok = Save(s, dir, "BG.png");
  cairo_surface_destroy(s);
  return ok;
}

void Knob(cairo_t* cr, double cx, double cy, double pos, Rgb accent) {
  const double r = 38;
  // Drop shadow.
  cairo_pattern_t* sh = cairo_pattern_create_radial(cx + 2, cy + 4, r - 6, cx + 2, cy + 4, r + 7);
  cairo_pattern_add_color_stop_rgba(sh, 0, 0, 0, 0, 0.6);
  cairo_pattern_add_color_stop_rgba(sh, 1, 0, 0, 0, 0);
  cairo_arc(cr, cx + 2, cy + 4, r + 7, 0, 2 * kPi);
  cairo_set_source(cr, sh);
  cairo_fill(cr);
  cairo_pattern_destroy(sh);

  // Knurled skirt: alternating light and dark flutes that turn with the knob.
  const double a0 = PointerAngle(pos);
  const int flutes = 36;
  for (int i = 0; i < flutes; ++i) {
    const double a = a0 + 2 * kPi * i / flutes, b = a + 2 * kPi / flutes;
    const double light = 0.5 + 0.5 * cos(a - (-kPi / 4));  // lit from the upper left
    const double v = 0.10 + 0.16 * light + ((i & 1) ? 0.03 : 0.0);
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a - kPi / 2, b - kPi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, v, v * 0.96, v * 0.92);
    cairo_fill(cr);
  }
  // Cap: brushed dark metal with a highlight.
  const double rc = 29;
  cairo_pattern_t* cap = cairo_pattern_create_linear(cx - rc, cy - rc, cx + rc, cy + rc);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.40, 0.38, 0.35);
  cairo_pattern_add_color_stop_rgb(cap, 0.5, 0.20, 0.19, 0.18);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.10, 0.09, 0.09);
  cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  cairo_pattern_t* hl = cairo_pattern_create_radial(cx - 9, cy - 11, 1, cx - 9, cy - 11, 22);
  cairo_pattern_add_color_stop_rgba(hl, 0, 1, 0.97, 0.9, 0.28);
  cairo_pattern_add_color_stop_rgba(hl, 1, 1, 0.97, 0.9, 0);
  cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
  cairo_set_source(cr, hl);
  cairo_fill(cr);
  cairo_pattern_destroy(hl);
  cairo_set_line_width(cr, 1.2);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
  cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
  cairo_stroke(cr);

  // Pointer from near the centre to the skirt.
  const double s = sin(a0), c = cos(a0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 4.5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_move_to(cr, cx + 11 * s + 0.8, cy - 11 * c + 1.2);
  cairo_line_to(cr, cx + 34 * s + 0.8, cy - 34 * c + 1.2);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 3.2);
  cairo_set_source_rgb(cr, accent.r, accent.g, accent.b);
  cairo_move_to(cr, cx + 11 * s, cy - 11 * c);
  cairo_line_to(cr, cx + 34 * s, cy - 34 * c);
  cairo_stroke(cr);
}

bool KnobStrip(const std::string& dir, int k) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kKnobSize, kKnobSize * kKnobFrames);
  cairo_t* cr = cairo_create(s);
  for (int f = 0; f < kKnobFrames; ++f)
    Knob(cr, kKnobSize / 2.0, f * kKnobSize + kKnobSize / 2.0, f / double(kKnobFrames - 1), kAccent[k]);
  cairo_destroy(cr);
  const bool ok = Save(s, dir, (std::string(kKnobName[k]) + ".png").c_str());
  cairo_surface_destroy(s);
  return ok;
}

// The lamp over the toggle: dark when off, glowing amber when bypassed.
void Lamp(cairo_t* cr, double cx, double cy, bool on) {
  if (on) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 1.5, cx, cy, 5.5);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.70, 0.25, 0.85);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.45, 0.05, 0);
    cairo_arc(cr, cx, cy, 5.5, 0, 2 * kPi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  // Chrome bezel.
  cairo_pattern_t* bezel = cairo_pattern_create_linear(cx - 4, cy - 4, cx + 4, cy + 4);
  cairo_pattern_add_color_stop_rgb(bezel, 0, 0.80, 0.78, 0.74);
  cairo_pattern_add_color_stop_rgb(bezel, 1, 0.22, 0.21, 0.20);
  cairo_arc(cr, cx, cy, 4.3, 0, 2 * kPi);
  cairo_set_source(cr, bezel);
  cairo_fill(cr);
  cairo_pattern_destroy(bezel);
  // Jewel.
  cairo_pattern_t* jewel = cairo_pattern_create_radial(cx - 0.8, cy - 0.8, 0.4, cx, cy, 3.2);
  if (on) {
    cairo_pattern_add_color_stop_rgb(jewel, 0, 1.0, 0.97, 0.80);
    cairo_pattern_add_color_stop_rgb(jewel, 1, 1.0, 0.62, 0.18);
  } else {
    cairo_pattern_add_color_stop_rgb(jewel, 0, 0.36, 0.15, 0.08);
    cairo_pattern_add_color_stop_rgb(jewel, 1, 0.12, 0.05, 0.03);
  }
  cairo_arc(cr, cx, cy, 3.2, 0, 2 * kPi);
  cairo_set_source(cr, jewel);
  cairo_fill(cr);
  cairo_pattern_destroy(jewel);
  if (!on) {
    cairo_arc(cr, cx - 1.0, cy - 1.1, 0.8, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 0.95, 0.9, 0.35);
    cairo_fill(cr);
  }
}

// The bat of the toggle: a rod widening from the bushing to a round tip.
void LeverPath(cairo_t* cr, double cx, double base, double tip) {
  const double w0 = 2.0, w1 = 2.9;
  cairo_move_to(cr, cx - w0, base);
  cairo_line_to(cr, cx - w1, tip);
  cairo_line_to(cr, cx + w1, tip);
  cairo_line_to(cr, cx + w0, base);
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, tip, 3.2, 0, 2 * kPi);
}

// The lever with its shadow, shaded as a chrome rod lit from the upper left.
void Lever(cairo_t* cr, double cx, double base, double tip) {
  LeverPath(cr, cx + 1.2, base + 1.8, tip + 1.8);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  LeverPath(cr, cx, base, tip);
  cairo_pattern_t* rod = cairo_pattern_create_linear(cx - 3.2, 0, cx + 3.2, 0);
  cairo_pattern_add_color_stop_rgb(rod, 0.0, 0.30, 0.29, 0.28);
  cairo_pattern_add_color_stop_rgb(rod, 0.35, 0.95, 0.93, 0.90);
  cairo_pattern_add_color_stop_rgb(rod, 0.6, 0.62, 0.60, 0.57);
  cairo_pattern_add_color_stop_rgb(rod, 1.0, 0.20, 0.19, 0.18);
  cairo_set_source(cr, rod);
  cairo_fill(cr);
  cairo_pattern_destroy(rod);
  // The tip's rounded end catches the light.
  cairo_pattern_t* ball = cairo_pattern_create_radial(cx - 1, tip - 1, 0.3, cx, tip, 3.2);
  cairo_pattern_add_color_stop_rgba(ball, 0, 1, 1, 1, 0.9);
  cairo_pattern_add_color_stop_rgba(ball, 1, 1, 1, 1, 0);
  cairo_arc(cr, cx, tip, 3.2, 0, 2 * kPi);
  cairo_set_source(cr, ball);
  cairo_fill(cr);
  cairo_pattern_destroy(ball);
  cairo_arc(cr, cx, tip, 3.2, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
}

// Off: lever down, lamp dark. On (bypassed): lever up, lamp lit. Below the toggle the frame is
// clear, so the panel's brass strip runs through it.
void SwitchFrame(cairo_t* cr, double top, bool on) {
  const double cx = kSwitchW / 2.0, ny = top + kNutY;
  const double tip = top + (on ? kLeverUpY : kLeverDownY);
  cairo_save(cr);
  cairo_rectangle(cr, 0, top, kSwitchW, kSwitchBodyH);
  cairo_clip(cr);
  Lamp(cr, cx, top + kLampY, on);
  // Hex nut around the bushing.
  cairo_pattern_t* nut = cairo_pattern_create_linear(cx - 6, ny - 6, cx + 6, ny + 6);
  cairo_pattern_add_color_stop_rgb(nut, 0, 0.78, 0.76, 0.72);
  cairo_pattern_add_color_stop_rgb(nut, 1, 0.20, 0.19, 0.18);
  for (int i = 0; i < 6; ++i) {
    const double a = kPi / 6 + i * kPi / 3;
    if (i == 0)
      cairo_move_to(cr, cx + 6.6 * cos(a), ny + 6.6 * sin(a));
    else
      cairo_line_to(cr, cx + 6.6 * cos(a), ny + 6.6 * sin(a));
  }
  cairo_close_path(cr);
  cairo_set_source(cr, nut);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(nut);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  // Bushing and its hole.
  cairo_arc(cr, cx, ny, 4.0, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.30, 0.29, 0.27);
  cairo_fill(cr);
  cairo_arc(cr, cx, ny, 2.6, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_fill(cr);
  Lever(cr, cx, ny, tip);
  cairo_restore(cr);
}

bool SwitchStrip(const std::string& dir) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSwitchW, kSwitchH * 2);
  cairo_t* cr = cairo_create(s);
  SwitchFrame(cr, 0, false);
  SwitchFrame(cr, kSwitchH, true);
  cairo_destroy(cr);
  const bool ok = Save(s, dir, "BY.png");
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make-images <output dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = Panel(dir);
  for (int k = 0; k < 4; ++k) ok = KnobStrip(dir, k) && ok;
  ok = SwitchStrip(dir) && ok;
  return ok ? 0 : 1;
}
