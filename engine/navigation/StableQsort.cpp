// The browser build's qsort: a stable sort, as the desktop's is.
//
// glibc's qsort is a merge sort, so elements that compare equal keep their order. The browser's
// C library (emscripten's musl) sorts with smoothsort, which does not. Detour sorts the polygons
// of a navigation mesh's bounding-volume tree along one axis at a time with qsort, where many tie,
// and Recast sorts contour holes and diagonals the same way: a level baked in the browser gave a
// mesh that answered queries alike but whose tree was not the desktop's, byte for byte. Any stable
// sort gives the one order glibc's gives, so both builds bake the same file (docs/web.md, "The
// same game on both"). Only the browser build links this file (CMakeLists.txt); it replaces the C
// library's qsort for the whole program, which nothing else of ours calls.
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

using Compare = int (*)(const void*, const void*);

// Below this many elements a run is sorted by insertion (stable: an element moves past greater ones only).
constexpr std::size_t insertionRun = 8;

void swapElements(unsigned char* a, unsigned char* b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = a[i];
    a[i] = b[i];
    b[i] = byte;
  }
}

void insertionSort(unsigned char* base, std::size_t count, std::size_t size, Compare compare) {
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && compare(base + (j - 1) * size, base + j * size) > 0; --j) {
      swapElements(base + (j - 1) * size, base + j * size, size);
    }
  }
}

// Sorts `count` elements at `base`; `scratch` holds at least count / 2 of them.
void mergeSort(unsigned char* base, unsigned char* scratch, std::size_t count, std::size_t size, Compare compare) {
  if (count <= insertionRun) {
    insertionSort(base, count, size, compare);
    return;
  }
  const std::size_t half = count / 2;
  unsigned char* right = base + half * size;
  unsigned char* const end = base + count * size;
  mergeSort(base, scratch, half, size, compare);
  mergeSort(right, scratch, count - half, size, compare);
  if (compare(right - size, right) <= 0) return;  // already in order
  // The left half waits in scratch; the merge writes from the front, never past what it read.
  std::memcpy(scratch, base, half * size);
  const unsigned char* left = scratch;
  const unsigned char* const leftEnd = scratch + half * size;
  unsigned char* out = base;
  while (left < leftEnd && right < end) {
    // Ties take the left element first: that is what keeps the sort stable.
    if (compare(left, right) <= 0) {
      std::memcpy(out, left, size);
      left += size;
    } else {
      std::memcpy(out, right, size);
      right += size;
    }
    out += size;
  }
  std::memcpy(out, left, static_cast<std::size_t>(leftEnd - left));
}

}  // namespace

extern "C" void qsort(void* base, std::size_t count, std::size_t size, Compare compare) {
  if (count < 2 || size == 0) return;
  auto* elements = static_cast<unsigned char*>(base);
  auto* scratch = static_cast<unsigned char*>(std::malloc((count / 2) * size));
  if (!scratch) {
    // Out of memory: the same order, in place and slowly.
    insertionSort(elements, count, size, compare);
    return;
  }
  mergeSort(elements, scratch, count, size, compare);
  std::free(scratch);
}
