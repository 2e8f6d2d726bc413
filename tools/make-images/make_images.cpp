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
const double kSweep = 270.0 * kPi / 180.0;  // pointer travel, minimum at lower left

struct Rgb { double r, g, b; };
// Pointer colour of each knob.
const Rgb kAccent[4] = {{0.95, 0.55, 0.20}, {0.92, 0.78, 0.45}, {0.92, 0.78, 0.45}, {0.95, 0.55, 0.20}};
const char* kKnobName[4] = {"GAIN", "LOW", "HIGH", "OUT"};
const char* kKnobLabel[4] = {"GAIN", "LOW", "HIGH", "OUTPUT"};
const char* kScaleMin[4] = {"-30", "-", "-", "-15"};
const char* kScaleMax[4] = {"+30", "+", "+", "+15"};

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

  // A brass strip along the bottom.
  cairo_pattern_t* strip = cairo_pattern_create_linear(0, kPanelH - 10, 0, kPanelH - 3);
  cairo_pattern_add_color_stop_rgb(strip, 0, 0.62, 0.48, 0.26);
  cairo_pattern_add_color_stop_rgb(strip, 1, 0.36, 0.26, 0.13);
  cairo_rectangle(cr, 12, kPanelH - 9, kPanelW - 24, 3);
  cairo_set_source(cr, strip);
  cairo_fill(cr);
  cairo_pattern_destroy(strip);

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
    cairo_arc(cr, cx, cy - 57, 2.2, 0, 2 * kPi);
    cairo_set_source_rgb(cr, kAccent[k].r, kAccent[k].g, kAccent[k].b);
    cairo_fill(cr);
    // Scale ends below the knob, name above it.
    const double ea = kSweep / 2, er = 52;
    Text(cr, kScaleMin[k], cx - er * sin(ea) - 6, cy - er * cos(ea) + 9, 10, true, cream, 0.85);
    Text(cr, kScaleMax[k], cx + er * sin(ea) + 6, cy - er * cos(ea) + 9, 10, true, cream, 0.85);
    SpacedText(cr, kKnobLabel[k], cx, 20, 13, cream);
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
  // Plate behind the switch.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_rectangle(cr, kSwitchLeft - 3, kSwitchTop - 3, kSwitchW + 6, kSwitchH + 6);
  cairo_fill(cr);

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

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Off: a raised dark button with an unlit lamp. On: pressed in, the lamp glowing amber.
void SwitchFrame(cairo_t* cr, double top, bool on) {
  const double x = 2, y = top + 2, w = kSwitchW - 4, h = kSwitchH - 4;
  cairo_pattern_t* body = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(body, 0, on ? 0.20 : 0.34, on ? 0.19 : 0.32, on ? 0.18 : 0.30);
  cairo_pattern_add_color_stop_rgb(body, 1, on ? 0.14 : 0.12, on ? 0.13 : 0.11, on ? 0.12 : 0.10);
  RoundedRect(cr, x, y, w, h, 4);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  const double lx = kSwitchW / 2.0, ly = top + 14;
  if (on) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(lx, ly, 1, lx, ly, 11);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.75, 0.3, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.5, 0.1, 0);
    cairo_arc(cr, lx, ly, 11, 0, 2 * kPi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  cairo_arc(cr, lx, ly, 4.5, 0, 2 * kPi);
  if (on)
    cairo_set_source_rgb(cr, 1.0, 0.82, 0.45);
  else
    cairo_set_source_rgb(cr, 0.30, 0.16, 0.08);
  cairo_fill(cr);
  // Grip lines.
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 3; ++i) {
    const double gy = top + 26.5 + 3 * i;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_move_to(cr, 8, gy); cairo_line_to(cr, kSwitchW - 8, gy);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.06 : 0.12);
    cairo_move_to(cr, 8, gy + 1); cairo_line_to(cr, kSwitchW - 8, gy + 1);
    cairo_stroke(cr);
  }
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
