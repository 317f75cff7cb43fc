// Pellora: the converter's output, written through a plain pointer.
//
// The converter appends a great many short pieces (a word, a tag, one
// character) and now and then cuts back the last few it wrote. The buffer
// keeps a pointer to the next free byte and copies into it directly, so a
// piece costs a bounds check and a copy. Its memory is never cleared first:
// every byte is written once, by the conversion.
//
// It writes into memory the caller gives (a host's output buffer) for as
// long as that holds what is written; past that, and for a buffer made with
// no memory of its own, into memory from the heap, which grows to twice its
// capacity, or to what an append needs if that is more, so appends of any
// size cost time in proportion to what is written and memory at most twice
// it. Moving to the heap copies what the caller's memory holds once.
//
// Some pieces are stored wider than they are (AppendFromSixteen), the bytes
// past them being overwritten by what comes next. In the caller's memory
// the bytes after the last piece are the caller's: there the converter
// ends with exact copies (WriteExactly) for as much HTML as such a store
// reaches past its piece (kStoreReach), so that nothing after the HTML is
// touched.
#ifndef PELLORA_WIKI_OUTPUT_BUFFER_H
#define PELLORA_WIKI_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace pellora::wiki {

// A short constant text held in N characters, for a copy of all N with no
// choice by its size: the characters past the text are overwritten by what
// is written next, or lie in room reserved for them.
template <std::size_t N>
struct PaddedText {
  char text[N] = {};
  std::size_t size = 0;
  constexpr explicit PaddedText(std::string_view t) : size(t.size()) {
    for (std::size_t k = 0; k < t.size() && k < N; ++k) text[k] = t[k];
  }
  constexpr std::string_view View() const { return {text, size}; }
};

class OutputBuffer {
 public:
  OutputBuffer() = default;
  // Room for `capacity` characters from the heap.
  explicit OutputBuffer(std::size_t capacity) { Grow(capacity); }
  // Writes into the caller's `capacity` bytes at memory while they hold it.
  OutputBuffer(char* memory, std::size_t capacity)
      : begin_(memory), at_(memory), end_(memory + capacity), wideEnd_(end_) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::size_t Size() const { return static_cast<std::size_t>(at_ - begin_); }
  std::size_t Capacity() const { return static_cast<std::size_t>(end_ - begin_); }
  const char* Data() const { return begin_; }
  char operator[](std::size_t i) const { return begin_[i]; }
  std::string_view View(std::size_t from) const { return {begin_ + from, Size() - from}; }
  std::string ToString() const { return std::string(begin_, Size()); }
  // Whether what was written is still in the caller's memory.
  bool InCallerMemory() const { return heap_ == nullptr; }

  // Forgets what was written; the memory stays for the next text.
  void Clear() { at_ = begin_; }
  // Drops what was written from size on.
  void Truncate(std::size_t size) { at_ = begin_ + size; }

  // Makes room for n more characters, so that the next n are written
  // without a bounds check moving them.
  void Reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) Grow(n);
  }

  // Room for n more characters, written by the caller straight at the
  // pointer returned, whose end it then gives to Commit: for a piece made of
  // several parts, one bounds check instead of one a part.
  char* Claim(std::size_t n) {
    Reserve(n);
    return at_;
  }
  // What was written since Claim ends at end (at most the n claimed).
  void Commit(char* end) { at_ = end; }
  // Copies n characters (none too) to `to`, as Append does, and returns
  // the end of the copy: for writing through a claim.
  static char* CopyChars(char* to, const char* from, std::size_t n) {
    if (n > 0) Copy(to, from, n);
    return to + n;
  }

  void Put(char c) {
    Reserve(1);
    *at_++ = c;
  }
  void Append(const char* data, std::size_t n) {
    if (n == 0) return;  // an empty view may hold no pointer, which memcpy must not get
    Reserve(n);
    Copy(at_, data, n);
    at_ += n;
  }
  // How far past the end of what it wrote a store may write (which the
  // next pieces overwrite), unless WriteExactly was called.
  static constexpr std::size_t kStoreReach = 16;
  // From here on, every piece is copied exactly, touching nothing past it:
  // for the end of the HTML in the caller's memory. Moving to the heap
  // ends it (the copy back is exact).
  void WriteExactly() { wideEnd_ = begin_; }

  // The first n characters of the sixteen readable at `sixteen`, n at most
  // sixteen: one fixed-size copy with no choice by the size, the characters
  // after the n being overwritten by what comes next (when sixteen fit; near
  // the end of the memory, or after WriteExactly, only the n are copied, so
  // that memory sized exactly suffices).
  void AppendFromSixteen(const char* sixteen, std::size_t n) {
    if (wideEnd_ - at_ < static_cast<std::ptrdiff_t>(kStoreReach)) {
      Append(sixteen, n);
      return;
    }
    std::memcpy(at_, sixteen, 16);
    at_ += n;
  }
  void Append(const PaddedText<16>& text) { AppendFromSixteen(text.text, text.size); }
  // The last n characters written (n at most two) replaced by text: it is
  // as long at least, so stored where they begin as Append stores it.
  void ReplaceEnd(std::size_t n, const PaddedText<16>& text) {
    at_ -= n;
    AppendFromSixteen(text.text, text.size);
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  OutputBuffer& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  OutputBuffer& operator+=(char c) {
    Put(c);
    return *this;
  }

 private:
  static constexpr std::size_t kSmallest = 256;

  // Most pieces are a few characters long: up to 32 they are copied as two
  // fixed-size pieces that overlap (each within the n characters), which
  // saves the library call and its own choice of method.
  static void Copy(char* to, const char* from, std::size_t n) {
    if (n > 32) {
      std::memcpy(to, from, n);
    } else if (n >= 16) {
      CopyTwo<16>(to, from, n);
    } else if (n >= 8) {
      CopyTwo<8>(to, from, n);
    } else if (n >= 4) {
      CopyTwo<4>(to, from, n);
    } else {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  // The first and the last k of n characters, k <= n <= 2k.
  template <std::size_t k>
  static void CopyTwo(char* to, const char* from, std::size_t n) {
    char head[k], last[k];
    std::memcpy(head, from, k);
    std::memcpy(last, from + n - k, k);
    std::memcpy(to, head, k);
    std::memcpy(to + n - k, last, k);
  }

  // Moves what was written into heap memory of twice the capacity, or of
  // what n more characters need if that is more.
  void Grow(std::size_t n) {
    const std::size_t size = Size();
    const std::size_t capacity = static_cast<std::size_t>(end_ - begin_);
    if (n > ~std::size_t{0} / 2 - size) throw std::bad_alloc();
    std::size_t grown = capacity > ~std::size_t{0} / 4 ? ~std::size_t{0} / 2 : 2 * capacity;
    if (grown < size + n) grown = size + n;
    if (grown < kSmallest) grown = kSmallest;
    std::unique_ptr<char[]> memory(new char[grown]);  // not cleared
    if (size > 0) std::memcpy(memory.get(), begin_, size);
    heap_ = std::move(memory);
    begin_ = heap_.get();
    at_ = begin_ + size;
    end_ = begin_ + grown;
    wideEnd_ = end_;
  }

  std::unique_ptr<char[]> heap_;
  char* begin_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
  char* wideEnd_ = nullptr;  // where wide stores may reach: end_, or begin_ to write exactly
};

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_OUTPUT_BUFFER_H
