/*
 * Samples an implicit shape's field on a regular grid, cuts a triangle surface out where the sign
 * changes, and supplies the passes that then thin, clean, move, join and strip such meshes. The
 * passes share nothing but the vertex and index lists of RawMesh. Component selection and
 * simplification only pick triangles and leave it to compactMesh to renumber the vertices; fold
 * removal, projection and appending edit the mesh in place. The validity check stands apart from
 * them all and looks only at indices, so it can follow any pass.
 */
#include "characters/mesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>

// The checks build on one another: indices are proved in range before they index anything, and the
// fan walk at the end relies on the edges already being paired. Positions are never looked at
// beyond their number.
bool RawMesh::validate(ValidationMessage* why) const {
  const int n = static_cast<int>(positions.size());
  if (triangles.empty()) return fail(why, "mesh: no triangles");
  // Directed edges: each must appear once, and its reverse once.
  std::unordered_map<uint64_t, int> directed;
  directed.reserve(triangles.size() * 3);
  auto key = [](int a, int b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b); };
  for (size_t t = 0; t < triangles.size(); ++t) {
    const Triangle& tr = triangles[t];
    for (int i = 0; i < 3; ++i)
      if (tr[i] < 0 || tr[i] >= n) return fail(why, "mesh: triangle %zu names vertex %d of %d", t, tr[i], n);
    if (tr[0] == tr[1] || tr[1] == tr[2] || tr[0] == tr[2])
      return fail(why, "mesh: triangle %zu (%d %d %d) is degenerate", t, tr[0], tr[1], tr[2]);
    for (int i = 0; i < 3; ++i) {
      const int a = tr[i], b = tr[(i + 1) % 3];
      if (++directed[key(a, b)] > 1)
        return fail(why, "mesh: edge %d-%d is in more than two triangles or they disagree in orientation", a, b);
    }
  }
  // No count can exceed one here, so a reverse edge that merely exists makes exactly two triangles
  // on the edge.
  for (const auto& [k, count] : directed) {
    const int a = static_cast<int>(k >> 32), b = static_cast<int>(k & 0xffffffffu);
    if (!directed.count(key(b, a))) return fail(why, "mesh: edge %d-%d is in only one triangle (not closed)", a, b);
    (void)count;
  }
  // The triangles around a vertex must form one fan: following the link
  // from any edge comes back after visiting all of them.
  std::vector<std::vector<std::pair<int, int>>> link(n);
  for (const Triangle& tr : triangles)
    for (int i = 0; i < 3; ++i) link[tr[i]].push_back({tr[(i + 1) % 3], tr[(i + 2) % 3]});
  for (int v = 0; v < n; ++v) {
    const auto& l = link[v];
    // A vertex that no triangle uses is accepted.
    if (l.empty()) continue;
    std::map<int, int> next;
    // In a triangle (v, a, b) the fan around v steps from a to b. Each a occurs once because the
    // directed edge v -> a does, and each b is also some triangle's a because the mesh is closed,
    // so the walk always finds its next step.
    for (const auto& [a, b] : l) next[a] = b;
    int at = l[0].first, steps = 0;
    do {
      at = next[at];
      ++steps;
    } while (at != l[0].first && steps <= static_cast<int>(l.size()));
    // Two cones touching at their tips with 5 triangles each give a list of 10, but the walk is
    // back at its start after 5 steps.
    if (steps != static_cast<int>(l.size()))
      return fail(why, "mesh: the triangles around vertex %d form more than one fan (pinched vertex)", v);
  }
  return true;
}

namespace {

// The six tetrahedra of a cube around its main diagonal, corners numbered
// by bits x = 1, y = 2, z = 4, each listed with positive orientation.
struct TetTable {
  // Each tetrahedron walks from corner 0 to corner 7 along the three axes in one of their six
  // orders. Every cube is cut the same way, so neighbouring cubes split their common face along
  // the same diagonal and the surface has no cracks there.
  int tets[6][4];
  TetTable() {
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int p = 0; p < 6; ++p) {
      int t[4] = {0, 1 << perms[p][0], (1 << perms[p][0]) | (1 << perms[p][1]), 7};
      auto corner = [](int c) { return V3{double(c & 1), double((c >> 1) & 1), double((c >> 2) & 1)}; };
      const V3 a = corner(t[0]);
      const double det = dot(corner(t[1]) - a, cross(corner(t[2]) - a, corner(t[3]) - a));
      // Swapping two corners flips the sign of the volume. Axis order 1, 0, 2 gives corners 0, 2,
      // 3, 7 with determinant -1, which becomes 0, 2, 7, 3.
      if (det < 0) std::swap(t[2], t[3]);
      for (int i = 0; i < 4; ++i) tets[p][i] = t[i];
    }
  }
};

// Parity of the permutation taking (0 1 2 3) to order.
bool evenPermutation(const int order[4]) {
  int inversions = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) inversions += order[i] > order[j];
  return inversions % 2 == 0;
}

}  // namespace

RawMesh polygonise(const Shape& shape, double spacing) {
  V3 lo, hi;
  shape.bounds(lo, hi);
  // Counts grid points, not cells. An extent of 10 at spacing 1 gives 12 points, 0 to 11, so the
  // last layer lies at least one spacing beyond the upper bound.
  const int nx = static_cast<int>(std::ceil((hi.x - lo.x) / spacing)) + 2;
  const int ny = static_cast<int>(std::ceil((hi.y - lo.y) / spacing)) + 2;
  const int nz = static_cast<int>(std::ceil((hi.z - lo.z) / spacing)) + 2;
  // x runs fastest, then y, then z; point() below undoes this numbering, so the two must change
  // together.
  auto index = [&](int i, int j, int k) { return (static_cast<int64_t>(k) * ny + j) * nx + i; };
  auto point = [&](int64_t g) {
    const int i = static_cast<int>(g % nx), j = static_cast<int>((g / nx) % ny),
              k = static_cast<int>(g / (int64_t(nx) * ny));
    return V3{lo.x + i * spacing, lo.y + j * spacing, lo.z + k * spacing};
  };
  // The field on the grid. Far from the surface it is only interpolated
  // from a coarse grid: a coarse cell whose corners all lie further than its
  // diagonal from the surface holds no crossing.
  std::vector<float> value(static_cast<size_t>(nx) * ny * nz);
  const int C = 4;
  // Enough coarse points to reach the last fine one: 12 fine points need coarse ones at 0, 4, 8
  // and 12, which makes 4.
  const int cx = (nx - 1 + C - 1) / C + 1, cy = (ny - 1 + C - 1) / C + 1, cz = (nz - 1 + C - 1) / C + 1;
  std::vector<double> coarse(static_cast<size_t>(cx) * cy * cz);
  auto cindex = [&](int i, int j, int k) { return (static_cast<size_t>(k) * cy + j) * cx + i; };
  for (int k = 0; k < cz; ++k)
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i)
        coarse[cindex(i, j, k)] = shape.eval({lo.x + i * C * spacing, lo.y + j * C * spacing, lo.z + k * C * spacing});
  const double diagonal = std::sqrt(3.0) * C * spacing;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int ci = i / C, cj = j / C, ck = k / C;
        double nearest = 1e9;
        double corners[8];
        for (int c = 0; c < 8; ++c) {
          // The clamp matters when a fine point falls exactly on the last coarse layer; the
          // neighbour beyond it doesn't exist, and its weight below is 0 anyway.
          corners[c] = coarse[cindex(std::min(ci + (c & 1), cx - 1), std::min(cj + ((c >> 1) & 1), cy - 1),
                                     std::min(ck + ((c >> 2) & 1), cz - 1))];
          nearest = std::min(nearest, std::fabs(corners[c]));
        }
        double v;
        // A point in the cell is at most half a diagonal from its nearest corner, so with this
        // margin the shortcut can't hide a crossing as long as the field changes by no more than 3
        // per unit of distance.
        if (nearest > 1.5 * diagonal) {
          const double fx = double(i - ci * C) / C, fy = double(j - cj * C) / C, fz = double(k - ck * C) / C;
          v = 0;
          for (int c = 0; c < 8; ++c)
            v += corners[c] * ((c & 1) ? fx : 1 - fx) * (((c >> 1) & 1) ? fy : 1 - fy) * (((c >> 2) & 1) ? fz : 1 - fz);
        } else {
          v = shape.eval(point(index(i, j, k)));
        }
        // The outermost layer is always outside, so the surface closes.
        if (i == 0 || j == 0 || k == 0 || i == nx - 1 || j == ny - 1 || k == nz - 1) v = std::max(v, spacing);
        value[index(i, j, k)] = static_cast<float>(v);
      }

  static const TetTable table;
  RawMesh mesh;
  std::unordered_map<uint64_t, int> edgeVertex;
  // Puts one vertex on the grid edge a-b and returns the same index whenever that edge comes up
  // again. This sharing is what joins triangles of neighbouring tetrahedra into one connected
  // surface.
  auto vertexOn = [&](int64_t a, int64_t b) {
    // Sorting the ends gives both directions of an edge one key, which is unique because b is less
    // than the number of grid points.
    if (a > b) std::swap(a, b);
    const uint64_t key = static_cast<uint64_t>(a) * static_cast<uint64_t>(value.size()) + static_cast<uint64_t>(b);
    auto it = edgeVertex.find(key);
    if (it != edgeVertex.end()) return it->second;
    const double fa = value[a], fb = value[b];
    // Linear zero crossing: values -1 and 3 give t = 0.25. The divisor can't be 0, since callers
    // pass one negative and one non-negative end.
    double t = fa / (fa - fb);
    // Keeps vertices off the grid points, where the crossings of several edges would otherwise
    // fall together and give triangles without area.
    t = std::clamp(t, 0.02, 0.98);
    const int id = static_cast<int>(mesh.positions.size());
    mesh.positions.push_back(lerp(point(a), point(b), t));
    edgeVertex.emplace(key, id);
    return id;
  };
  for (int k = 0; k + 1 < nz; ++k)
    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i) {
        int64_t corner[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          corner[c] = index(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
          // A value of exactly 0 counts as outside, here and in the split of each tetrahedron
          // below; the two tests must agree.
          inside += value[corner[c]] < 0;
        }
        if (inside == 0 || inside == 8) continue;
        for (const auto& tet : table.tets) {
          int in[4], out[4], ni = 0, no = 0;
          for (int q = 0; q < 4; ++q) (value[corner[tet[q]]] < 0 ? in[ni++] : out[no++]) = q;
          if (ni == 0 || no == 0) continue;
          // Reorder the tetrahedron, keeping its orientation, so that the
          // inside corners come first.
          int order[4];
          for (int q = 0; q < ni; ++q) order[q] = in[q];
          for (int q = 0; q < no; ++q) order[ni + q] = out[q];
          // The swap exchanges two corners on the same side, so the inside ones stay in front.
          // With only corner 1 inside, the order 1 0 2 3 is odd and becomes 1 0 3 2. Without it
          // the triangle would face inwards.
          if (!evenPermutation(order)) std::swap(order[ni == 3 ? 0 : 2], order[ni == 3 ? 1 : 3]);
          int64_t g[4];
          for (int q = 0; q < 4; ++q) g[q] = corner[tet[order[q]]];
          if (ni == 1) {
            mesh.triangles.push_back({vertexOn(g[0], g[1]), vertexOn(g[0], g[2]), vertexOn(g[0], g[3])});
          } else if (ni == 3) {
            // The lone outside corner is g[3] now; its triangle faces it.
            mesh.triangles.push_back({vertexOn(g[3], g[0]), vertexOn(g[3], g[1]), vertexOn(g[3], g[2])});
          } else {
            // Two corners on each side cut the tetrahedron in a quadrilateral. Consecutive
            // crossings lie on a common face, so q0 to q3 go round its rim and the two triangles
            // share the diagonal q0-q2.
            const int q0 = vertexOn(g[0], g[2]), q1 = vertexOn(g[0], g[3]), q2 = vertexOn(g[1], g[3]),
                      q3 = vertexOn(g[1], g[2]);
            mesh.triangles.push_back({q0, q1, q2});
            mesh.triangles.push_back({q0, q2, q3});
          }
        }
      }
  return mesh;
}

// Union-find over vertices: triangles sharing even a single vertex belong to one piece. On a tie
// the piece whose root has the lowest index wins, and an empty mesh comes back empty.
RawMesh largestComponent(const RawMesh& mesh, int* droppedTriangles) {
  std::vector<int> parent(mesh.positions.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (const Triangle& t : mesh.triangles) {
    const int a = find(t[0]);
    parent[find(t[1])] = a;
    parent[find(t[2])] = a;
  }
  std::vector<int> size(mesh.positions.size(), 0);
  for (const Triangle& t : mesh.triangles) ++size[find(t[0])];
  const int best = static_cast<int>(std::max_element(size.begin(), size.end()) - size.begin());
  RawMesh out;
  out.positions = mesh.positions;
  for (const Triangle& t : mesh.triangles)
    if (find(t[0]) == best) out.triangles.push_back(t);
  if (droppedTriangles) *droppedTriangles = static_cast<int>(mesh.triangles.size() - out.triangles.size());
  return compactMesh(out);
}

RawMesh compactMesh(const RawMesh& mesh, std::vector<int>* originalIndex) {
  // -1 means unreferenced and 0 referenced, until the second loop replaces the 0 by the new index.
  // If only vertices 1, 3 and 4 are used, they become 0, 1 and 2, and originalIndex holds 1, 3, 4.
  std::vector<int> remap(mesh.positions.size(), -1);
  RawMesh out;
  if (originalIndex) originalIndex->clear();
  for (const Triangle& t : mesh.triangles)
    for (int v : t)
      if (remap[v] < 0) remap[v] = 0;
  for (size_t v = 0; v < mesh.positions.size(); ++v)
    if (remap[v] == 0) {
      remap[v] = static_cast<int>(out.positions.size());
      out.positions.push_back(mesh.positions[v]);
      if (originalIndex) originalIndex->push_back(static_cast<int>(v));
    }
  for (const Triangle& t : mesh.triangles) out.triangles.push_back({remap[t[0]], remap[t[1]], remap[t[2]]});
  return out;
}

RawMesh simplifyMesh(const RawMesh& mesh, int targetTriangles, double* error, std::vector<int>* originalIndex) {
  std::vector<float> xyz;
  xyz.reserve(mesh.positions.size() * 3);
  for (const V3& p : mesh.positions) {
    xyz.push_back(static_cast<float>(p.x));
    xyz.push_back(static_cast<float>(p.y));
    xyz.push_back(static_cast<float>(p.z));
  }
  std::vector<unsigned> indices;
  indices.reserve(mesh.triangles.size() * 3);
  for (const Triangle& t : mesh.triangles)
    for (int v : t) indices.push_back(static_cast<unsigned>(v));
  std::vector<unsigned> out(indices.size());
  float resultError = 0;
  // The error limit of 1.0 is relative to the mesh extent, so in practice the triangle count is
  // the goal; the result may still stay above it. The simplifier picks among existing vertices,
  // which is why the double positions can be kept and originalIndex refers to the input mesh.
  const size_t n = meshopt_simplify(out.data(), indices.data(), indices.size(), xyz.data(), mesh.positions.size(),
                                    sizeof(float) * 3, static_cast<size_t>(targetTriangles) * 3, 1.0f, 0, &resultError);
  if (error) *error = resultError;
  RawMesh r;
  r.positions = mesh.positions;
  for (size_t i = 0; i + 2 < n; i += 3)
    r.triangles.push_back({static_cast<int>(out[i]), static_cast<int>(out[i + 1]), static_cast<int>(out[i + 2])});
  return compactMesh(r, originalIndex);
}

int removeFoldedPairs(RawMesh& mesh) {
  std::map<Triangle, std::vector<size_t>> bySet;
  for (size_t t = 0; t < mesh.triangles.size(); ++t) {
    Triangle k = mesh.triangles[t];
    // Sorting drops the winding, so the two opposite-facing sides of a fold land in the same list.
    std::sort(k.begin(), k.end());
    bySet[k].push_back(t);
  }
  std::vector<bool> drop(mesh.triangles.size(), false);
  int dropped = 0;
  for (const auto& [k, list] : bySet)
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      drop[list[i]] = drop[list[i + 1]] = true;
      dropped += 2;
    }
  if (!dropped) return 0;
  std::vector<Triangle> kept;
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    if (!drop[t]) kept.push_back(mesh.triangles[t]);
  mesh.triangles = kept;
  return dropped;
}

void projectOntoShape(RawMesh& mesh, const Shape& shape) {
  for (V3& p : mesh.positions) p = shape.project(p);
}

std::vector<std::vector<int>> buildStrips(const std::vector<Triangle>& triangles) {
  const int n = static_cast<int>(triangles.size());
  auto key = [](int a, int b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
  };
  std::unordered_map<uint64_t, int> byEdge;  // directed edge -> the triangle holding it
  byEdge.reserve(static_cast<size_t>(n) * 3);
  // If a directed edge occurs twice, emplace keeps the first triangle that holds it.
  for (int t = 0; t < n; ++t)
    for (int i = 0; i < 3; ++i) byEdge.emplace(key(triangles[t][i], triangles[t][(i + 1) % 3]), t);
  // The triangle that can follow edge p -> q of a strip: the one holding
  // q -> p, the only one a consistently wound neighbour can be.
  auto across = [&](int p, int q) {
    auto it = byEdge.find(key(q, p));
    return it == byEdge.end() ? -1 : it->second;
  };
  auto third = [&](int t, int p, int q) {
    for (int v : triangles[t])
      if (v != p && v != q) return v;
    return -1;
  };
  std::vector<char> used(n, 0);
  std::vector<int> freeNeighbours(n, 0);
  for (int t = 0; t < n; ++t)
    for (int i = 0; i < 3; ++i) freeNeighbours[t] += across(triangles[t][i], triangles[t][(i + 1) % 3]) >= 0;
  // Marks a triangle as used and lowers the count of each neighbour, so that later starts favour
  // triangles that are becoming isolated.
  auto take = [&](int t) {
    used[t] = 1;
    for (int i = 0; i < 3; ++i) {
      const int o = across(triangles[t][i], triangles[t][(i + 1) % 3]);
      if (o >= 0) --freeNeighbours[o];
    }
  };
  // The strip a start triangle begins in one of its three rotations; the
  // walk is forced, since each new triangle must hold the last edge.
  std::vector<int> mark(n, -1);
  auto walk = [&](int start, int rotation, int stamp, std::vector<int>& v, std::vector<int>& held) {
    const Triangle& s = triangles[start];
    v = {s[rotation], s[(rotation + 1) % 3], s[(rotation + 2) % 3]};
    held = {start};
    mark[start] = stamp;
    for (;;) {
      const int p = v[v.size() - 2], q = v[v.size() - 1];
      // Triangle k holds p -> q when k is even and q -> p when it is odd;
      // the next one is across that directed edge.
      const bool lastEven = (v.size() - 3) % 2 == 0;
      // With triangles 0 1 2 and 2 1 3 the strip starts as 0 1 2; its last edge 1 -> 2 is even,
      // the second triangle holds 2 -> 1, and its third vertex makes the strip 0 1 2 3.
      const int t = lastEven ? across(p, q) : across(q, p);
      // The stamp stops a walk from running into itself. Each trial has its own stamp, so marks
      // from earlier trials need no clearing.
      if (t < 0 || used[t] || mark[t] == stamp) break;
      mark[t] = stamp;
      v.push_back(third(t, p, q));
      held.push_back(t);
    }
  };
  std::vector<std::vector<int>> strips;
  std::vector<int> v, held, bestV, bestHeld;
  int stamp = 0;
  for (int made = 0; made < n;) {
    int start = -1;
    for (int t = 0; t < n; ++t)
      if (!used[t] && (start < 0 || freeNeighbours[t] < freeNeighbours[start])) start = t;
    bestHeld.clear();
    // The trials leave used untouched; only the longest one is taken afterwards, and the first
    // rotation wins a tie. A strip always holds at least its start triangle, so the outer loop
    // ends.
    for (int r = 0; r < 3; ++r) {
      walk(start, r, stamp++, v, held);
      if (held.size() > bestHeld.size()) bestV = v, bestHeld = held;
    }
    for (int t : bestHeld) take(t);
    made += static_cast<int>(bestHeld.size());
    strips.push_back(bestV);
  }
  return strips;
}

void appendMesh(RawMesh& a, const RawMesh& b) {
  // Must be read before the insertion, as it is the shift for b's indices.
  const int base = static_cast<int>(a.positions.size());
  a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
  for (const Triangle& t : b.triangles) a.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}
