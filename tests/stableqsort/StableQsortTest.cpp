// The browser build's qsort (engine/navigation/StableQsort.cpp), built natively in a program of
// its own, where it stands in for the C library's: held to glibc's qsort, found past it with
// dlsym(RTLD_NEXT), on arrays full of ties, since the navigation meshes both builds bake are the
// same bytes only while both sorts leave equal elements in the same order.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Sort = void (*)(void*, std::size_t, std::size_t, int (*)(const void*, const void*));

Sort glibcQsort() {
  static const Sort found = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "qsort"));
  return found;
}

// An element of `Bytes` bytes whose first byte is its key; the rest says where it started.
template <std::size_t Bytes>
struct Element {
  unsigned char bytes[Bytes];
};

template <std::size_t Bytes>
int byKey(const void* a, const void* b) {
  const unsigned char x = static_cast<const Element<Bytes>*>(a)->bytes[0];
  const unsigned char y = static_cast<const Element<Bytes>*>(b)->bytes[0];
  return (x > y) - (x < y);
}

// `count` elements with `keys` distinct keys (few keys: many ties), each tagged with its place.
template <std::size_t Bytes>
std::vector<Element<Bytes>> elements(std::size_t count, int keys, std::mt19937& random) {
  std::vector<Element<Bytes>> made(count);
  std::uniform_int_distribution<int> key(0, keys - 1);
  for (std::size_t i = 0; i < count; ++i) {
    std::memset(made[i].bytes, 0, Bytes);
    made[i].bytes[0] = static_cast<unsigned char>(key(random));
    for (std::size_t b = 1; b < Bytes; ++b) made[i].bytes[b] = static_cast<unsigned char>(i >> (8 * ((b - 1) % 4)));
  }
  return made;
}

template <std::size_t Bytes>
void expectTheOrderOfGlibcs(std::size_t count, int keys, std::mt19937& random) {
  // One element past the sorted ones: the sorts get a real array even for none, and must leave it.
  std::vector<Element<Bytes>> ours = elements<Bytes>(count + 1, keys, random);
  std::vector<Element<Bytes>> glibcs = ours;
  std::vector<Element<Bytes>> stable = ours;
  qsort(ours.data(), count, Bytes, byKey<Bytes>);
  glibcQsort()(glibcs.data(), count, Bytes, byKey<Bytes>);
  std::stable_sort(stable.begin(), stable.begin() + static_cast<std::ptrdiff_t>(count),
                   [](const auto& a, const auto& b) { return a.bytes[0] < b.bytes[0]; });
  ASSERT_EQ(0, std::memcmp(ours.data(), glibcs.data(), (count + 1) * Bytes))
      << count << " elements of " << Bytes << " bytes, " << keys << " keys: not glibc's order";
  ASSERT_EQ(0, std::memcmp(ours.data(), stable.data(), (count + 1) * Bytes))
      << count << " elements of " << Bytes << " bytes, " << keys << " keys: not a stable order";
}

TEST(StableQsort, StandsInForTheCLibrarysInThisProgram) {
  ASSERT_NE(glibcQsort(), nullptr);
  EXPECT_NE(reinterpret_cast<void*>(glibcQsort()), reinterpret_cast<void*>(&qsort));
}

// Element sizes: a byte, a word, Detour's bounding-volume item (16 bytes), Recast's diagonal (8)
// and contour hole (24), and an odd size; counts across the insertion runs and the merges.
TEST(StableQsort, GivesGlibcsOrderOnArraysFullOfTies) {
  std::mt19937 random(11);
  for (std::size_t count : {0u, 1u, 2u, 7u, 8u, 9u, 16u, 17u, 100u, 1000u, 4097u}) {
    for (int keys : {1, 2, 5, 40, 256}) {
      expectTheOrderOfGlibcs<1>(count, keys, random);
      expectTheOrderOfGlibcs<4>(count, keys, random);
      expectTheOrderOfGlibcs<8>(count, keys, random);
      expectTheOrderOfGlibcs<16>(count, keys, random);
      expectTheOrderOfGlibcs<24>(count, keys, random);
      expectTheOrderOfGlibcs<13>(count, keys, random);
    }
  }
}

TEST(StableQsort, SortsWhatIsAlreadyInOrderOrReversed) {
  std::vector<int> ascending(3000), descending(3000);
  for (int i = 0; i < 3000; ++i) ascending[i] = i / 3, descending[i] = (2999 - i) / 3;
  const auto byValue = [](const void* a, const void* b) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
  };
  std::vector<int> sorted = ascending;
  qsort(sorted.data(), sorted.size(), sizeof(int), byValue);
  EXPECT_EQ(sorted, ascending);
  qsort(descending.data(), descending.size(), sizeof(int), byValue);
  EXPECT_EQ(descending, ascending);
}

}  // namespace
