// Pellora: the UTF-8 entries of the C++ interface, ConvertPageUtf8,
// EncryptTextUtf8 and DecryptTextUtf8: the Windows-1252 operations between
// the conversions of src/text/encoding.cpp.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "pellora/pellora.hpp"

namespace pellora {

namespace {

std::string Offset(std::size_t at) { return "at byte offset " + std::to_string(at); }

// The code point of the UTF-8 character at text[at] as "U+XXXX".
std::string CodePointAt(std::string_view text, std::size_t at) {
  const Utf8Conversion one = Utf8ToWindows1252(text.substr(at, 4), Unmappable::Reference);
  // One character Windows-1252 lacks comes out as "&#N;".
  unsigned long value = 0;
  if (one.Bytes.size() > 3 && one.Bytes.compare(0, 2, "&#") == 0)
    value = std::stoul(one.Bytes.substr(2));
  char name[16];
  std::snprintf(name, sizeof name, "U+%04lX", value);
  return name;
}

// A text of a UTF-8 entry as Windows-1252 bytes, every character refused
// that Windows-1252 lacks; throws std::invalid_argument naming the text.
std::string TextBytes(std::string_view utf8, const char* operation, const char* name) {
  Utf8Conversion converted = Utf8ToWindows1252(utf8, Unmappable::Refuse);
  const std::string where = std::string(operation) + ": " + name;
  if (converted.InvalidAt) {
    throw std::invalid_argument(where + ": invalid UTF-8 " + Offset(*converted.InvalidAt));
  }
  if (converted.UnmappableAt) {
    throw std::invalid_argument(where + ": a character Windows-1252 lacks (" +
                                CodePointAt(utf8, *converted.UnmappableAt) + ") " +
                                Offset(*converted.UnmappableAt));
  }
  const std::size_t zero = converted.Bytes.find('\0');
  if (zero != std::string::npos) {
    throw std::invalid_argument(where + " holds a zero " + Offset(zero) +
                                ", where decryption would end");
  }
  return std::move(converted.Bytes);
}

// A page of ConvertPageUtf8 as Windows-1252 bytes.
std::string PageBytes(std::string_view page) {
  Utf8Conversion bytes = Utf8PageToWindows1252(page);
  if (bytes.InvalidAt) {
    throw std::invalid_argument("ConvertPageUtf8: the page: invalid UTF-8 " +
                                Offset(*bytes.InvalidAt));
  }
  return std::move(bytes.Bytes);
}

}  // namespace

std::string ConvertPageUtf8(std::string_view page, const WikiConfig& config,
                            std::string_view cellClass, LinkStyle links) {
  return Windows1252ToUtf8(ConvertPage(PageBytes(page), config, cellClass, links));
}

// Through ConvertPage's Configuration overload, which refuses what ToRecord
// refuses and a cellClass holding a zero.
std::string ConvertPageUtf8(std::string_view page, const Configuration& config,
                            std::string_view cellClass, LinkStyle links) {
  return Windows1252ToUtf8(ConvertPage(PageBytes(page), config, cellClass, links));
}

CryptResult EncryptTextUtf8(std::string_view plainText, std::string_view keyText) {
  const std::string plain = TextBytes(plainText, "EncryptTextUtf8", "the text");
  const std::string key = TextBytes(keyText, "EncryptTextUtf8", "the key");
  return EncryptText(plain, key);
}

CryptResult DecryptTextUtf8(std::string_view cipherHex, std::string_view keyText) {
  CryptResult result = DecryptText(cipherHex, TextBytes(keyText, "DecryptTextUtf8", "the key"));
  if (result.Text) result.Text = Windows1252ToUtf8(*result.Text);
  return result;
}

}  // namespace pellora
