#pragma once
// Triangle meshes of the character bodies: polygonising an implicit shape,
// keeping its main piece, simplifying, projecting back onto the surface.
#include <array>
#include <vector>

#include "base/validation.h"
#include "characters/shape.h"
#include "common/mathd.h"

using Triangle = std::array<int, 3>;

struct RawMesh {
  std::vector<V3> positions;
  std::vector<Triangle> triangles;

  // Indices in range, no triangle with a repeated vertex, a closed
  // 2-manifold: each edge in exactly two triangles, running once each way
  // (consistent orientation), and the triangles around each vertex forming
  // one fan.
  bool validate(ValidationMessage* why) const;
};

// Marching tetrahedra over a grid of the given spacing (data units): a
// closed, consistently oriented surface wherever the shape's zero set lies
// inside its bounds.
RawMesh polygonise(const Shape& shape, double spacing);

// The connected piece with the most triangles; droppedTriangles tells how
// many other triangles there were.
RawMesh largestComponent(const RawMesh& mesh, int* droppedTriangles);

// Drops unreferenced vertices, keeping the order of the others;
// originalIndex (when given) gets each kept vertex's index in mesh.
RawMesh compactMesh(const RawMesh& mesh, std::vector<int>* originalIndex = nullptr);

// Edge-collapse simplification towards targetTriangles; error gets the
// simplifier's error relative to the mesh extent.
RawMesh simplifyMesh(const RawMesh& mesh, int targetTriangles, double* error,
                     std::vector<int>* originalIndex = nullptr);

// Removes pairs of triangles on the same three vertices (a sheet folded
// onto itself, which edge collapses can leave behind); returns how many
// triangles went.
int removeFoldedPairs(RawMesh& mesh);

// Moves every vertex onto the shape's zero set.
void projectOntoShape(RawMesh& mesh, const Shape& shape);

// Triangle strips in GL's order (even triangles as listed, odd ones with
// their first two vertices swapped) that give back exactly the given
// triangles with their winding, without degenerate turns: a greedy walk
// across shared edges, each strip starting where the fewest neighbours are
// still free.
std::vector<std::vector<int>> buildStrips(const std::vector<Triangle>& triangles);

// Appends b to a (vertex indices of b shifted).
void appendMesh(RawMesh& a, const RawMesh& b);
