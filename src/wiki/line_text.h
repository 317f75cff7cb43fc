// Pellora: the text of one line as the block stage makes it.
//
// The block stage writes a line's text whole (a list item, a fence, a line
// with end tags in front), or edits it in place (headings), for many lines
// of a page. A std::string would clear every character it grows by and go
// through a library call for each sizing and edit; this keeps a pointer, a
// size and a capacity. Its memory is kept from line to line, grows
// geometrically, and is never cleared: every character is written before it
// is read. It reads like the std::string it replaces where the stages meet
// (assign, data, size, and a view of the text).
#ifndef PELLORA_WIKI_LINE_TEXT_H
#define PELLORA_WIKI_LINE_TEXT_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace pellora::wiki {

class LineText {
 public:
  LineText() = default;
  LineText(const LineText&) = delete;
  LineText& operator=(const LineText&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  char operator[](std::size_t i) const { return data_[i]; }
  operator std::string_view() const { return {data_.get(), size_}; }

  // The text becomes its first n characters, or keeps its characters and
  // gains n - size() that are not set yet.
  void resize(std::size_t n) {
    if (n > capacity_) Grow(n);
    size_ = n;
  }
  void assign(const char* text, std::size_t n) {
    resize(n);
    if (n > 0) std::memmove(data_.get(), text, n);  // text may be this one's own
  }
  LineText& operator=(std::string_view text) {
    assign(text.data(), text.size());
    return *this;
  }

 private:
  void Grow(std::size_t n) {
    std::size_t grown = capacity_ > n / 2 ? 2 * capacity_ : n;
    if (grown < 64) grown = 64;
    std::unique_ptr<char[]> memory(new char[grown]);  // not cleared
    if (size_ > 0) std::memcpy(memory.get(), data_.get(), size_);
    data_ = std::move(memory);
    capacity_ = grown;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace pellora::wiki

#endif  // PELLORA_WIKI_LINE_TEXT_H
