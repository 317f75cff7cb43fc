// Pellora: bare and bracketed links, and attachment icons.
//
// The inline scanner hands over a line as soon as a link prefix completes;
// the renderers find where the link ends, write its HTML and say which
// character of the line it consumed last. Every search starts at the prefix
// and ends at the last consumed character (or the end of the line, which
// ends the scan), so links cost time in proportion to what they consume.
#include <cstdint>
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

// File-type icons, first extension found anywhere in the target wins.
constexpr std::string_view kIconExtensions[] = {
    ".zip", ".pdf", ".doc",  ".xls", ".wav", ".txt", ".ppt",
    ".mov", ".mp3", ".mpeg", ".mpg", ".gz",  ".chm", ".avi",
};

// For each character, the extensions (bit e for kIconExtensions[e]) whose
// "." it can follow as their first letter, in either case.
struct ExtensionCandidates {
  std::uint16_t of[256];
  constexpr ExtensionCandidates() : of() {
    for (std::size_t e = 0; e < std::size(kIconExtensions); ++e) {
      const auto lower = static_cast<unsigned char>(kIconExtensions[e][1]);
      of[lower] |= static_cast<std::uint16_t>(1u << e);
      of[lower - 'a' + 'A'] |= static_cast<std::uint16_t>(1u << e);
    }
  }
  unsigned operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};
constexpr ExtensionCandidates kExtensionCandidates;
static_assert(std::size(kIconExtensions) <= 16);

// A link's HTML is a handful of pieces; they are written through a pointer
// into room reserved for all of them at once (OutputBuffer::Claim).
char* Write(char* to, std::string_view piece) {
  return OutputBuffer::CopyChars(to, piece.data(), piece.size());
}

// The characters [from, to) of text, from <= to <= text.size() (a substr
// without its check, the positions being the searches' own).
std::string_view Between(std::string_view text, std::size_t from, std::size_t to) {
  return {text.data() + from, to - from};
}

constexpr std::string_view kAnchorStart = "<a href=\"";
constexpr std::string_view kAnchorTextStart = "\">";
constexpr std::string_view kAnchorEnd = "</a>";
constexpr std::string_view kUnderlineStart = "<u>";
constexpr std::string_view kUnderlineEnd = "</u>";
constexpr std::string_view kQuote = "&quot;";

// A text to be written with each double quote as "&quot;", and how many it
// holds.
struct QuoteEscaped {
  std::string_view text;
  std::size_t quotes = 0;
  std::size_t Size() const { return text.size() + quotes * (kQuote.size() - 1); }
};

QuoteEscaped CountQuotes(std::string_view text) {
  QuoteEscaped escaped{text};
  for (std::size_t at = FindAnyOf<'"'>(text.data(), 0, text.size()); at < text.size();
       at = FindAnyOf<'"'>(text.data(), at + 1, text.size())) {
    ++escaped.quotes;
  }
  return escaped;
}

char* WriteWithQuotes(char* to, std::string_view text) {
  for (std::size_t i = 0;;) {
    const std::size_t quote = FindAnyOf<'"'>(text.data(), i, text.size());
    to = Write(to, Between(text, i, quote));
    if (quote == text.size()) return to;
    to = Write(to, kQuote);
    i = quote + 1;
  }
}

char* Write(char* to, const QuoteEscaped& escaped) {
  if (escaped.quotes == 0) return Write(to, escaped.text);
  return WriteWithQuotes(to, escaped.text);
}

}  // namespace

void AppendQuoteEscaped(OutputBuffer& out, std::string_view text) {
  const QuoteEscaped escaped = CountQuotes(text);
  out.Commit(Write(out.Claim(escaped.Size()), escaped));
}

namespace {

// Whether the host part of rest, which begins with the server name, ends
// before any "@": "user@host" names another host than the one it seems to,
// so no "@" may come before the first "/", "?" or "#". Out of line: few
// links get this far.
[[gnu::noinline]] bool HostHoldsNoAt(std::string_view rest) {
  const std::size_t stop = FindAnyOf<'/', '?', '#', '@'>(rest.data(), 0, rest.size());
  return stop == rest.size() || rest[stop] != '@';
}

// PointsAtOwnServer, inlined into the links' renderers: most links are
// told apart by their first characters.
PELLORA_ALWAYS_INLINE bool PointsAtOwn(std::string_view rest, std::string_view serverName) {
  if (serverName.empty() || rest.size() < serverName.size()) return false;
  if (!text::EqualNoCase(Between(rest, 0, serverName.size()), serverName)) return false;
  if (rest.size() > serverName.size()) {
    const char next = rest[serverName.size()];
    if (next != '/' && next != ':' && next != '?' && next != '#') return false;
  }
  return HostHoldsNoAt(rest);
}

}  // namespace

bool PointsAtOwnServer(std::string_view rest, std::string_view serverName) {
  return PointsAtOwn(rest, serverName);
}

namespace {

constexpr std::size_t kNoIcon = std::size(kIconExtensions);

// Whether the dot at target[at] begins an extension of the list earlier
// than the one found so far (of those, `earlier` holds the ones left); if
// so, found and earlier name it.
PELLORA_ALWAYS_INLINE void CheckDot(std::string_view target, std::size_t at, std::size_t& found,
                                    unsigned& earlier) {
  const std::size_t n = target.size();
  if (at + 2 >= n) return;
  // Of those, the ones that begin with the letter after this dot, in the
  // list's order: the first that matches is the one.
  for (unsigned candidates = kExtensionCandidates(target[at + 1]) & earlier; candidates != 0;
       candidates &= candidates - 1) {
    const auto e = static_cast<std::size_t>(__builtin_ctz(candidates));
    if (n - at >= kIconExtensions[e].size() &&
        text::EqualNoCase(Between(target, at, at + kIconExtensions[e].size()),
                          kIconExtensions[e])) {
      found = e;
      earlier = (1u << e) - 1;
      return;
    }
  }
}

// The index of the first extension of the list that target holds (kNoIcon
// for none); false when target holds no "." at all.
bool FindAttachmentIcon(std::string_view target, std::size_t& found) {
  // Every extension begins with its ".": only the dots need looking at. Of
  // the extensions found, the first in the list wins.
  found = kNoIcon;
  bool dot = false;
  unsigned earlier = (1u << kNoIcon) - 1;  // the extensions before the one found
  const std::size_t n = target.size();
  for (std::size_t at = FindAnyOf<'.'>(target.data(), 0, n); at < n && earlier != 0;
       at = FindAnyOf<'.'>(target.data(), at + 1, n)) {
    dot = true;
    CheckDot(target, at, found, earlier);
  }
  return dot;
}

// The same for a target whose dots are known: bit k of dots for target[k].
void FindAttachmentIcon(std::string_view target, std::uint64_t dots, std::size_t& found) {
  found = kNoIcon;
  unsigned earlier = (1u << kNoIcon) - 1;
  for (; dots != 0 && earlier != 0; dots &= dots - 1) {
    // Most dots are followed by a letter no extension left begins with.
    const auto at = static_cast<std::size_t>(__builtin_ctzll(dots));
    if (at + 2 < target.size() && (kExtensionCandidates(target[at + 1]) & earlier) != 0) {
      CheckDot(target, at, found, earlier);
    }
  }
}

constexpr std::string_view kIconStart = "<img src=\"";
constexpr std::string_view kIconEnd = ".gif\" width=\"14\" height=\"12\" alt=\"\">";

// The size of the image tag of the icon of extension `found`; 0 for kNoIcon.
std::size_t IconSize(std::size_t found, const PageSettings& settings) {
  if (found == kNoIcon) return 0;
  return kIconStart.size() + settings.IconPath.size() + kIconExtensions[found].size() - 1 +
         kIconEnd.size();
}

// Writes that image tag; nothing for kNoIcon.
char* WriteIcon(char* to, std::size_t found, const PageSettings& settings) {
  if (found == kNoIcon) return to;
  to = Write(to, kIconStart);
  to = Write(to, settings.IconPath);
  to = Write(to, kIconExtensions[found].substr(1));
  return Write(to, kIconEnd);
}

// What a bracketed link's anchor is made of: its start up to the target,
// the target, what follows the target in the address (the session
// identifier or nothing), and the link text, linkText followed by textTail.
struct BracketAnchor {
  std::string_view start;
  QuoteEscaped target;
  std::string_view suffix;
  std::string_view linkText;
  std::string_view textTail;
};

// Writes the anchor, with the icon of extension `found` (kNoIcon for none)
// after the link text or before it, as AttachmentIcons (1 or 2) selects,
// when the target holds a dot (withIcon).
void AppendAnchor(OutputBuffer& out, const BracketAnchor& anchor, bool withIcon, std::size_t found,
                  const PageSettings& settings) {
  const std::size_t iconSize = withIcon ? 1 + IconSize(found, settings) : 0;
  char* to = out.Claim(anchor.start.size() + anchor.target.Size() + anchor.suffix.size() +
                       kAnchorTextStart.size() + iconSize + anchor.linkText.size() +
                       anchor.textTail.size() + kAnchorEnd.size());
  to = Write(to, anchor.start);
  to = Write(to, anchor.target);
  to = Write(to, anchor.suffix);
  to = Write(to, kAnchorTextStart);
  const bool iconFirst = settings.AttachmentIcons == 2;
  if (withIcon && iconFirst) {
    to = WriteIcon(to, found, settings);
    *to++ = ' ';
  }
  to = Write(to, anchor.linkText);
  to = Write(to, anchor.textTail);
  if (withIcon && !iconFirst) {
    *to++ = ' ';
    to = WriteIcon(to, found, settings);
  }
  out.Commit(Write(to, kAnchorEnd));
}

}  // namespace

void SetRootLinks(RecordFields& settings, OutputBuffer& out) {
  const std::string_view server = settings.ServerName;
  // The server name and "/", as a "[/" link's target begins.
  char own[sizeof WikiConfig::ServerName + 1];
  const std::size_t ownSize = server.size() < sizeof own - 1 ? server.size() : sizeof own - 1;
  if (ownSize > 0) std::memcpy(own, server.data(), ownSize);
  own[ownSize] = '/';
  settings.RootLinkOwn = settings.SessionIdInLinks == 1 &&
                         PointsAtOwnServer(std::string_view(own, ownSize + 1), server);
  settings.RootHoldsDot = FindAttachmentIcon(server, settings.RootIcon);
  out += kRootLinkHead;
  AppendQuoteEscaped(out, server);
  out += '/';
}

namespace {

// One past a bare URL's last character, searched from `from`: a line
// break, a blank, a double quote, a bracket or brace of any kind, or "`".
std::size_t FindBareUrlEnd(const char* text, std::size_t from, std::size_t size) {
  std::size_t i = from;
#if defined(PELLORA_SSE2)
  // Ten of the thirteen come in pairs that differ in one bit: with that bit
  // cleared, each pair takes one compare ("[{" and "]}" bit 0x20, ' "' and
  // "<>" bit 0x02, "()" bit 0x01); eight compares instead of thirteen.
  const auto hitsAt = [text](std::size_t at) {
    const Sixteen c = Sixteen::Load(text + at);
    const Sixteen bit20 = c & Sixteen::All(~0x20);
    const Sixteen bit02 = c & Sixteen::All(~0x02);
    const Sixteen bit01 = c & Sixteen::All(~0x01);
    const Sixteen pairs =
        (bit20 == '[') | (bit20 == ']') | (bit02 == ' ') | (bit02 == '<') | (bit01 == '(');
    return (pairs | (c == '\n') | (c == '\r') | (c == '`')).Mask();
  };
  if (FindBySixteen(i, size, 16, hitsAt)) return i;
#endif
  return FindAnyOf<'\n', '\r', ' ', '"', '(', ')', '<', '>', '[', ']', '`', '{', '}'>(text, i,
                                                                                      size);
}

}  // namespace

std::size_t AppendBareLink(OutputBuffer& out, std::string_view line, std::size_t start,
                           std::size_t prefixLength, const PageSettings& settings) {
  const std::size_t restAt = start + prefixLength;
  const std::size_t end = FindBareUrlEnd(line.data(), restAt, line.size());
  const std::string_view url = Between(line, start, end);  // the scheme and the rest

  if (settings.UnderlineLinks) {
    char* to = out.Claim(kUnderlineStart.size() + url.size() + kUnderlineEnd.size());
    to = Write(to, kUnderlineStart);
    to = Write(to, url);
    out.Commit(Write(to, kUnderlineEnd));
    return end - 1;
  }
  // A double quote ends the URL and no prefix holds one, so the address
  // needs no escaping.
  const std::string_view rest = Between(url, prefixLength, url.size());
  const std::string_view suffix =
      PointsAtOwn(rest, settings.ServerName) ? settings.SessionSuffix : std::string_view();
  char* to = out.Claim(kAnchorStart.size() + url.size() + suffix.size() + kAnchorTextStart.size() +
                       url.size() + kAnchorEnd.size());
  to = Write(to, kAnchorStart);
  to = Write(to, url);
  to = Write(to, suffix);
  to = Write(to, kAnchorTextStart);
  to = Write(to, url);
  out.Commit(Write(to, kAnchorEnd));
  return end - 1;
}

namespace {

// The sixteen characters of a line from `at` (at < size) to compare: in
// place when the line holds them; else the line's last sixteen, of which the
// first `skip` are to be dropped from each mask, or (a line shorter than
// sixteen) its rest copied to `local` after zeros, which no search looks for.
// Either way the masks hold nothing past the line.
struct LineSixteen {
  const char* from;
  unsigned skip = 0;
};

LineSixteen LastSixteen(const char* line, std::size_t at, std::size_t size, char* local) {
  LineSixteen block{line + at};
  if (size >= 16) {
    block.from = line + size - 16;
    block.skip = static_cast<unsigned>(at - (size - 16));
  } else {
    std::memset(local, 0, 16);
    std::memcpy(local, line + at, size - at);
    block.from = local;
  }
  return block;
}

// A bracketed link's parts, found in one pass over its characters from the
// one after its prefix (restAt).
struct BracketParts {
  std::size_t end = 0;    // the first " ", "]" or "<", or the line's size
  std::size_t close = 0;  // after a " " there: the first "]", or the line's size
  // The target's double quotes and dots, bit k for restAt + k, k < 64, and
  // whether it holds any past those.
  std::uint64_t notes = 0;
  bool farNote = false;
};

constexpr std::size_t kNoteReach = 64 - 16;  // the last block whose notes fit the mask

BracketParts ParseBracketLink(std::string_view line, std::size_t restAt) {
  BracketParts parts;
  const std::size_t size = line.size();
  // One block of sixteen at `at`: false while the target goes on past it.
  const auto step = [&parts, line, size, restAt](std::size_t at, const char* from, unsigned skip) {
    const unsigned ends = MaskOfSixteen<' ', ']', '<'>(from) >> skip;
    const unsigned before = ends != 0 ? (ends & (0u - ends)) - 1 : 0xFFFFu;
    const unsigned notes = (MaskOfSixteen<'"', '.'>(from) >> skip) & before;
    if (notes != 0) {
      if (at - restAt <= kNoteReach) {
        parts.notes |= static_cast<std::uint64_t>(notes) << (at - restAt);
      } else {
        parts.farNote = true;
      }
    }
    if (ends == 0) return false;
    parts.end = at + static_cast<std::size_t>(__builtin_ctz(ends));
    if (line[parts.end] != ' ') {
      parts.close = parts.end;
      return true;
    }
    // The link text, up to the first "]" after the space, from the same
    // block on.
    const unsigned closes = (MaskOfSixteen<']'>(from) >> skip) & ~(before | (before + 1));
    if (closes != 0) {
      parts.close = at + static_cast<std::size_t>(__builtin_ctz(closes));
    } else {
      parts.close = FindAnyOf<']'>(line.data(), at + 16 < size ? at + 16 : size, size);
    }
    return true;
  };
  std::size_t at = restAt;
  for (; at + 16 <= size; at += 16) {
    if (step(at, line.data() + at, 0)) return parts;
  }
  if (at < size) {
    char local[16];
    const LineSixteen block = LastSixteen(line.data(), at, size, local);
    if (step(at, block.from, block.skip)) return parts;
  }
  parts.end = parts.close = size;
  return parts;
}

}  // namespace

std::size_t AppendBracketLink(OutputBuffer& out, std::string_view line, std::size_t start,
                              std::size_t prefixLength, const PageSettings& settings,
                              std::string_view tail) {
  const std::size_t restAt = start + prefixLength;
  // The URL ends before the first space, "]" or "<" (a "<" can only be
  // markup added to the line, since the line's own angle brackets are
  // escaped); the link text after a space ends at the first "]". One pass
  // finds both ends, and the target's double quotes and dots on the way.
  const BracketParts parts = ParseBracketLink(line, restAt);
  const std::size_t end = parts.end;
  const std::string_view rest = Between(line, restAt, end);
  // The notes told apart: the double quotes (nearly never there) out, the
  // dots left.
  bool quoted = false;
  std::uint64_t dots = parts.notes;
  for (std::uint64_t notes = parts.notes; notes != 0; notes &= notes - 1) {
    const auto k = static_cast<unsigned>(__builtin_ctzll(notes));
    if (rest[k] == '"') {
      quoted = true;
      dots &= ~(std::uint64_t{1} << k);
    }
  }
  if (parts.farNote) quoted = FindAnyOf<'"'>(rest.data(), 0, rest.size()) < rest.size();
  const auto escaped = [quoted](std::string_view target) {
    return quoted ? CountQuotes(target) : QuoteEscaped{target};
  };
  // The icon of the target's first extension of the list, and whether it
  // holds a dot at all.
  const auto icon = [&parts, dots, rest](std::size_t& found) {
    if (parts.farNote) return FindAttachmentIcon(rest, found);
    FindAttachmentIcon(rest, dots, found);
    return dots != 0;
  };

  // (The tail begins with "<" and holds no space or "]": the URL ends in
  // the line, and a link text without "]" takes the tail in.)
  std::size_t last;
  BracketAnchor anchor;
  if (end < line.size() && line[end] == ' ') {
    // Link text: after the space up to the first "]", or to the end of the line.
    const std::size_t close = parts.close;
    anchor.linkText = Between(line, end + 1, close);
    if (close == line.size()) anchor.textTail = tail;
    // The "]", or past the line and its tail, which ends its scan.
    last = close == line.size() ? line.size() + tail.size() : close;
  } else {
    // No link text: the link shows its URL as written, without the "[". The
    // scan goes on after a "]", or at the "<".
    anchor.linkText = Between(line, start + 1, end);
    if (end >= line.size()) {
      last = line.size() - 1;
    } else {
      last = line[end] == ']' ? end : end - 1;
    }
  }

  if (settings.UnderlineLinks) {
    char* to = out.Claim(kUnderlineStart.size() + anchor.linkText.size() + anchor.textTail.size() +
                         kUnderlineEnd.size());
    to = Write(to, kUnderlineStart);
    to = Write(to, anchor.linkText);
    to = Write(to, anchor.textTail);
    out.Commit(Write(to, kUnderlineEnd));
    return last;
  }
  const bool icons = settings.AttachmentIcons == 1 || settings.AttachmentIcons == 2;
  std::size_t found = kNoIcon;
  bool dot = false;
  if (prefixLength == 2) {
    // "[/": a path on the own server, whose target is the server name, "/"
    // and the path.
    anchor.start = settings.RootLinkStart;
    anchor.target = escaped(rest);
    if (settings.RootLinkOwn) anchor.suffix = settings.SessionSuffix;
    if (icons) {
      dot = icon(found) || settings.RootHoldsDot;
      if (settings.RootIcon < found) found = settings.RootIcon;
    }
  } else {
    // The scheme without the "[" holds no double quote: the target is
    // escaped as a whole.
    anchor.start = kAnchorStart;
    anchor.target = escaped(Between(line, start + 1, end));
    if (settings.SessionIdInLinks == 1 && PointsAtOwn(rest, settings.ServerName)) {
      anchor.suffix = settings.SessionSuffix;
    }
    if (icons) dot = icon(found);
  }
  AppendAnchor(out, anchor, dot, found, settings);
  return last;
}

}  // namespace pellora::wiki
