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

void AppendHref(OutputBuffer& html, std::string_view scheme, std::string_view rest,
                std::string_view suffix) {
  html += "<a href=\"";
  AppendQuoteEscaped(html, scheme);
  AppendQuoteEscaped(html, rest);
  html += suffix;
  html += "\">";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // (Folding only where the characters differ: mostly they are alike.)
    if (a[i] != b[i] && text::LowerAscii(a[i]) != text::LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

void AppendQuoteEscaped(OutputBuffer& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t quote = FindAnyOf<'"'>(text.data(), i, text.size());
    out.Append(text.data() + i, quote - i);
    if (quote == text.size()) break;
    out += "&quot;";
    i = quote + 1;
  }
}

bool PointsAtOwnServer(std::string_view rest, std::string_view serverName) {
  if (serverName.empty() || rest.size() < serverName.size()) return false;
  if (!EqualNoCase(rest.substr(0, serverName.size()), serverName)) return false;
  if (rest.size() > serverName.size()) {
    const char next = rest[serverName.size()];
    if (next != '/' && next != ':' && next != '?' && next != '#') return false;
  }
  // "user@host" names another host than the one it seems to: no "@" may
  // come before the host part ends at the first "/", "?" or "#".
  const std::size_t stop = FindAnyOf<'/', '?', '#', '@'>(rest.data(), 0, rest.size());
  return stop == rest.size() || rest[stop] != '@';
}

namespace {

// Whether target holds extension (lower case) at position at, letters in
// either case.
bool ExtensionAt(std::string_view target, std::size_t at, std::string_view extension) {
  if (target.size() - at < extension.size()) return false;
  for (std::size_t k = 0; k < extension.size(); ++k) {
    if (text::LowerAscii(target[at + k]) != extension[k]) return false;
  }
  return true;
}

}  // namespace

namespace {

constexpr std::size_t kNoIcon = std::size(kIconExtensions);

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
    if (at + 2 >= n) continue;
    // Of those, the ones that begin with the letter after this dot, in the
    // list's order: the first that matches is the one.
    for (unsigned candidates = kExtensionCandidates(target[at + 1]) & earlier; candidates != 0;
         candidates &= candidates - 1) {
      const auto e = static_cast<std::size_t>(__builtin_ctz(candidates));
      if (ExtensionAt(target, at, kIconExtensions[e])) {
        found = e;
        earlier = (1u << e) - 1;
        break;
      }
    }
  }
  return dot;
}

// The image tag of the icon of extension `found`; nothing for kNoIcon.
void AppendIcon(OutputBuffer& out, std::size_t found, const PageSettings& settings) {
  if (found == kNoIcon) return;
  out += "<img src=\"";
  out += settings.IconPath;
  out += kIconExtensions[found].substr(1);
  out += ".gif\" width=\"14\" height=\"12\" alt=\"\">";
}

// Writes the link text with the icon of extension `found` (kNoIcon for
// none) before or after it, as AttachmentIcons selects, when the target
// holds a dot.
// The link text is linkText followed by textTail.
void AppendWithAttachmentIcon(OutputBuffer& out, std::string_view linkText,
                              std::string_view textTail, bool dot, std::size_t found,
                              const PageSettings& settings) {
  if (dot && settings.AttachmentIcons == 1) {
    out += linkText;
    out += textTail;
    out += ' ';
    AppendIcon(out, found, settings);
  } else if (dot && settings.AttachmentIcons == 2) {
    AppendIcon(out, found, settings);
    out += ' ';
    out += linkText;
    out += textTail;
  } else {
    out += linkText;
    out += textTail;
  }
}

}  // namespace

void SetRootLinks(PageSettings& settings, OutputBuffer& out) {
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

std::size_t AppendBareLink(OutputBuffer& out, std::string_view line, std::size_t start,
                           std::size_t prefixLength, const PageSettings& settings) {
  const std::size_t restAt = start + prefixLength;
  // One past the URL's last character: a line break, a blank, a double
  // quote, a bracket or brace of any kind, or "`".
  const std::size_t end =
      FindAnyOf<'\n', '\r', ' ', '"', '(', ')', '<', '>', '[', ']', '`', '{', '}'>(
          line.data(), restAt, line.size());
  const std::string_view scheme = line.substr(start, prefixLength);
  const std::string_view rest = line.substr(restAt, end - restAt);

  if (settings.UnderlineLinks) {
    out += "<u>";
    out += scheme;
    out += rest;
    out += "</u>";
    return end - 1;
  }
  // A double quote ends the URL and no prefix holds one, so the address
  // needs no escaping.
  out += "<a href=\"";
  out += scheme;
  out += rest;
  if (PointsAtOwnServer(rest, settings.ServerName)) out += settings.SessionSuffix;
  out += "\">";
  out += scheme;
  out += rest;
  out += "</a>";
  return end - 1;
}

std::size_t AppendBracketLink(OutputBuffer& out, std::string_view line, std::size_t start,
                              std::size_t prefixLength, const PageSettings& settings,
                              std::string_view tail) {
  const std::size_t restAt = start + prefixLength;
  // The URL ends before the first space, "]" or "<" (a "<" can only be
  // markup added to the line, since the line's own angle brackets are
  // escaped).
  const std::size_t end = FindAnyOf<' ', ']', '<'>(line.data(), restAt, line.size());
  std::string_view scheme = line.substr(start, prefixLength);
  std::string_view rest = line.substr(restAt, end - restAt);

  // (The tail begins with "<" and holds no space or "]": the URL ends in
  // the line, and a link text without "]" takes the tail in.)
  std::size_t last;
  std::string_view linkText;
  std::string_view textTail;
  if (end < line.size() && line[end] == ' ') {
    // Link text: after the space up to the first "]", or to the end of the line.
    const std::size_t close = line.find(']', end);
    const std::size_t textEnd = close == std::string_view::npos ? line.size() : close;
    linkText = line.substr(end + 1, textEnd - end - 1);
    if (close == std::string_view::npos) textTail = tail;
    // The "]", or past the line and its tail, which ends its scan.
    last = close == std::string_view::npos ? line.size() + tail.size() : close;
  } else {
    // No link text: the link shows its URL as written, without the "[". The
    // scan goes on after a "]", or at the "<".
    linkText = line.substr(start + 1, end - start - 1);
    if (end >= line.size()) {
      last = line.size() - 1;
    } else {
      last = line[end] == ']' ? end : end - 1;
    }
  }

  if (settings.UnderlineLinks) {
    out += "<u>";
    out += linkText;
    out += textTail;
    out += "</u>";
    return last;
  }
  std::size_t found = kNoIcon;
  bool dot = false;
  if (scheme.size() == 2) {
    // "[/": a path on the own server, whose target is the server name, "/"
    // and the path.
    out += settings.RootLinkStart;
    AppendQuoteEscaped(out, rest);
    if (settings.RootLinkOwn) out += settings.SessionSuffix;
    out += "\">";
    if (settings.AttachmentIcons != 0) {
      dot = FindAttachmentIcon(rest, found) || settings.RootHoldsDot;
      if (settings.RootIcon < found) found = settings.RootIcon;
    }
  } else {
    scheme.remove_prefix(1);  // the "["
    const bool suffix =
        settings.SessionIdInLinks == 1 && PointsAtOwnServer(rest, settings.ServerName);
    AppendHref(out, scheme, rest, suffix ? std::string_view(settings.SessionSuffix) : "");
    if (settings.AttachmentIcons != 0) dot = FindAttachmentIcon(rest, found);
  }
  AppendWithAttachmentIcon(out, linkText, textTail, dot, found, settings);
  out += "</a>";
  return last;
}

}  // namespace pellora::wiki
