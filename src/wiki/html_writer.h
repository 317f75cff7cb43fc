// Pellora: the converter's output, written through a plain pointer.
//
// The converter appends a great many short pieces (a word, a tag, one
// character); through std::string each costs a call. The writer keeps the
// string sized a little ahead of what is written and copies into it
// directly, so a piece costs a bounds check and a copy. The string is sized
// in steps that grow with it up to a size that fits in the cache, and never
// beyond the memory it has while that is enough, so the zeros that sizing
// writes are few and overwritten while still there. Its memory is reserved
// once for the whole page when the caller knows the size, and a string
// reused from line to line keeps its own.
#ifndef PELLORA_WIKI_HTML_WRITER_H
#define PELLORA_WIKI_HTML_WRITER_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace pellora::wiki {

class HtmlWriter {
 public:
  // Writes after what storage already holds.
  explicit HtmlWriter(std::string& storage) : storage_(storage) {
    const std::size_t length = storage_.size();
    Reset(length);
  }
  // Writes after the first `keep` characters of storage, over the rest of
  // what it holds: a string reused from line to line is not sized again
  // while its last use left it long enough.
  HtmlWriter(std::string& storage, std::size_t keep) : storage_(storage) {
    Reset(keep < storage_.size() ? keep : storage_.size());
  }
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;
  ~HtmlWriter() {
    if (!finished_) Finish();
  }

  // Leaves the storage holding exactly what was written; nothing is written
  // after this.
  void Finish() {
    storage_.resize(Size());
    finished_ = true;
  }

  // Stops writing and leaves the storage as long as sizing made it, with
  // what was written in its first Size() characters: memory reused for
  // another text keeps its size.
  void Release() { finished_ = true; }

  std::size_t Size() const { return static_cast<std::size_t>(at_ - begin_); }
  const char* Data() const { return begin_; }
  char operator[](std::size_t i) const { return begin_[i]; }
  std::string_view View(std::size_t from) const { return {begin_ + from, Size() - from}; }

  // Drops what was written from size on.
  void Truncate(std::size_t size) { at_ = begin_ + size; }

  // Makes room for n more characters without moving them again.
  void Reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) Grow(n);
  }

  void Put(char c) {
    Reserve(1);
    *at_++ = c;
  }
  void Append(const char* data, std::size_t n) {
    if (n == 0) return;  // an empty view may hold no pointer, which memcpy must not get
    Reserve(n);
    std::memcpy(at_, data, n);
    at_ += n;
  }
  // The first n characters of a text held in sixteen, n at most sixteen:
  // one fixed-size copy instead of a call, the characters after the n being
  // overwritten by what comes next.
  void AppendFromSixteen(const char (&sixteen)[16], std::size_t n) {
    Reserve(16);
    std::memcpy(at_, sixteen, 16);
    at_ += n;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  HtmlWriter& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  HtmlWriter& operator+=(char c) {
    Put(c);
    return *this;
  }

 private:
  static constexpr std::size_t kFirstStep = 256;
  static constexpr std::size_t kStep = 64 * 1024;

  void Reset(std::size_t length) {
    begin_ = storage_.data();
    at_ = begin_ + length;
    end_ = begin_ + storage_.size();
  }

  // Sizes the string a step further, or to what is needed when that is
  // more, within the memory it has while that holds what is needed. Only
  // when it does not is memory reserved: twice the memory there was, or what
  // is needed when that is more, so that appends of any size cost amortised
  // constant time and a capacity that suffices is never grown.
  void Grow(std::size_t n) {
    const std::size_t length = Size();
    const std::size_t needed = length + n;
    // Steps as long as what is there, from kFirstStep up to kStep.
    const std::size_t step = storage_.size() < kFirstStep ? kFirstStep
                             : storage_.size() > kStep    ? kStep
                                                          : storage_.size();
    std::size_t size = storage_.size() + step;
    if (size < needed) size = needed;
    if (needed > storage_.capacity()) {
      const std::size_t doubled = 2 * storage_.capacity();
      storage_.reserve(needed > doubled ? needed : doubled);
    }
    if (size > storage_.capacity()) size = storage_.capacity();
    storage_.resize(size);
    Reset(length);
  }

  std::string& storage_;
  char* begin_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
  bool finished_ = false;
};

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_HTML_WRITER_H
