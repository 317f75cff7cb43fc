// Pellora: the inline scanner.
//
// Walks a line character by character and gathers the characters since the
// last handled marker (the "buffer") at the end of the output. A marker is
// handled as soon as its last character arrives, and every handled marker
// flushes the buffer, so at each step a marker can only newly appear at the
// buffer's end: the tests look at the last few characters instead of
// searching the whole buffer, and a line costs time in proportion to its
// length whatever it holds.
//
// The one replacement that does not flush (escaped code tags, on ";") writes
// "<code>" or "</code>", which holds no marker character, no space and no
// link prefix, so it cannot complete anything either. Link prefixes are
// tested on the line itself (the upper-case characters gathered since the
// flush), which is unaffected by that replacement.
//
// Most characters can complete nothing: runs of them are copied whole, and
// only the few characters that end a marker, a link prefix or (with
// emoticons on) an emoticon are looked at one by one; of the markers that are
// one character twice, only the second of a pair is.
#include <cstring>
#include <iterator>
#include <string>

#include "text/simd.h"
#include "text/text.h"
#include "wiki/find_any.h"
#include "wiki/output_buffer.h"
#include "wiki/stages.h"

namespace pellora::wiki {

namespace {

enum Toggle { Bold, Italic, Underline, Strike, Superscript, Subscript, ToggleCount };

struct ToggleTags {
  std::string_view open, close;
};

constexpr ToggleTags kToggleTags[ToggleCount] = {
    {"<b>", "</b>"},           {"<i>", "</i>"},     {"<u>", "</u>"},
    {"<strike>", "</strike>"}, {"<sup>", "</sup>"}, {"<sub>", "</sub>"},
};

// The tags padded for the fixed-size copy.
struct PaddedToggleTags {
  PaddedText<16> open, close;
};

constexpr PaddedToggleTags Padded(const ToggleTags& tags) {
  return {PaddedText<16>(tags.open), PaddedText<16>(tags.close)};
}

constexpr PaddedToggleTags kPaddedToggleTags[ToggleCount] = {
    Padded(kToggleTags[0]), Padded(kToggleTags[1]), Padded(kToggleTags[2]),
    Padded(kToggleTags[3]), Padded(kToggleTags[4]), Padded(kToggleTags[5]),
};
constexpr bool TagsFitSixteen() {
  for (const ToggleTags& tags : kToggleTags) {
    if (tags.open.size() > 16 || tags.close.size() > 16) return false;
  }
  return true;
}
static_assert(TagsFitSixteen());

struct LinkPrefix {
  std::string_view text;  // upper case
  bool bracketed;
};

// Tried in this order; the bracketed forms first, so that their scheme is
// not taken for a bare link.
constexpr LinkPrefix kLinkPrefixes[] = {
    {"[HTTP://", true}, {"[NEWS://", true}, {"[FTP://", true}, {"[MAILTO:", true}, {"[/", true},
    {"HTTP://", false}, {"NEWS://", false}, {"FTP://", false}, {"MAILTO:", false},
};
constexpr std::size_t kRootPrefix = 4;  // "[/"
constexpr std::size_t kPrefixCount = std::size(kLinkPrefixes);
static_assert(kLinkPrefixes[kRootPrefix].text == "[/");
// The bracketed forms of the schemes, each with its bare form kBareOffset on.
constexpr std::size_t kHttp = 0, kNews = 1, kFtp = 2, kMailto = 3, kBareOffset = 5;
static_assert(kLinkPrefixes[kHttp].text == "[HTTP://" && kLinkPrefixes[kNews].text == "[NEWS://" &&
              kLinkPrefixes[kFtp].text == "[FTP://" && kLinkPrefixes[kMailto].text == "[MAILTO:");
static_assert(kLinkPrefixes[kHttp + kBareOffset].text == kLinkPrefixes[kHttp].text.substr(1) &&
              kLinkPrefixes[kNews + kBareOffset].text == kLinkPrefixes[kNews].text.substr(1) &&
              kLinkPrefixes[kFtp + kBareOffset].text == kLinkPrefixes[kFtp].text.substr(1) &&
              kLinkPrefixes[kMailto + kBareOffset].text == kLinkPrefixes[kMailto].text.substr(1));

// The characters that can complete something: the last character of every
// marker, of every link prefix and of the escaped code tags. Of the markers
// that are one character twice ("**", "//" aside, which "/" covers anyway),
// only the second of a pair can. With emoticons on also "(", which with ":",
// ";" and "/" can follow the space that begins an emoticon, and, while such a
// pair is in the buffer, the space that ends one.
enum class Watch { Markers, Pairs, Spaces };

// What each character can complete, for the characters looked at one by one:
// a bit per watch for those that complete on their own, and one for those
// that complete only after themselves.
struct TriggerTable {
  unsigned char bits[256];
  static constexpr unsigned char kDouble = 8;
  static constexpr unsigned char kSemicolon = 16;
  static constexpr unsigned char Alone(Watch w) {
    return static_cast<unsigned char>(1u << static_cast<int>(w));
  }
  constexpr TriggerTable() : bits() {
    for (unsigned char c : {'/', ':'}) {
      bits[c] = Alone(Watch::Markers) | Alone(Watch::Pairs) | Alone(Watch::Spaces);
    }
    bits[static_cast<unsigned char>(';')] = kSemicolon;
    bits[static_cast<unsigned char>('(')] = Alone(Watch::Pairs) | Alone(Watch::Spaces);
    bits[static_cast<unsigned char>(' ')] = Alone(Watch::Spaces);
    for (unsigned char c : {'*', '_', '^', 'v', '-'}) bits[c] = kDouble;
  }
};
constexpr TriggerTable kTriggers;

// Whether the character at k (k >= 1) is one of those that can complete
// something, the characters before it read as the vector form does. A ";"
// can end an escaped code tag only after "e&gt" (both tags end in "e&gt;"),
// and begins an emoticon after a space.
template <Watch W>
bool IsTrigger(const char* data, std::size_t k) {
  const unsigned char b = kTriggers.bits[static_cast<unsigned char>(data[k])];
  if (b & TriggerTable::Alone(W)) return true;
  if (b & TriggerTable::kDouble) return data[k - 1] == data[k];
  if (b & TriggerTable::kSemicolon) {
    return (W != Watch::Markers && data[k - 1] == ' ') ||
           (k >= 4 && data[k - 4] == 'e' && data[k - 3] == '&' && data[k - 2] == 'g' &&
            data[k - 1] == 't');
  }
  return false;
}

template <Watch W>
PELLORA_ALWAYS_INLINE std::size_t FindTrigger(const char* data, std::size_t from, std::size_t n) {
  std::size_t i = from;
  // The first character has no character before it in this search.
  if (i < n && i == 0) {
    if (kTriggers.bits[static_cast<unsigned char>(data[0])] & TriggerTable::Alone(W)) return 0;
    ++i;
  }
#if defined(PELLORA_SSE2)
  const auto hitsAt = [data](std::size_t at) {
    const Sixteen chunk = Sixteen::Load(data + at);
    const Sixteen before = Sixteen::Load(data + at - 1);
    // "/" completes something only after "/" or "[" (a marker, a prefix)
    // and ":" only after "O" or "o" ("MAILTO:"); either, like "(", also
    // after the space of an emoticon. The closing tags that the block stage
    // writes ("</td>" and the like) are passed over so. Most text holds
    // none of the three, and then the characters before are not looked at.
    const Sixteen semicolons = chunk == ';';
    Sixteen hits = Sixteen::None();
    if (semicolons.Mask() != 0) {
      // The sixteen characters k before, zeros standing in for those before
      // the text's start.
      char window[20] = {};
      if (at < 4) std::memcpy(window + 4 - at, data, at + 16);
      const auto back = [data, at, &window](std::size_t k) {
        return Sixteen::Load(at >= 4 ? data + at - k : window + 4 - k);
      };
      Sixteen after = (back(1) == 't') & (back(2) == 'g') & (back(3) == '&') & (back(4) == 'e');
      if (W != Watch::Markers) after = after | (before == ' ');
      hits = semicolons & after;
    }
    Sixteen slashes = chunk == '/';
    Sixteen colons = chunk == ':';
    Sixteen parentheses = W != Watch::Markers ? chunk == '(' : Sixteen::None();
    if ((slashes | colons | parentheses).Mask() != 0) {
      const Sixteen spaceBefore = before == ' ';
      slashes = slashes & ((before == '/') | (before == '[') | spaceBefore);
      colons = colons & (((before | Sixteen::All(0x20)) == 'o') | spaceBefore);
      parentheses = parentheses & spaceBefore;
      hits = hits | slashes | colons | parentheses;
    }
    if (W == Watch::Spaces) hits = hits | (chunk == ' ');
    // The five marker characters in three compares: "^" and "_" differ in
    // bit 0, and "*" and "-" lie in 0x28 to 0x2F, whose other doubled
    // characters ("((" or ".." and the like) complete nothing and only
    // stop the search where it need not.
    const Sixteen doubles = ((chunk | Sixteen::All(0x01)) == '_') |
                            ((chunk & Sixteen::All(static_cast<char>(0xF8))) == 0x28) |
                            (chunk == 'v');
    return (hits | (doubles & (chunk == before))).Mask();
  };
  // From seventeen characters on, the last sixteen begin after the first,
  // which gives them the character before that the blocks read.
  if (FindBySixteen(i, n, 17, hitsAt)) return i;
#endif
  // Most characters can complete nothing under this watch: one look-up
  // passes them.
  constexpr unsigned char kMayComplete =
      TriggerTable::Alone(W) | TriggerTable::kDouble | TriggerTable::kSemicolon;
  for (; i < n; ++i) {
    if ((kTriggers.bits[static_cast<unsigned char>(data[i])] & kMayComplete) != 0 &&
        IsTrigger<W>(data, i)) {
      return i;
    }
  }
  return n;
}

std::size_t FindTrigger(const char* data, std::size_t from, std::size_t n, Watch watch) {
  switch (watch) {
    case Watch::Markers: return FindTrigger<Watch::Markers>(data, from, n);
    case Watch::Pairs: return FindTrigger<Watch::Pairs>(data, from, n);
    case Watch::Spaces: break;
  }
  return FindTrigger<Watch::Spaces>(data, from, n);
}

}  // namespace

bool HoldsTrigger(std::string_view text, const PageSettings& settings) {
  const std::size_t n = text.size();
  const std::size_t at = settings.Emoticons ? FindTrigger<Watch::Pairs>(text.data(), 0, n)
                                            : FindTrigger<Watch::Markers>(text.data(), 0, n);
  return at < n;
}

namespace {

constexpr std::string_view kCodeOpenEscaped = "&lt;code&gt;";
constexpr std::string_view kCodeCloseEscaped = "&lt;/code&gt;";

// A prefix (at most eight characters) as the last bytes of an eight-byte
// word read in memory order, the first character lowest: its letters in
// lower case, and the bit that sets a letter's case at each letter, so
// that a word ORed with `cases` equals `lower` exactly when it ends with
// the prefix in any letter case.
struct PrefixWord {
  std::uint64_t lower = 0, cases = 0;
};

// The word of each of kLinkPrefixes, at the same index.
struct PrefixWords {
  PrefixWord of[kPrefixCount];
  constexpr PrefixWords() : of() {
    for (std::size_t p = 0; p < kPrefixCount; ++p) {
      const std::string_view upper = kLinkPrefixes[p].text;
      for (std::size_t k = 0; k < upper.size(); ++k) {
        const auto c = static_cast<unsigned char>(upper[k]);
        const bool letter = c >= 'A' && c <= 'Z';
        const int shift = static_cast<int>(8 * (8 - upper.size() + k));
        of[p].lower |= static_cast<std::uint64_t>(letter ? c | 0x20u : c) << shift;
        if (letter) of[p].cases |= std::uint64_t{0x20} << shift;
      }
    }
  }
};
constexpr PrefixWords kPrefixWords;

// Whether the line's characters from..i (inclusive) end with `upper`, in
// any letter case.
bool EndsWithNoCase(std::string_view line, std::size_t from, std::size_t i, std::string_view upper,
                    const PrefixWord& word) {
  if (i + 1 - from < upper.size()) return false;
  if (i >= 7) {
    // The eight characters up to i, the prefix's last; those before it
    // shifted out.
    std::uint64_t eight;
    std::memcpy(&eight, line.data() + i - 7, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    eight = __builtin_bswap64(eight);  // the first character lowest here too
#endif
    const int unused = static_cast<int>(8 * (8 - upper.size()));
    return ((eight | word.cases) >> unused << unused) == word.lower;
  }
  const char* const start = line.data() + i + 1 - upper.size();
  for (std::size_t k = 0; k < upper.size(); ++k) {
    if (text::UpperAscii(start[k]) != upper[k]) return false;
  }
  return true;
}

// The prefix that the line's characters from..i (inclusive) end with, in any
// letter case, or null.
const LinkPrefix* CompletedPrefix(std::string_view line, std::size_t from, std::size_t i) {
  const std::size_t gathered = i - from + 1;
  // Every prefix ends in "//", "[/" or "O:": nothing else needs the full test.
  if (gathered < 2) return nullptr;
  const char before = text::UpperAscii(line[i - 1]);
  if (line[i] == '/' ? (before != '/' && before != '[') : before != 'O') return nullptr;
  // "[/" is the one prefix that ends so; the others ending in "//" have a
  // scheme's ":" before it, which an italic marker mostly has not.
  if (before == '[') return &kLinkPrefixes[kRootPrefix];
  if (before == '/' && (gathered < 6 || line[i - 2] != ':')) return nullptr;
  // The schemes that can end here, told apart by the letter before the
  // ":": at most one of them matches, in its bracketed form or bare.
  std::size_t schemes[2];
  std::size_t count = 0;
  if (before == 'O') {
    schemes[count++] = kMailto;
  } else {
    const char last = text::UpperAscii(line[i - 3]);
    if (last == 'P') {
      schemes[count++] = kHttp;
      schemes[count++] = kFtp;
    } else if (last == 'S') {
      schemes[count++] = kNews;
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    const LinkPrefix& bracketed = kLinkPrefixes[schemes[k]];
    const LinkPrefix& bare = kLinkPrefixes[schemes[k] + kBareOffset];
    if (EndsWithNoCase(line, from, i, bracketed.text, kPrefixWords.of[schemes[k]]))
      return &bracketed;
    if (EndsWithNoCase(line, from, i, bare.text, kPrefixWords.of[schemes[k] + kBareOffset])) {
      return &bare;
    }
  }
  return nullptr;
}

}  // namespace

namespace {

constexpr PaddedText<16> kPound("&pound;");
constexpr PaddedText<16> kEuro("&euro;");
constexpr PaddedText<16> kQuote("&quot;");

}  // namespace

// Defined beside its one caller, which it is inlined into.
const PaddedText<16>& MapCodeCharacter(char ch) {
  return ch == '\xA3' ? kPound : ch == '\x80' ? kEuro : kQuote;
}

namespace {

// A code line from its first character that becomes an entity, at: see
// ScanCodeText. Out of line, so that the lines without one (most) pay for
// none of its setup.
[[gnu::noinline]] void MapCodeText(std::string_view text, std::size_t tagAt, std::size_t at,
                                   OutputBuffer& out) {
  const char* const data = text.data();
  const std::size_t n = text.size();
  const std::size_t tagFrom = tagAt < n ? tagAt : n;
  const std::size_t tagTo =
      tagAt < n && n - tagAt > kCodeOpenTag.size() ? tagAt + kCodeOpenTag.size() : n;
  const auto skipTag = [data, n, tagFrom, tagTo](std::size_t found) {
    return found >= tagFrom && found < tagTo ? FindAnyOf<'\xA3', '\x80', '"'>(data, tagTo, n)
                                             : found;
  };
  std::size_t written = 0;
  for (at = skipTag(at); at < n; at = skipTag(FindAnyOf<'\xA3', '\x80', '"'>(data, at + 1, n))) {
    out.Append(data + written, at - written);
    out.Append(MapCodeCharacter(data[at]));
    written = at + 1;
  }
  out.Append(data + written, n - written);
}

}  // namespace

void ScanCodeText(std::string_view text, bool fenceLine, std::size_t tagAt, OutputBuffer& out) {
  // Three characters become entities (MapCodeCharacter), except among the
  // first 18 (a line that opens a block begins with the 18-character
  // opening tag) on a line that is no fence line, and within the opening
  // tag written for this line. The search for them passes over the tag;
  // the text between two of them, or all of a line without any (most), is
  // copied in one piece.
  const std::size_t n = text.size();
  const std::size_t at =
      FindAnyOf<'\xA3', '\x80', '"'>(text.data(), fenceLine ? 0 : (n < 18 ? n : 18), n);
  if (at == n) {
    out.Append(text.data(), n);
    return;
  }
  MapCodeText(text, tagAt, at, out);
}

namespace {

// The toggle that a character twice switches (ToggleCount for none).
struct DoubledToggles {
  unsigned char of[256];
  constexpr DoubledToggles() : of() {
    for (unsigned char& t : of) t = ToggleCount;
    of[static_cast<unsigned char>('*')] = Bold;
    of[static_cast<unsigned char>('_')] = Underline;
    of[static_cast<unsigned char>('^')] = Superscript;
    of[static_cast<unsigned char>('v')] = Subscript;
    of[static_cast<unsigned char>('-')] = Strike;
    of[static_cast<unsigned char>('/')] = Italic;
  }
  constexpr unsigned operator[](unsigned char c) const { return of[c]; }
};
constexpr DoubledToggles kDoubledToggle;

// The scan of one line outside a code block: the state it carries from
// character to character, and what it does at each one that may complete
// something.
class InlineScan {
 public:
  InlineScan(std::string_view text, std::string_view tail, const PageSettings& settings,
             OutputBuffer& out)
      : text_(text), tail_(tail), settings_(settings), out_(out), bufferAt_(out.Size()) {}

  void Run() {
    const std::size_t n = text_.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Copy the run of characters that complete nothing, up to the next one
      // that might; the buffer only grows meanwhile.
      const Watch watch = !settings_.Emoticons ? Watch::Markers
                          : PairInBuffer()     ? Watch::Spaces
                                               : Watch::Pairs;
      const std::size_t run = FindTrigger(text_.data(), i, n, watch);
      if (run > i) {
        // Most runs are short: sixteen characters are read where the line
        // holds them.
        if (run - i <= 16 && i + 16 <= n) {
          out_.AppendFromSixteen(text_.data() + i, run - i);
        } else {
          out_.Append(text_.data() + i, run - i);
        }
        i = run;
        if (i >= n) break;
      }
      if (Stop(i) || i + 1 >= n) {
        bufferAt_ = out_.Size();
        lineFrom_ = i + 1;
      }
    }
    if (!tailTaken_) out_ += tail_;
    for (unsigned on = on_; on != 0; on &= on - 1) {
      out_.Append(kPaddedToggleTags[__builtin_ctz(on)].close);
    }
  }

 private:
  // Every emoticon's detection text begins with a space and one of ":;(/".
  // Without such a pair in the buffer no space can complete an emoticon, so
  // spaces are only looked at after one.
  // (The pair's space, before pairAt_, in the buffer.)
  bool PairInBuffer() const { return pairAt_ > lineFrom_; }

  // Writes the character at i and handles what it completes (i moves to the
  // last character a link consumed); true when markup was handled, which
  // flushes the buffer.
  bool Stop(std::size_t& i) {
    const char ch = text_[i];
    out_ += ch;
    // The character before in the buffer, read from the line rather than
    // from the output just written: they differ only after an escaped code
    // tag was replaced, where the output holds ">" and the line ";", neither
    // of them a marker or a space. A zero stands for none, which no line
    // holds.
    const char before = i > lineFrom_ ? text_[i - 1] : '\0';
    if (settings_.Emoticons && before == ' ' &&
        (ch == ':' || ch == ';' || ch == '(' || ch == '/')) {
      pairAt_ = i;
    }
    if (ch == ';') {
      CodeTag();  // the buffer keeps growing
      return false;
    }
    if (ch == '/' || ch == ':') {
      if (const LinkPrefix* prefix = CompletedPrefix(text_, lineFrom_, i)) {
        const std::size_t length = prefix->text.size();
        const std::size_t start = i + 1 - length;
        out_.Truncate(out_.Size() - length);
        i = prefix->bracketed ? AppendBracketLink(out_, text_, start, length, settings_, tail_)
                              : AppendBareLink(out_, text_, start, length, settings_);
        if (i >= text_.size()) tailTaken_ = true;  // a link text that ran to the end
        return true;
      }
    }
    // Every toggle marker is one character twice ("//" that ends no prefix
    // among them).
    if (before == ch) {
      const unsigned toggle = kDoubledToggle[static_cast<unsigned char>(ch)];
      if (toggle < ToggleCount) return Switch(static_cast<Toggle>(toggle));
    }
    if (ch == ' ' && settings_.Emoticons && PairInBuffer()) {
      // The emoticon this space ends, if any, becomes its image tag.
      const EmoticonMatch match = EmoticonEndingAt(out_.View(bufferAt_));
      if (match.code != 0) {
        ReplaceEmoticonAtEnd(out_, bufferAt_, match, settings_);
        return true;
      }
    }
    return false;
  }

  // The marker just written (its two characters) as the toggle's tag.
  bool Switch(Toggle which) {
    const unsigned bit = 1u << which;
    out_.ReplaceEnd(
        2, (on_ & bit) != 0 ? kPaddedToggleTags[which].close : kPaddedToggleTags[which].open);
    on_ ^= bit;
    return true;
  }

  // An escaped inline code tag that the ";" just written ends.
  void CodeTag() {
    const std::string_view buffer = out_.View(bufferAt_);
    if (!text::EndsWith(buffer, "&gt;")) return;
    if (text::EndsWith(buffer, kCodeOpenEscaped)) {
      out_.Truncate(out_.Size() - kCodeOpenEscaped.size());
      out_ += "<code>";
    } else if (text::EndsWith(buffer, kCodeCloseEscaped)) {
      out_.Truncate(out_.Size() - kCodeCloseEscaped.size());
      out_ += "</code>";
    }
  }

  const std::string_view text_;
  const std::string_view tail_;
  bool tailTaken_ = false;
  const PageSettings& settings_;
  OutputBuffer& out_;
  unsigned on_ = 0;           // the toggles that are on, bit t for toggle t
  std::size_t bufferAt_;      // where the buffer begins in out
  std::size_t lineFrom_ = 0;  // the line index of the buffer's first character
  std::size_t pairAt_ = 0;    // the latest pair's second character (0 for none: it follows a space)
};

}  // namespace

void ScanInlineText(std::string_view text, const PageSettings& settings, OutputBuffer& out,
                    std::string_view tail) {
  InlineScan(text, tail, settings, out).Run();
}

}  // namespace pellora::wiki
