// The browser build's float text (engine/core/DoubleConversionFloatText.cpp), built natively and
// held to this machine's <charconv> byte for byte: a dump or scene written in the browser must
// be the desktop's. Printing is compared on a few million floats and doubles chosen to reach
// every exponent and every place where the plain and scientific forms trade places; each
// printed text is read back by both parsers; hand-picked texts cover what reading refuses.
//
// Every one of the 2^32 floats (about two minutes on 8 cores; not run by ctest):
//   build/default/tests/furtif_float_text_tests --gtest_also_run_disabled_tests
//       --gtest_filter='*EveryFloat*'
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FloatText.h"

namespace furtif {
namespace {

template <class T>
using BitsOf = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;

// What each side made of one value or one text, kept for the first few differences.
struct Mismatches {
  std::uint64_t compared = 0;
  std::uint64_t differing = 0;
  std::vector<std::string> shown;

  void add(std::string what) {
    ++differing;
    if (shown.size() < 10) shown.push_back(std::move(what));
  }
  void merge(const Mismatches& other) {
    compared += other.compared;
    differing += other.differing;
    for (const std::string& s : other.shown) {
      if (shown.size() < 10) shown.push_back(s);
    }
  }
  std::string report() const {
    std::string text = std::to_string(differing) + " of " + std::to_string(compared) + " differ";
    for (const std::string& s : shown) text += "\n  " + s;
    return text;
  }
};

template <class T>
std::string hexBits(T value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(std::bit_cast<BitsOf<T>>(value)));
  return text;
}

// Reads `text` with both parsers into values that start as the same sentinel (from_chars leaves
// it on an error) and compares where they stopped, what they said and the bits they made.
template <class T>
void readAlike(std::string_view text, Mismatches& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  T expected = static_cast<T>(-7.25);
  T actual = static_cast<T>(-7.25);
  const std::from_chars_result want = std::from_chars(first, last, expected);
  const std::from_chars_result got = floatFromChars(first, last, actual);
  if (want.ptr == got.ptr && want.ec == got.ec && std::bit_cast<BitsOf<T>>(expected) == std::bit_cast<BitsOf<T>>(actual)) {
    return;
  }
  out.add("reading '" + std::string(text) + "': from_chars stops at " + std::to_string(want.ptr - first) + " with " +
          std::to_string(static_cast<int>(want.ec)) + " giving " + hexBits(expected) + ", ours at " +
          std::to_string(got.ptr - first) + " with " + std::to_string(static_cast<int>(got.ec)) + " giving " +
          hexBits(actual));
}

template <class T>
void compareReading(std::string_view text, Mismatches& out) {
  ++out.compared;
  readAlike<T>(text, out);
}

// Prints `value` with both and compares the texts, then reads the text back with both.
template <class T>
void comparePrinting(T value, Mismatches& out) {
  ++out.compared;
  char want[64];
  char got[64];
  const std::to_chars_result expected = std::to_chars(want, want + sizeof want, value);
  const std::to_chars_result actual = floatToChars(got, got + sizeof got, value);
  const std::string_view wantText(want, static_cast<std::size_t>(expected.ptr - want));
  const std::string_view gotText(got, static_cast<std::size_t>(actual.ptr - got));
  if (expected.ec != actual.ec || wantText != gotText) {
    out.add("printing " + hexBits(value) + ": to_chars '" + std::string(wantText) + "', ours '" +
            std::string(gotText) + "'");
    return;
  }
  readAlike<T>(wantText, out);
}

template <class T>
void comparePrintingBits(BitsOf<T> bits, Mismatches& out) {
  comparePrinting(std::bit_cast<T>(bits), out);
}

// Every value from `count` steps below `center` to `count` steps above it, both signs.
template <class T>
void compareAround(T center, BitsOf<T> count, Mismatches& out) {
  const BitsOf<T> middle = std::bit_cast<BitsOf<T>>(std::fabs(center));
  constexpr BitsOf<T> sign = BitsOf<T>(1) << (sizeof(T) * 8 - 1);
  const BitsOf<T> from = middle > count ? middle - count : 0;
  for (BitsOf<T> bits = from; bits <= middle + count && bits < sign; ++bits) {
    comparePrintingBits<T>(bits, out);
    comparePrintingBits<T>(bits | sign, out);
  }
}

// The values a file or a sum would hold whatever the format: small integers, thousandths,
// the extremes and the special values.
template <class T>
void compareEverydayValues(Mismatches& out) {
  using Limits = std::numeric_limits<T>;
  for (int i = 0; i <= 200000; ++i) {
    comparePrinting(static_cast<T>(i), out);
    comparePrinting(static_cast<T>(-i), out);
    comparePrinting(static_cast<T>(i) / static_cast<T>(1000), out);
    comparePrinting(static_cast<T>(i) * static_cast<T>(0.0166667), out);
  }
  for (const T value : {Limits::max(), Limits::lowest(), Limits::min(), Limits::denorm_min(), Limits::epsilon(),
                        Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(), -Limits::quiet_NaN(),
                        Limits::signaling_NaN(), T(0), -T(0)}) {
    comparePrinting(value, out);
  }
}

// Each exponent's first and last mantissas (powers of two among them), both signs.
template <class T>
void compareExponentEdges(Mismatches& out) {
  constexpr int mantissaBits = std::numeric_limits<T>::digits - 1;
  constexpr BitsOf<T> exponents = BitsOf<T>(1) << (sizeof(T) * 8 - 1 - mantissaBits);
  constexpr BitsOf<T> ones = (BitsOf<T>(1) << mantissaBits) - 1;
  for (BitsOf<T> exponent = 0; exponent + 1 < exponents; ++exponent) {
    for (BitsOf<T> m = 0; m < 64; ++m) {
      compareAround<T>(std::bit_cast<T>((exponent << mantissaBits) | m), 0, out);
      compareAround<T>(std::bit_cast<T>((exponent << mantissaBits) | (ones - m)), 0, out);
    }
  }
}

// The values nearest every power of ten the type reaches, with their neighbours: where the
// shortest digits roll over and where the plain form stops being the shorter.
template <class T>
void comparePowersOfTen(BitsOf<T> neighbours, Mismatches& out) {
  const int lowest = std::numeric_limits<T>::min_exponent10 - std::numeric_limits<T>::digits10 - 2;
  for (int k = lowest; k <= std::numeric_limits<T>::max_exponent10; ++k) {
    const std::string text = "1e" + std::to_string(k);
    T power{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), power);
    if (error == std::errc()) compareAround<T>(power, neighbours, out);
  }
}

// Reads other writers' texts of `value`: every precision of %e and some of %f, parsed as both
// types, so that long, rounded, halfway and out-of-range texts reach both parsers.
template <class T>
void compareReadingOtherTexts(T value, Mismatches& out) {
  char text[512];
  for (int precision = 0; precision <= 20; precision += 4) {
    const int length = std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
    compareReading<float>(std::string_view(text, static_cast<std::size_t>(length)), out);
    compareReading<double>(std::string_view(text, static_cast<std::size_t>(length)), out);
  }
  if (std::fabs(value) < T(1e30) && std::fabs(value) > T(1e-30)) {
    const int length = std::snprintf(text, sizeof text, "%.40f", static_cast<double>(value));
    compareReading<float>(std::string_view(text, static_cast<std::size_t>(length)), out);
    compareReading<double>(std::string_view(text, static_cast<std::size_t>(length)), out);
  }
}

TEST(FloatText, PrintsAndReadsASampleOfFloatsAsCharconvDoes) {
  Mismatches out;
  // Every 2053rd bit pattern: all exponents, both signs, NaNs and infinities.
  for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 2053) {
    comparePrintingBits<float>(static_cast<std::uint32_t>(bits), out);
  }
  std::mt19937 random(20240914);
  for (int i = 0; i < 1'000'000; ++i) comparePrintingBits<float>(static_cast<std::uint32_t>(random()), out);
  // The smallest subnormals one by one.
  for (std::uint32_t bits = 0; bits < (1u << 18); ++bits) comparePrintingBits<float>(bits, out);
  compareExponentEdges<float>(out);
  comparePowersOfTen<float>(1000, out);
  // Large integral floats, printed plain and exact up to about 1e13.
  for (const float center : {1e8f, 123456792.0f, 16777216.0f, 1e9f, 1e10f, 1e12f, 1e13f, 1e14f}) {
    compareAround<float>(center, 50000, out);
  }
  compareEverydayValues<float>(out);
  const std::uint64_t printed = out.compared;
  for (int i = 0; i < 100'000; ++i) compareReadingOtherTexts(std::bit_cast<float>(static_cast<std::uint32_t>(random())), out);
  std::printf("floats printed and read back: %llu; other texts read: %llu; differences: %llu\n",
              static_cast<unsigned long long>(printed), static_cast<unsigned long long>(out.compared - printed),
              static_cast<unsigned long long>(out.differing));
  EXPECT_EQ(out.differing, 0u) << out.report();
}

TEST(FloatText, PrintsAndReadsASampleOfDoublesAsCharconvDoes) {
  Mismatches out;
  std::mt19937_64 random(20240915);
  for (int i = 0; i < 1'000'000; ++i) comparePrintingBits<double>(random(), out);
  compareExponentEdges<double>(out);
  comparePowersOfTen<double>(100, out);
  // Integral doubles past 2^53, where the plain form is the exact value up to about 1e22.
  for (const double center : {9007199254740992.0, 1e16, 1e17, 123456789012345680.0, 1e20, 1e21, 1.2345678901234567e21,
                              1e22, 1e23}) {
    compareAround<double>(center, 20000, out);
  }
  compareEverydayValues<double>(out);
  const std::uint64_t printed = out.compared;
  for (int i = 0; i < 50'000; ++i) compareReadingOtherTexts(std::bit_cast<double>(random()), out);
  std::printf("doubles printed and read back: %llu; other texts read: %llu; differences: %llu\n",
              static_cast<unsigned long long>(printed), static_cast<unsigned long long>(out.compared - printed),
              static_cast<unsigned long long>(out.differing));
  EXPECT_EQ(out.differing, 0u) << out.report();
}

TEST(FloatText, ReadsHandPickedTextsAsFromCharsDoes) {
  const std::vector<std::string> texts = {
      // Numbers, partial numbers and no numbers.
      "0", "-0", "1", "-1", "0.5", ".5", "-.5", "5.", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1.5e", "1.5E-x",
      "1e5x", "123abc", "00001.5", "1,5", "1_000", "0x1p3", "0X10", ".", "-", "--1", "-+1", "+1", "+inf", " 1", "\t1",
      "", "e5", ".e1", "-.e1", "1..2", "1.2.3", "1e+-5", "1e5.5",
      // Infinities and NaNs as from_chars spells them.
      "inf", "-inf", "INF", "Inf", "infinity", "-Infinity", "INFINITY", "infinit", "infx", "infinityx", "in", "i",
      "nan", "-nan", "NaN", "NAN", "nan(", "nan()", "nan(123)", "nan(abc_1)", "nan(a b)", "nan(-)", "-nan(0x1)", "na",
      // Out of range for one type or both, and the halfway points at the edges.
      "1e500", "-1e500", "1e-500", "-1e-500", "1e39", "-1e39", "1e-46", "7e-46", "7.1e-46", "1e-45", "1.4e-45",
      "3.4028234e38", "3.4028235e38", "3.40282356e38", "3.40282357e38", "3.4028236e38",
      "7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46",
      "7.006492321624085354618647916449580656401309709382578858785341419448955413429304e-46",
      "340282356779733661637539395458142568447.99", "340282356779733661637539395458142568448",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308", "1.8e308", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "5e-324", "1e-400",
      "1e99999999999999999999", "1e-99999999999999999999", "0e99999999999999999999", "0.0e-99999999999999999999",
      "-0e500", "0.000000000000000000000000000000000000000000000000000000001e-400",
      "000000000000000000000000000000000000000000000000000000000000000000001e-400",
      // Long texts: more digits than any parser keeps.
      std::string(800, '9'), "0." + std::string(800, '0') + "1", "1." + std::string(800, '0') + "1",
      "9007199254740993", "9007199254740993." + std::string(60, '0') + "1", "16777217", "16777217.000000000000001",
      "0.1000000000000000055511151231257827021181583404541015625",
      "0.1000000000000000055511151231257827021181583404541015624",
      "2.2250738585072011e-308", "2.2250738585072012e-308", "1.1754942e-38", "1.17549435e-38"};
  Mismatches out;
  for (const std::string& text : texts) {
    compareReading<float>(text, out);
    compareReading<double>(text, out);
  }
  EXPECT_EQ(out.differing, 0u) << out.report();

  // The same as plain facts, so that this test also fails if both sides went wrong together.
  float value = 0.25f;
  const std::string plus = "+1";
  EXPECT_EQ(floatFromChars(plus.data(), plus.data() + plus.size(), value).ec, std::errc::invalid_argument);
  const std::string huge = "1e39";
  const std::from_chars_result tooLarge = floatFromChars(huge.data(), huge.data() + huge.size(), value);
  EXPECT_EQ(tooLarge.ec, std::errc::result_out_of_range);
  EXPECT_EQ(tooLarge.ptr, huge.data() + huge.size());
  const std::string tiny = "1e-46";
  EXPECT_EQ(floatFromChars(tiny.data(), tiny.data() + tiny.size(), value).ec, std::errc::result_out_of_range);
  EXPECT_EQ(value, 0.25f);
  const std::string partial = "0.5s";
  const std::from_chars_result half = floatFromChars(partial.data(), partial.data() + partial.size(), value);
  EXPECT_EQ(half.ec, std::errc());
  EXPECT_EQ(half.ptr, partial.data() + 3);
  EXPECT_EQ(value, 0.5f);
}

TEST(FloatText, PrintsAsToCharsDoesInEveryForm) {
  // The forms the plain overload chooses between, as plain facts.
  const std::vector<std::pair<float, std::string_view>> cases = {
      {0.0f, "0"}, {-0.0f, "-0"}, {1.5f, "1.5"}, {0.001f, "0.001"}, {0.0001f, "1e-04"}, {0.00012f, "0.00012"},
      {10000.0f, "10000"}, {100000.0f, "1e+05"}, {1e8f, "1e+08"}, {123456792.0f, "123456792"},
      {1.2345678e13f, "1.2345678e+13"}, {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
      {std::numeric_limits<float>::infinity(), "inf"}, {-std::numeric_limits<float>::quiet_NaN(), "-nan"}};
  for (const auto& [value, text] : cases) {
    char buffer[32];
    const std::to_chars_result result = floatToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), text);
  }
  char buffer[32];
  const std::to_chars_result exact = floatToChars(buffer, buffer + sizeof buffer, 1.2345678901234567e21);
  EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(exact.ptr - buffer)), "1234567890123456774144");
}

TEST(FloatText, RefusesABufferTooShortAsToCharsDoes) {
  for (const double value : {0.0, -0.0, 1.5, -0.00012, 1e-5, 123456792.0, 1.2345678901234567e21, -2.2250738585072014e-308,
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    for (std::size_t room = 0; room <= 24; ++room) {
      char want[24];
      char got[24];
      const std::to_chars_result expected = std::to_chars(want, want + room, value);
      const std::to_chars_result actual = floatToChars(got, got + room, value);
      EXPECT_EQ(actual.ec, expected.ec) << value << " in " << room;
      EXPECT_EQ(actual.ptr - got, expected.ptr - want) << value << " in " << room;
      if (expected.ec == std::errc()) {
        EXPECT_EQ(std::string_view(got, actual.ptr), std::string_view(want, expected.ptr));
      }
      const auto single = static_cast<float>(value);
      const std::to_chars_result expectedSingle = std::to_chars(want, want + room, single);
      const std::to_chars_result actualSingle = floatToChars(got, got + room, single);
      EXPECT_EQ(actualSingle.ec, expectedSingle.ec) << single << " in " << room;
      EXPECT_EQ(actualSingle.ptr - got, expectedSingle.ptr - want) << single << " in " << room;
    }
  }
}

TEST(FloatText, DISABLED_PrintsAndReadsEveryFloatAsCharconvDoes) {
  constexpr std::uint64_t all = std::uint64_t(1) << 32;
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<Mismatches> parts(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&parts, t, threads] {
      for (std::uint64_t bits = t; bits < all; bits += threads) {
        comparePrintingBits<float>(static_cast<std::uint32_t>(bits), parts[t]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  Mismatches out;
  for (const Mismatches& part : parts) out.merge(part);
  std::printf("floats printed and read back: %llu; differences: %llu\n", static_cast<unsigned long long>(out.compared),
              static_cast<unsigned long long>(out.differing));
  EXPECT_EQ(out.compared, all);
  EXPECT_EQ(out.differing, 0u) << out.report();
}

}  // namespace
}  // namespace furtif
