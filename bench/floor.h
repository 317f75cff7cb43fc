// Pellora benchmarks: the least a single pass over a page could cost.
#ifndef PELLORA_BENCH_FLOOR_H
#define PELLORA_BENCH_FLOOR_H

#include <cstddef>
#include <string_view>

namespace pellora::bench {

// Reads the page once, 32 bytes at a time where the processor has AVX2,
// finds every character that the wiki markup could make something of (line
// breaks, angle brackets, brackets, a doubled marker character, and "/",
// ":", ";" and "(" after the characters that let them complete something,
// as the converter's own search does), copies the runs between them to out
// and writes a three-byte token for each. No markup is interpreted: this is
// not a converter but a floor under any converter that reads the page once
// and stops at those characters. out must hold 4 times the page. Returns
// the bytes written; events receives how many characters were found.
std::size_t ClassifyAndCopy(std::string_view page, char* out, std::size_t& events);

}  // namespace pellora::bench

#endif  // PELLORA_BENCH_FLOOR_H
