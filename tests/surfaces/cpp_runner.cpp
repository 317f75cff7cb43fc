// The C++ surface of the table of shared cases (cases.json, README.md):
// every case through pellora.hpp's UTF-8 entries, linked against the shared
// library as a host links it.
//
//   surface_cpp_runner cases.json   runs the table; exit status 1 on a failure
//   surface_cpp_runner --version    prints pellora::Version()
//
// Option names are the table's in C++'s style (attachment_icons:
// Configuration::AttachmentIcons) and values the typed values of the
// Configuration. A value C++ cannot express (a name IconPlacement does not
// have, a number that is no byte) is refused by the compiler, not at run
// time: such a case is counted as skipped.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "json.h"
#include "pellora/pellora.hpp"

namespace {

using surfaces::Json;

// Runs every case of the table and turns the totals into an exit status. RunTable parses the file
// and hands each case to its section's function. Text and option cases fill a Call through the
// Setters table and convert a page with it, while the others call the encryption and decryption
// entries directly. Outcomes go through Report and Skip into these three counters, which RunTable
// reads at the end. A broken table is an exception that reaches main, not a failed case.
int g_passed = 0, g_failed = 0, g_skipped = 0;

// Passing cases are only counted. Callers build the detail whatever the outcome, and it is printed
// on a failure alone.
void Report(bool ok, const std::string& what, const std::string& detail = "") {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAIL %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
}

// A skip does not count as a failure, but nor does it count as a pass when RunTable picks the exit
// status.
void Skip(const std::string& what, const std::string& why) {
  ++g_skipped;
  std::printf("skip %s: %s\n", what.c_str(), why.c_str());
}

// Thrown when C++ has no way to write a case's value.
struct Inexpressible {
  std::string why;
};

// A text as the configuration's Windows-1252 bytes.
std::string Bytes(const Json& value) {
  if (value.kind != Json::Kind::String) throw Inexpressible{"a text field takes a string"};
  // Refuse is asked for and both positions are checked, so a character without a Windows-1252 form
  // makes the case inexpressible instead of reaching the library altered.
  const pellora::Utf8Conversion converted =
      pellora::Utf8ToWindows1252(value.string, pellora::Unmappable::Refuse);
  if (converted.InvalidAt || converted.UnmappableAt) throw Inexpressible{"not Windows-1252"};
  return converted.Bytes;
}

// A one-byte switch: true/false, or a number that is a byte.
template <typename Enum>
Enum Byte(const Json& value) {
  if (value.kind == Json::Kind::Bool) return static_cast<Enum>(value.boolean ? 1 : 0);
  // The range is checked on the 64-bit number, before the cast to a one-byte type could turn 256
  // into 0. Whether the enum has a name for the number is not checked.
  if (value.kind == Json::Kind::Number && value.number >= 0 && value.number <= 255)
    return static_cast<Enum>(value.number);
  throw Inexpressible{"the field is one byte, true or false"};
}

// Everything a conversion takes besides the page. A case without options runs with these defaults.
struct Call {
  pellora::Configuration config;
  std::string cellClass;
  pellora::LinkStyle links = pellora::LinkStyle::Anchors;
};

// The C++ spelling of an option, and how it is set.
struct Setter {
  const char* option;
  // RunOption looks for this name in the message of a refusal, so it must be spelled as the
  // library spells it there.
  const char* field;
  // Throws Inexpressible when the value does not fit the field.
  std::function<void(Call&, const Json&)> set;
};

const std::vector<Setter>& Setters() {
  using pellora::Flag;
  using pellora::IconPlacement;
  // Built on the first call and kept until the program ends, so the references SetterOf hands out
  // stay valid.
  static const std::vector<Setter> setters = {
      {"server_name", "ServerName", [](Call& c, const Json& v) { c.config.ServerName = Bytes(v); }},
      {"icon_path", "IconPath", [](Call& c, const Json& v) { c.config.IconPath = Bytes(v); }},
      {"spare_icon_path", "SpareIconPath",
       [](Call& c, const Json& v) { c.config.SpareIconPath = Bytes(v); }},
      {"session_id", "SessionId", [](Call& c, const Json& v) { c.config.SessionId = Bytes(v); }},
      {"base_url", "BaseUrl", [](Call& c, const Json& v) { c.config.BaseUrl = Bytes(v); }},
      {"wiki_name", "WikiName", [](Call& c, const Json& v) { c.config.WikiName = Bytes(v); }},
      {"reserved_flag", "ReservedFlag",
       [](Call& c, const Json& v) { c.config.ReservedFlag = Byte<std::uint8_t>(v); }},
      {"session_id_in_links", "SessionIdInLinks",
       [](Call& c, const Json& v) { c.config.SessionIdInLinks = Byte<Flag>(v); }},
      {"emoticons", "Emoticons",
       [](Call& c, const Json& v) { c.config.Emoticons = Byte<Flag>(v); }},
      {"attachment_icons", "AttachmentIcons",
       [](Call& c, const Json& v) {
         // A string must match one of the three names exactly; "After" would be inexpressible. Any
         // other kind goes to Byte, so true and small numbers work here as well.
         if (v.kind == Json::Kind::String) {
           // IconPlacement's names, in the table's case.
           if (v.string == "none")
             c.config.AttachmentIcons = IconPlacement::None;
           else if (v.string == "after")
             c.config.AttachmentIcons = IconPlacement::After;
           else if (v.string == "before")
             c.config.AttachmentIcons = IconPlacement::Before;
           else
             throw Inexpressible{"IconPlacement has no such name"};
         } else {
           c.config.AttachmentIcons = Byte<IconPlacement>(v);
         }
       }},
      {"cell_class", "cellClass", [](Call& c, const Json& v) { c.cellClass = Bytes(v); }},
      {"underline_links", "LinkStyle::Underlined",
       [](Call& c, const Json& v) {
         // Numbers are turned away here, unlike for the one-byte switches, because the choice is
         // between two named styles.
         if (v.kind != Json::Kind::Bool) throw Inexpressible{"LinkStyle is one of two"};
         c.links = v.boolean ? pellora::LinkStyle::Underlined : pellora::LinkStyle::Anchors;
       }},
  };
  return setters;
}

const Setter& SetterOf(const std::string& option) {
  for (const Setter& s : Setters())
    if (option == s.option) return s;
  // An unknown name is an error that ends the run, not a skip, so an option added to the table
  // cannot go untested unnoticed.
  throw std::runtime_error("the table names an option the C++ runner does not know: " + option);
}

void Apply(Call& call, const Json* options) {
  // Find gives null when the case has no such key, and the defaults stay.
  if (!options) return;
  // Options are set in the file's order, so if one is named twice the later value stands.
  for (const auto& [name, value] : options->object) SetterOf(name).set(call, value);
}

// The page goes in as UTF-8, while the texts in the call are already the bytes made by Bytes.
std::string Convert(const Call& call, const std::string& page) {
  return pellora::ConvertPageUtf8(page, call.config, call.cellClass, call.links);
}

void RunText(const Json& c) {
  const std::string what = "text: " + c.Text("name");
  Call call;
  Apply(call, c.Find("options"));
  const std::string html = Convert(call, c.Text("page"));
  Report(html == c.Text("html"), what, "gave \"" + html + "\"");
}

// Ends in one of three ways: a skip, an accepted value whose HTML is compared, or a refusal whose
// message is searched.
void RunOption(const Json& c) {
  const std::string& option = c.Text("option");
  const Setter& setter = SetterOf(option);
  std::ostringstream value;
  const Json& v = c.At("value");
  if (v.kind == Json::Kind::String) {
    value << '"';
    for (const char ch : v.string) {
      if (static_cast<unsigned char>(ch) < 0x20)
        value << "\\u00"
              << "0123456789abcdef"[ch >> 4] << "0123456789abcdef"[ch & 15];
      else
        value << ch;
    }
    value << '"';
  } else if (v.kind == Json::Kind::Bool)
    value << (v.boolean ? "true" : "false");
  else
    value << v.number;
  const std::string what = "option " + option + " = " + value.str();
  Call call;
  // Only the setting of values is in this block, so a value C++ cannot write stays apart from one
  // the library refuses below. The tested option is set after those of "with" and wins over them.
  try {
    Apply(call, c.Find("with"));
    setter.set(call, v);
  } catch (const Inexpressible& e) {
    Skip(what, e.why);
    return;
  }
  const bool accepted = c.At("accepted").boolean;
  std::string html, refusal;
  try {
    // A refused case needs no page in the table, so a plain one stands in. A missing "page" in an
    // accepted case throws std::runtime_error, which the handler below does not catch, and the run
    // ends.
    html = Convert(call, accepted ? c.Text("page") : std::string("x"));
  } catch (const std::logic_error& e) {
    // std::length_error for a text too long, std::invalid_argument for one
    // holding a zero.
    refusal = e.what();
  }
  if (accepted) {
    // The refusal is checked as well as the HTML, because after a throw html is empty and would
    // match an expected empty result.
    Report(refusal.empty() && html == c.Text("html"), what,
           refusal.empty() ? "gave \"" + html + "\"" : "refused: " + refusal);
    return;
  }
  // Refused, for the table's reason, naming the option as C++ spells it.
  Report(!refusal.empty() && refusal.find(c.Text("reason")) != std::string::npos &&
             refusal.find(setter.field) != std::string::npos,
         what, refusal.empty() ? "accepted" : "refused with \"" + refusal + "\"");
}

// C++ reports a failure by its code (the CryptCode or SessionCode of the
// result); the reason texts are the other surfaces' (README.md).
void RunError(const Json& c) {
  const std::string& operation = c.Text("operation");
  const Json& a = c.At("arguments");
  const std::string what = "error: " + operation;
  // Each known operation sets the code, and an unknown one throws before it is reported.
  int code = -1;
  if (operation == "decrypt_session_id") {
    const pellora::SessionNumbers n =
        pellora::DecryptSessionNumbers(a.Text("session_id"), a.Text("server_name"));
    code = static_cast<int>(n.Code);
    // This operation reports twice: the numbers that come with the error here, and the code below.
    Report(n.First == c.Integer("first") && n.Second == c.Integer("second"), what + " numbers",
           std::to_string(n.First) + " " + std::to_string(n.Second));
  } else if (operation == "decrypt_text") {
    code = static_cast<int>(pellora::DecryptTextUtf8(a.Text("hex"), a.Text("key")).Code);
  } else if (operation == "encrypt_text") {
    code = static_cast<int>(pellora::EncryptTextUtf8(a.Text("text"), a.Text("key")).Code);
  } else {
    throw std::runtime_error("unknown operation " + operation);
  }
  Report(code == c.Integer("code"), what + " \"" + c.Text("reason") + "\"",
         "code " + std::to_string(code));
}

// A refused argument: std::invalid_argument with the reason.
void RunRefusal(const Json& c) {
  const std::string& operation = c.Text("operation");
  const Json& a = c.At("arguments");
  // Only the argument that belongs to the operation is read, since Text throws on a missing key.
  const std::string what = "refusal: " + operation + " of \"" +
                           (operation == "encrypt_text" ? a.Text("text") : a.Text("hex")) +
                           "\" under \"" + a.Text("key") + "\"";
  std::string refusal;
  try {
    if (operation == "encrypt_text") {
      // The result is dropped, as only the exception matters.
      pellora::EncryptTextUtf8(a.Text("text"), a.Text("key"));
    } else if (operation == "decrypt_text") {
      pellora::DecryptTextUtf8(a.Text("hex"), a.Text("key"));
    } else {
      // Not a std::invalid_argument, so it passes the handler below and ends the run instead of
      // looking like a refusal.
      throw std::runtime_error("unknown operation " + operation);
    }
  } catch (const std::invalid_argument& error) {
    refusal = error.what();
  }
  // When nothing was thrown the refusal is empty, and a non-empty reason is not found in it, so
  // the case fails.
  Report(refusal.find(c.Text("reason")) != std::string::npos, what,
         refusal.empty() ? "not refused" : "refused with \"" + refusal + "\"");
}

void RunCrypt(const Json& c) {
  const std::string what = "crypt: \"" + c.Text("text") + "\"";
  const pellora::CryptResult sealed = pellora::EncryptTextUtf8(c.Text("text"), c.Text("key"));
  // Text is optional; without a value it equals no string, so the comparison needs no check of its
  // own.
  Report(sealed.Code == pellora::CryptCode::Ok && sealed.Text == c.Text("hex"), what + " encrypt",
         sealed.Text.value_or("(none)"));
  // Decrypts the table's hex, not the text sealed above, so each direction is tested independently
  // of the other.
  const pellora::CryptResult opened = pellora::DecryptTextUtf8(c.Text("hex"), c.Text("key"));
  Report(opened.Code == pellora::CryptCode::Ok && opened.Text == c.Text("text"), what + " decrypt",
         opened.Text.value_or("(none)"));
}

// The session entries take the server name as the Windows-1252 bytes of the
// configuration's field.
void RunSession(const Json& c) {
  const std::string what =
      "session " + std::to_string(c.Integer("first")) + " " + std::to_string(c.Integer("second"));
  const std::string serverName = Bytes(c.At("server_name"));
  // The table's integers are 64-bit, while the session numbers are 32-bit.
  const std::string id =
      pellora::EncryptSessionNumbers(static_cast<std::int32_t>(c.Integer("first")),
                                     static_cast<std::int32_t>(c.Integer("second")), serverName);
  Report(id == c.Text("session_id"), what + " encrypt", id);
  // Again the table's own value is decrypted, not the id just made.
  const pellora::SessionNumbers n =
      pellora::DecryptSessionNumbers(c.Text("session_id"), serverName);
  Report(n.Code == pellora::SessionCode::Ok && n.First == c.Integer("first") &&
             n.Second == c.Integer("second"),
         what + " decrypt", std::to_string(n.First) + " " + std::to_string(n.Second));
}

int RunTable(const char* path) {
  // Binary mode keeps line ends as they are in the file, so the offsets in parse errors match it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "surface_cpp_runner: cannot read %s\n", path);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The reader only views the temporary string, which lives to the end of this statement. That is
  // long enough, because the Json returned owns its texts; a reader kept in a variable would be
  // left with a dangling view.
  const Json table = surfaces::JsonReader(text.str()).Document();
  if (table.Integer("format") != 1) throw std::runtime_error("unknown table format");
  const std::pair<const char*, void (*)(const Json&)> sections[] = {
      {"text", RunText},        {"options", RunOption}, {"errors", RunError},
      {"refusals", RunRefusal}, {"crypt", RunCrypt},    {"sessions", RunSession},
  };
  // A section the table lacks makes At throw, so it is not silently left out.
  for (const auto& [name, run] : sections)
    for (const Json& c : table.At(name).array) run(c);
  std::printf("%d passed, %d failed, %d skipped\n", g_passed, g_failed, g_skipped);
  // At least one pass is required, so a table whose cases are all skipped, or that has none, gives
  // 1.
  return g_failed == 0 && g_passed > 0 ? 0 : 1;
}

}  // namespace

// Exit status 2 means the run could not be carried out (wrong usage, unreadable file, broken
// table), as opposed to 1 for a table that ran without success.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const std::string version(pellora::Version());
    std::printf("%s\n", version.c_str());
    return 0;
  }
  if (argc == 2) {
    try {
      return RunTable(argv[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "surface_cpp_runner: %s\n", e.what());
      return 2;
    }
  }
  std::fprintf(stderr, "usage: surface_cpp_runner cases.json | --version\n");
  return 2;
}
