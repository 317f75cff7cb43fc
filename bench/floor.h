// Pellora benchmarks: the least a single pass over a page could cost.
#ifndef PELLORA_BENCH_FLOOR_H
#define PELLORA_BENCH_FLOOR_H

#include <cstddef>
#include <string_view>

namespace pellora::bench {

// Reads the page once and finds every character that the wiki markup could
// make something of (line breaks, angle brackets, brackets, a doubled marker
// character or bar, and "/", ":", ";" and "(" after the characters that let
// them complete something), copies the runs between them to out and writes
// a three-byte token for each. No markup is interpreted: this is not a
// converter but a floor under any converter that reads the page once and
// stops at those characters. It is done the fastest way known for such a
// pass (where the processor has AVX2): each 64 bytes classified at once into
// a 64-bit mask, the characters' classes combined with those of the
// characters before them, the mask walked with count-trailing-zeros, and
// the runs copied with fixed 32-byte stores. out must hold 4 times the page
// and 64 bytes. Returns the bytes written; events receives how many
// characters were found.
std::size_t ClassifyAndCopy(std::string_view page, char* out, std::size_t& events);

// The same one character at a time; the same bytes.
std::size_t ClassifyAndCopyPortable(std::string_view page, char* out, std::size_t& events);

}  // namespace pellora::bench

#endif  // PELLORA_BENCH_FLOOR_H
