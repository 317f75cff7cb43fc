// The pellora program's own parts: UTF-8 and Windows-1252, the option
// tables, the configuration file.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config_file.h"
#include "library/process_state.h"
#include "options.h"
#include "text_encoding.h"

namespace {

using namespace pellora;
using namespace pellora::tool;

TEST(Encoding, EveryByteSurvivesUtf8AndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Windows1252ToUtf8(all);
  const Utf8Conversion back = Utf8ToWindows1252(utf8, Unmappable::kRefuse);
  EXPECT_FALSE(back.invalidAt);
  EXPECT_FALSE(back.unmappableAt);
  EXPECT_EQ(back.bytes, all);
}

TEST(Encoding, HighBytesAreTheirWindows1252Characters) {
  struct Case {
    unsigned char byte;
    char32_t codePoint;
  };
  const Case cases[] = {
      {0x80, 0x20AC},
      {0x82, 0x201A},
      {0x85, 0x2026},
      {0x8A, 0x0160},
      {0x8C, 0x0152},
      {0x91, 0x2018},
      {0x93, 0x201C},
      {0x96, 0x2013},
      {0x99, 0x2122},
      {0x9F, 0x0178},
      // The five Windows-1252 leaves undefined stand for the controls.
      {0x81, 0x81},
      {0x8D, 0x8D},
      {0x8F, 0x8F},
      {0x90, 0x90},
      {0x9D, 0x9D},
      {0xA0, 0xA0},
      {0xA3, 0xA3},
      {0xFF, 0xFF},
      {0x7F, 0x7F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Windows1252ToCodePoint(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(CodePointToWindows1252(c.codePoint), c.byte) << int(c.byte);
  }
  EXPECT_EQ(Windows1252ToUtf8("\x80\xA3"), "\xE2\x82\xAC\xC2\xA3");
}

TEST(Encoding, CharactersWindows1252LacksBecomeReferences) {
  // Omega (2 bytes), a check mark (3 bytes), an emoji (4 bytes), a control
  // whose byte position Windows-1252 gives to another character.
  const Utf8Conversion c = Utf8ToWindows1252(
      "a\xCE\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 \xC2\x80 \xE2\x82\xAC", Unmappable::kReference);
  EXPECT_FALSE(c.invalidAt);
  EXPECT_EQ(c.bytes, "a&#937; &#10003; &#128512; &#128; \x80");

  const Utf8Conversion refused = Utf8ToWindows1252("ab\xCE\xA9", Unmappable::kRefuse);
  EXPECT_EQ(refused.unmappableAt, 2u);
  EXPECT_FALSE(refused.invalidAt);
}

TEST(Encoding, InvalidUtf8IsRefusedAtItsOffset) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t offset;
  };
  const Case cases[] = {
      {"lone continuation byte", "ab\x80", 2},
      {"Windows-1252 pound sign", "price \xA3!", 6},
      {"sequence cut short by the end", "x\xE2\x82", 1},
      {"sequence cut short by ASCII", "x\xE2\x82y", 1},
      {"overlong slash", "\xC0\xAF", 0},
      {"overlong three-byte form", "ok\xE0\x80\xAF", 2},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
      {"surrogate", "a\xED\xA0\x80", 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"FF", "\xC3\xA9\xFF", 2},
      {"after valid characters", "\xE2\x82\xAC\xCE\xA9\xC3", 5},
  };
  for (const Case& c : cases) {
    const Utf8Conversion r = Utf8ToWindows1252(c.text, Unmappable::kReference);
    ASSERT_TRUE(r.invalidAt) << c.name;
    EXPECT_EQ(*r.invalidAt, c.offset) << c.name;
  }
  // The largest and smallest forms of each length are fine.
  EXPECT_FALSE(
      Utf8ToWindows1252("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                        Unmappable::kReference)
          .invalidAt);
}

TEST(Encoding, SanitiseAndBom) {
  EXPECT_EQ(SanitiseUtf8("a\xFF"
                         "b\xC3\xA9"),
            "a\xEF\xBF\xBD"
            "b\xC3\xA9");
  EXPECT_EQ(Utf8BomLength("\xEF\xBB\xBFx"), 3u);
  EXPECT_EQ(Utf8BomLength("\xEF\xBB"), 0u);
}

struct Settings {
  std::vector<std::string> seen;
};

std::vector<Option<Settings>> TestTable() {
  const auto record = [](const std::string& name) {
    return [name](Settings& s, const std::optional<std::string>& v) {
      s.seen.push_back(name + "=" + (v ? *v : "<none>"));
      return v && *v == "bad" ? std::string("bad value") : std::string();
    };
  };
  return {
      {"flag", 0, Argument::kNone, "", "off", "a flag", record("flag")},
      {"value", 'v', Argument::kRequired, "X", "empty", "takes a value", record("value")},
      {"maybe", 0, Argument::kOptional, "X", "off", "an optional value", record("maybe")},
  };
}

TEST(Options, ParseFromTheTable) {
  struct Case {
    Arguments args;
    std::vector<std::string> seen;
    Arguments positional;
    std::string error;
  };
  const Case cases[] = {
      {{"--flag", "a", "--value", "x", "--value=y=z", "b"},
       {"flag=<none>", "value=x", "value=y=z"},
       {"a", "b"},
       ""},
      {{"-v", "1", "--maybe", "--maybe=2", "f"}, {"value=1", "maybe=<none>", "maybe=2"}, {"f"}, ""},
      // --maybe never takes the next argument; "-", negative numbers and what
      // follows "--" are operands.
      {{"--maybe", "f", "-", "-12", "--", "--flag"},
       {"maybe=<none>"},
       {"f", "-", "-12", "--flag"},
       ""},
      {{"--bogus"}, {}, {}, "unknown option --bogus"},
      {{"-x"}, {}, {}, "unknown option -x"},
      {{"--flag=1"}, {}, {}, "option --flag takes no value"},
      {{"--value"}, {}, {}, "option --value needs a value"},
      {{"-v"}, {}, {}, "option --value needs a value"},
      {{"--value", "bad", "--flag"}, {"value=bad"}, {}, "bad value"},
  };
  for (const Case& c : cases) {
    Settings s;
    const ParseResult r = ParseOptions(c.args, 0, TestTable(), s);
    EXPECT_EQ(s.seen, c.seen) << c.args[0];
    EXPECT_EQ(r.positional, c.positional) << c.args[0];
    EXPECT_EQ(r.error, c.error) << c.args[0];
  }
}

TEST(Options, HelpListsEveryOptionWithItsDefault) {
  const std::string help = FormatOptions(TestTable());
  EXPECT_NE(help.find("      --flag                a flag (default: off)\n"), std::string::npos)
      << help;
  EXPECT_NE(help.find("  -v, --value X             takes a value (default: empty)\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("      --maybe[=X]           an optional value (default: off)\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(WrapText("one two three four", 2, 12), "  one two\n  three four\n");
  EXPECT_EQ(WrapText("a verylongword b", 2, 8), "  a\n  verylongword\n  b\n");
}

TEST(ConfigFile, ParsesKeysValuesQuotesAndEscapes) {
  const std::string text =
      "# a comment\r\n"
      "\n"
      "server-name = wiki.example.org\r\n"
      "  icon-path=/static/icons/  \n"
      "session-id = \"  a \\\"b\\\" \\\\ \\x41\\xe9 \"\n"
      "emoticons = on\n"
      "attachment-icons = before\n"
      "reserved-flag = 200\n"
      "wiki-name =\n"
      "base-url = http://x/#frag\n"
      "server-name = second";
  std::string error;
  const std::vector<ConfigLine> lines = ParseConfigFile(text, error);
  ASSERT_EQ(error, "");
  WikiConfig config = DefaultWikiConfig();
  for (const ConfigLine& line : lines) {
    ASSERT_EQ(SetField(config, *line.field, line.value, line.field->key), "") << line.lineNumber;
  }
  EXPECT_STREQ(config.ServerName, "second");
  EXPECT_STREQ(config.IconPath, "/static/icons/");
  EXPECT_STREQ(config.SessionId, "  a \"b\" \\ A\xE9 ");
  EXPECT_STREQ(config.WikiName, "");
  EXPECT_STREQ(config.BaseUrl, "http://x/#frag");
  EXPECT_EQ(config.Emoticons, 1);
  EXPECT_EQ(config.AttachmentIcons, 2);
  EXPECT_EQ(config.ReservedFlag, 200);
  EXPECT_EQ(lines[1].lineNumber, 4u);
}

TEST(ConfigFile, MalformedLinesNameTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"server-name = a\nno equals sign\n", "line 2: expected key = value"},
      {"colour = red\n", "line 1: unknown key 'colour'"},
      {"icon-path = \"open\n", "line 1: missing closing quote"},
      {"icon-path = \"a\"b\"\n", "line 1: quote inside a quoted value (write \\\")"},
      {"icon-path = \"a\\n\"\n", "line 1: unknown escape \\n (use \\\", \\\\ or \\xHH)"},
      {"icon-path = \"a\\x4\"\n", "line 1: unknown escape \\x (use \\\", \\\\ or \\xHH)"},
  };
  for (const Case& c : cases) {
    std::string error;
    ParseConfigFile(c.text, error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ConfigFile, FieldValuesAreChecked) {
  WikiConfig config = DefaultWikiConfig();
  const RecordField& emoticons = *FindRecordField("emoticons");
  const RecordField& icons = *FindRecordField("attachment-icons");
  const RecordField& server = *FindRecordField("server-name");
  EXPECT_EQ(SetField(config, emoticons, "256", "emoticons"),
            "invalid value '256' for emoticons (off, on or a number 0-255)");
  EXPECT_EQ(SetField(config, icons, "left", "--attachment-icons"),
            "invalid value 'left' for --attachment-icons (none, after, before or a number 0-255)");
  EXPECT_EQ(SetField(config, emoticons, "", "emoticons"),
            "invalid value '' for emoticons (off, on or a number 0-255)");
  EXPECT_EQ(SetField(config, server, std::string(81, 'a'), "server-name"),
            "value of server-name is longer than 80 bytes");
  EXPECT_EQ(SetField(config, server, std::string("a\0b", 3), "server-name"),
            "value of server-name holds a zero byte");
  // A text that fills its field has no terminator, and reads back whole.
  EXPECT_EQ(SetField(config, server, std::string(80, 'z'), "server-name"), "");
  EXPECT_EQ(FieldValue(config, server), std::string(80, 'z'));
  EXPECT_EQ(config.IconPath[0], 'i');  // the next field is untouched
}

TEST(ConfigFile, FormattedConfigurationReadsBackTheSame) {
  WikiConfig config = DefaultWikiConfig();
  std::strcpy(config.ServerName, "host \"quoted\" \\ back");
  std::strcpy(config.SessionId, "tab\there \x81\x9D\x7F\xE9\x80");
  config.AttachmentIcons = 7;
  config.Emoticons = 1;
  const std::string text = FormatConfigFile(config);
  EXPECT_NE(text.find("server-name = \"host \\\"quoted\\\" \\\\ back\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("session-id = \"tab\\x09here \\x81\\x9D\\x7F\xE9\x80\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("attachment-icons = 7\n"), std::string::npos);
  EXPECT_NE(text.find("emoticons = on\n"), std::string::npos);

  std::string error;
  WikiConfig back{};
  for (const ConfigLine& line : ParseConfigFile(text, error)) {
    ASSERT_EQ(SetField(back, *line.field, line.value, line.field->key), "");
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
  EXPECT_EQ(ParseConfigFile(text, error).size(), RecordFields().size());
}

}  // namespace
