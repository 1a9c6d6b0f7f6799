/*
 * Covers a grid greedily: a row-by-row scan finds the next free cell, a rectangle is grown from
 * it, and its cells are marked as taken before the scan moves on. Growing only reads the marks,
 * and they are what stops it at an earlier rectangle, so they must be current.
 */
#include "engine/scene/GridRectangles.h"

#include <cstddef>

namespace furtif {

namespace {

class Cover {
 public:
  Cover(const std::vector<int>& cells, int width) : cells_(cells), width_(width), taken_(cells.size(), false) {}

  bool free(int column, int row, int value) const {
    const std::size_t i = index(column, row);
    return cells_[i] == value && !taken_[i];
  }
  void take(const GridRectangle& r) {
    for (int row = r.row; row < r.row + r.height; ++row) {
      for (int column = r.column; column < r.column + r.width; ++column) taken_[index(column, row)] = true;
    }
  }

 private:
  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column);
  }
  // Held by reference, so the grid must outlive the cover.
  const std::vector<int>& cells_;
  int width_;
  std::vector<bool> taken_;
};

// Width is settled before height: from the top-left of the rows 1 1 1 and 1 1 0 this gives 3x1,
// not 2x2.
GridRectangle grow(const Cover& cover, int column, int row, int value, int width, int height) {
  GridRectangle r{column, row, 1, 1, value};
  while (r.column + r.width < width && cover.free(r.column + r.width, row, value)) ++r.width;
  auto rowRepeats = [&](int below) {
    for (int c = r.column; c < r.column + r.width; ++c) {
      if (!cover.free(c, below, value)) return false;
    }
    return true;
  };
  while (r.row + r.height < height && rowRepeats(r.row + r.height)) ++r.height;
  return r;
}

}  // namespace

std::vector<GridRectangle> mergeIntoRectangles(const std::vector<int>& cells, int width, int height) {
  std::vector<GridRectangle> rectangles;
  // Widened before multiplying, so large dimensions do not overflow int.
  if (width <= 0 || height <= 0 || cells.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return rectangles;
  }
  Cover cover(cells, width);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int value = cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
      // Cells inside earlier rectangles are skipped here as well.
      if (value < 0 || !cover.free(column, row, value)) continue;
      const GridRectangle r = grow(cover, column, row, value, width, height);
      cover.take(r);
      rectangles.push_back(r);
    }
  }
  return rectangles;
}

}  // namespace furtif
