// Prints how <charconv> reads and writes a table of numbers, one line each.
// Built twice, natively against the system's C++ library and for the browser
// against web/compat/charconv, the two outputs must be the same to the
// letter: scene files, run scripts and the store are read with these, so a
// difference is a level that loads differently in the browser.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

const char* errorName(std::errc e) {
  if (e == std::errc()) return "ok";
  if (e == std::errc::invalid_argument) return "invalid";
  if (e == std::errc::result_out_of_range) return "range";
  if (e == std::errc::value_too_large) return "too-large";
  return "other";
}

// A value's bits: the C libraries print some values differently with %a.
template <class T>
unsigned long long bits(T value) {
  if constexpr (sizeof(T) == sizeof(std::uint32_t)) {
    std::uint32_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
  } else {
    std::uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
  }
}

template <class T>
void read(const char* kind, const char* text) {
  T value = 12345;  // left as it is on an error
  const std::size_t n = std::strlen(text);
  const auto [end, ec] = std::from_chars(text, text + n, value);
  std::printf("read %s \"%s\": %s, %d of %zu, %llx\n", kind, text, errorName(ec),
              static_cast<int>(end - text), n, bits(value));
}

template <class T>
void write(const char* kind, T value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::printf("write %s %llx: %s \"%.*s\"\n", kind, bits(value), errorName(ec),
              static_cast<int>(ec == std::errc() ? end - buf : 0), buf);
  char tiny[3];
  const auto small = std::to_chars(tiny, tiny + sizeof tiny, value);
  std::printf("write %s %llx into 3: %s\n", kind, bits(value), errorName(small.ec));
}

}  // namespace

int main() {
  const char* texts[] = {"0", "-0", "1", "-1.5", "0.1", ".5", "5.", "1e3", "1E-3", "2.5e+10", "1e", "1e+",
                         "1.5abc", "", "-", "+1", " 1", "\t1", "0x10", "0X1p3", "inf", "-infinity", "nan",
                         "NaN", "1e-46", "1e-39", "1.4e-45", "1e-320", "4.9e-324", "1e-400", "3.4028235e38",
                         "3.4028236e38", "3.5e38", "-3.5e38", "1.7976931348623157e308", "1e309",
                         "123456789012345678901234567890", "0.000000000000000000000000000001",
                         // Halfway between two floats: read straight to float, not through a double.
                         "1.00000005960464477539062500000000001", "1.000000059604644775390625", "16777217",
                         "0.30000000000000004", "-0.0000001", "00012", "1_000", "1..2", "--1", "9"};
  for (const char* t : texts) {
    read<double>("double", t);
    read<float>("float", t);
  }
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            1.0 / 3,
                            2.5e-8,
                            1e21,
                            123456.789,
                            1e-5,
                            1e15,
                            1e16,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            -7.25,
                            100.0,
                            180.0,
                            1e4,
                            12345678.0,
                            123456789012345678901.0,
                            0.001,
                            1e-7,
                            -2.5e-300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double d : doubles) write("double", d);
  const float floats[] = {0.0f, -0.0f, 1.0f,     0.1f,  1.0f / 3, 3.4028235e38f, 1e-45f, 16777216.0f,
                          0.5f, 1e7f,  123.456f, 30.0f, 1e10f,    -0.75f,        2e-40f};
  for (float f : floats) write("float", f);
  return 0;
}
