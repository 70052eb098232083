#include "shell/redraw_rects.h"

#include <cmath>

namespace {

// A point closer to the eye than this (clip w, the distance along the view)
// may have triangles cut by the near plane at 1.0.
constexpr double NEAR_SAFE_W = 1.001;

int floorToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(std::floor(v));
}

int ceilToInt(double v) {
  if (!(v < 1e9)) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(std::ceil(v));
}

PixelRect grownRect(double x0, double y0, double x1, double y1) {
  return PixelRect{floorToInt(x0) - RECT_MARGIN, floorToInt(y0) - RECT_MARGIN, ceilToInt(x1) + RECT_MARGIN,
                   ceilToInt(y1) + RECT_MARGIN};
}

}  // namespace

bool isEmptyRect(const PixelRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }

PixelRect turnedRect(const PixelRect& r, int height) { return PixelRect{r.x0, height - r.y1, r.x1, height - r.y0}; }

int64_t rectArea(const PixelRect& r) {
  return isEmptyRect(r) ? 0 : static_cast<int64_t>(r.x1 - r.x0) * static_cast<int64_t>(r.y1 - r.y0);
}

bool rectsMeet(const PixelRect& a, const PixelRect& b) {
  return !isEmptyRect(a) && !isEmptyRect(b) && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

PixelRect unionRect(const PixelRect& a, const PixelRect& b) {
  if (isEmptyRect(a)) return b;
  if (isEmptyRect(b)) return a;
  return PixelRect{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                   a.y1 > b.y1 ? a.y1 : b.y1};
}

PixelRect clipRect(const PixelRect& r, int width, int height) {
  PixelRect c = {r.x0 > 0 ? r.x0 : 0, r.y0 > 0 ? r.y0 : 0, r.x1 < width ? r.x1 : width, r.y1 < height ? r.y1 : height};
  return isEmptyRect(c) ? PixelRect{0, 0, 0, 0} : c;
}

PixelRect projectedRect(const Vec4* points, int count, const float modelview[16], const float projection[16], int width,
                        int height) {
  if (count <= 0) return PixelRect{0, 0, 0, 0};
  // Both matrices are column-major: element [column * 4 + row].
  double m[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(projection[k * 4 + r]) * modelview[c * 4 + k];
      m[c * 4 + r] = s;
    }
  const PixelRect whole = {0, 0, width, height};
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  for (int i = 0; i < count; ++i) {
    const double x = points[i].x, y = -static_cast<double>(points[i].y), z = points[i].z;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(cw >= NEAR_SAFE_W) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cw)) return whole;
    const double wx = (cx / cw + 1.0) * 0.5 * width;
    const double wy = (cy / cw + 1.0) * 0.5 * height;
    if (i == 0 || wx < minX) minX = wx;
    if (i == 0 || wx > maxX) maxX = wx;
    if (i == 0 || wy < minY) minY = wy;
    if (i == 0 || wy > maxY) maxY = wy;
  }
  return grownRect(minX, minY, maxX, maxY);
}

PixelRect pixelViewRect(const RectF& screen, int width, int height) {
  // One unit per pixel with the origin at the window's centre; y of the
  // screen rectangle measured downward.
  const double cx = 0.5 * width, cy = 0.5 * height;
  const double x0 = screen.x + cx, x1 = static_cast<double>(screen.x) + screen.width + cx;
  const double y1 = -static_cast<double>(screen.y) + cy, y0 = y1 - screen.height;
  return grownRect(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0);
}

int planRedraw(const PixelRect* rects, int count, int width, int height, PixelRect* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const PixelRect c = clipRect(rects[i], width, height);
    if (!isEmptyRect(c)) out[n++] = c;
  }
  for (bool joined = true; joined;) {
    joined = false;
    for (int a = 0; a < n && !joined; ++a)
      for (int b = a + 1; b < n && !joined; ++b) {
        const PixelRect u = unionRect(out[a], out[b]);
        if (rectArea(u) > rectArea(out[a]) + rectArea(out[b])) continue;
        out[a] = u;
        out[b] = out[--n];
        joined = true;
      }
  }
  return n;
}
