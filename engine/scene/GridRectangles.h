// Covers the runs of equal cells of a grid with few rectangles: the greedy merge behind a map's
// wall and floor boxes. Deterministic: the same grid always gives the same rectangles, in the
// same order.
#pragma once

#include <vector>

namespace furtif {

struct GridRectangle {
  int column = 0;  // top-left cell
  int row = 0;
  int width = 1;   // in cells
  int height = 1;
  int value = 0;   // the cells' common value
  bool operator==(const GridRectangle&) const = default;
};

// `cells` holds `width` x `height` values row by row from the top; negative values are empty.
// Scans rows top to bottom and cells left to right; the first uncovered cell starts a rectangle
// that takes the longest run of its value to the right, then as many rows below as repeat that
// run exactly (uncovered, same value). Every non-empty cell ends in exactly one rectangle.
std::vector<GridRectangle> mergeIntoRectangles(const std::vector<int>& cells, int width, int height);

}  // namespace furtif
