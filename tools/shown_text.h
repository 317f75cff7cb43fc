// Pellora command-line program: texts made safe to show on a terminal.
//
// A message names files and repeats arguments, and a name may hold any byte
// but "/" and zero: a line break would split the message, an escape
// sequence would drive the terminal. Every message goes out through
// ShownText.
#ifndef PELLORA_TOOLS_SHOWN_TEXT_H
#define PELLORA_TOOLS_SHOWN_TEXT_H

#include <string>
#include <string_view>

namespace pellora::tool {

// text with every control character and every byte that is not part of a
// UTF-8 character written as an escape: C0 controls and DEL as \t, \n, \r
// or \xHH (\x1b for ESC), C1 controls (U+0080 to U+009F) as the \xHH of
// their two bytes (\xc2\x9b), and a byte that begins no valid UTF-8
// character as \xHH (\x9b). Everything else, backslashes included, is left
// as it is.
std::string ShownText(std::string_view text);

}  // namespace pellora::tool

#endif  // PELLORA_TOOLS_SHOWN_TEXT_H
