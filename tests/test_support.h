// Pellora tests: what the library's tests share beyond any one area, the seed
// of the randomised tests and the filling of a record's text fields. Needs
// only the standard library, so that the Windows test host can use it too.
#ifndef PELLORA_TESTS_TEST_SUPPORT_H
#define PELLORA_TESTS_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace pellora::test {

// The seed of a randomised test: PELLORA_SEED when it is set (a decimal
// number, to replay a run), otherwise a fresh one. It is printed, so that a
// failing run can be repeated.
inline std::uint64_t Seed() {
  const char* text = std::getenv("PELLORA_SEED");
  const std::uint64_t seed = text ? std::strtoull(text, nullptr, 10) : std::random_device{}();
  std::printf("[          ] PELLORA_SEED=%llu\n", static_cast<unsigned long long>(seed));
  return seed;
}

// Fills a record's text field: text, cut to the field's size, then zero
// bytes to its end (none when text fills it).
template <std::size_t N>
void FillField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace pellora::test

#endif  // PELLORA_TESTS_TEST_SUPPORT_H
