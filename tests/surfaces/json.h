// A small JSON reader for the table of shared cases: objects, arrays,
// strings (escapes and \u sequences, surrogate pairs included, as UTF-8),
// integers, true, false and null. Enough for cases.json, not a general one:
// no fractions or exponents.
#ifndef PELLORA_TESTS_SURFACES_JSON_H
#define PELLORA_TESTS_SURFACES_JSON_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace surfaces {

// Parses JSON by recursive descent into a tree of values and gives checked access to it.
// JsonReader moves a single position through a text it does not own, which must outlive it, while
// the tree holds copies. Value picks the form by the first character and calls itself for members
// and elements; Document also demands that nothing follows. Parse errors, missing keys and wrong
// kinds throw std::runtime_error, whereas Find returns null for an absent key.
struct Json {
  // Tells which of the members below holds the value; the others keep their defaults.
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::int64_t number = 0;
  std::string string;
  // Json is still incomplete here, which std::vector allows for its elements since C++17.
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;  // in the file's order

  // With a repeated key the first one is found. A value that is not an object has no members, so
  // the result is null.
  const Json* Find(std::string_view key) const {
    for (const auto& [name, value] : object)
      if (name == key) return &value;
    return nullptr;
  }
  const Json& At(std::string_view key) const {
    const Json* value = Find(key);
    if (!value) throw std::runtime_error("missing key \"" + std::string(key) + "\"");
    return *value;
  }
  const std::string& Text(std::string_view key) const {
    const Json& value = At(key);
    if (value.kind != Kind::String)
      throw std::runtime_error("\"" + std::string(key) + "\" is not a string");
    return value.string;
  }
  std::int64_t Integer(std::string_view key) const {
    const Json& value = At(key);
    if (value.kind != Kind::Number)
      throw std::runtime_error("\"" + std::string(key) + "\" is not a number");
    return value.number;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Works once per reader, as the position is not set back.
  Json Document() {
    Json value = Value();
    Blank();
    if (at_ != text_.size()) Fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  void Blank() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  // Leading blanks are consumed even when the character does not match, so a failed Take can be
  // followed by another.
  bool Take(char c) {
    Blank();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  // Neither skips blanks nor looks at what follows: "truex" reads as true, and the x fails at the
  // next step.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  Json Value() {
    Blank();
    if (at_ >= text_.size()) Fail("unexpected end");
    Json value;
    const char c = text_[at_];
    if (c == '{') {
      value.kind = Json::Kind::Object;
      ++at_;
      // The empty object returns here, so the loop can demand a member each time, and a comma
      // before the closing brace is an error.
      if (Take('}')) return value;
      do {
        // String expects its quote at the current position and skips no blanks itself.
        Blank();
        std::string key = String();
        Expect(':');
        value.object.emplace_back(std::move(key), Value());
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      value.kind = Json::Kind::Array;
      ++at_;
      if (Take(']')) return value;
      do value.array.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.kind = Json::Kind::String;
      value.string = String();
    } else if (Word("true")) {
      value.kind = Json::Kind::Bool;
      value.boolean = true;
    } else if (Word("false")) {
      // The boolean is already false, just as null below needs nothing beyond the default kind.
      value.kind = Json::Kind::Bool;
    } else if (Word("null")) {
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = Json::Kind::Number;
      const bool negative = c == '-';
      if (negative) ++at_;
      if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') Fail("no digits");
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        value.number = value.number * 10 + (text_[at_++] - '0');
        // Checked after every digit, so the number is at most 2^53 before the next step, and ten
        // times that plus 9, about 9.0e16, is far from overflowing 64 bits.
        if (value.number > (std::int64_t{1} << 53)) Fail("number out of range");
      }
      // Without this, "12.5" would read as 12 and fail later with a less useful message.
      if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
        Fail("only integers are read");
      if (negative) value.number = -value.number;
    } else {
      Fail("unexpected character");
    }
    return value;
  }

  unsigned Hex4() {
    // The position never passes the end of the text, so the subtraction cannot wrap.
    if (text_.size() - at_ < 4) Fail("short \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      // Makes room for four bits per digit, the highest first: 00A3 goes 0, 0, 0xA, 0xA3.
      value <<= 4;
      if (h >= '0' && h <= '9')
        value |= h - '0';
      else if (h >= 'a' && h <= 'f')
        value |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        value |= h - 'A' + 10;
      else
        Fail("bad \\u escape");
    }
    return value;
  }

  // String has joined or refused surrogates before this is called, so four bytes are enough for
  // any value.
  static void Utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00A3 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x23 = 0xA3.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string String() {
    if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a string");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // The cast keeps bytes from 0x80 up from counting as control characters where char is
      // signed; UTF-8 in the file is copied unchanged.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t c32 = Hex4();
          if (c32 >= 0xD800 && c32 <= 0xDBFF) {
            if (!Word("\\u")) Fail("lone surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c32 = 0x10000 + ((c32 - 0xD800) << 10) + (low - 0xDC00);
          } else if (c32 >= 0xDC00 && c32 <= 0xDFFF) {
            Fail("lone surrogate");
          }
          Utf8(out, c32);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }

  std::string_view text_;
  // Offset of the next unread byte, at most the text's size.
  std::size_t at_ = 0;
};

}  // namespace surfaces

#endif  // PELLORA_TESTS_SURFACES_JSON_H
