// The pellora program's own parts: the option tables, the configuration
// file.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config_file.h"
#include "library/process_state.h"
#include "options.h"

namespace {

using namespace pellora;
using namespace pellora::tool;

// Sets only what the test rows share or vary in; limits, choices, needs, conflicts and the once
// mark keep the defaults of OptionRow until TestCommand changes them. A shortName of 0 means that
// the option has no short form.
OptionRow TestRow(OptionId id, std::string name, char shortName, ValueKind kind,
                  std::string defaultText, std::string help) {
  OptionRow row;
  row.id = id;
  row.name = std::move(name);
  row.shortName = shortName;
  // The argument kind and its name go together: a flag has neither, any other kind starts as
  // required with the name X. ProgramTableIsConsistent holds the program's own rows to the same
  // pairing.
  row.argument = kind == ValueKind::kFlag ? Argument::kNone : Argument::kRequired;
  row.argumentName = kind == ValueKind::kFlag ? "" : "X";
  row.kind = kind;
  row.defaultText = std::move(defaultText);
  row.help = std::move(help);
  return row;
}

// A command of the shapes the program's table has: a flag, a value, an
// optional value, a choice, a count, an option given once, one that needs
// another and one that another takes the effect of, and a pair of which one
// is required.
CommandEntry TestCommand() {
  CommandEntry c;
  c.name = "test";
  // The ids are the program's, used here only to tell the rows apart, so --flag carries kPage. The
  // needs, conflicts and oneRequired lists below refer to rows by these ids, not by name.
  OptionRow flag = TestRow(OptionId::kPage, "flag", 0, ValueKind::kFlag, "off", "a flag");
  OptionRow value =
      TestRow(OptionId::kKey, "value", 'v', ValueKind::kText, "empty", "takes a value");
  OptionRow maybe =
      TestRow(OptionId::kField, "maybe", 0, ValueKind::kByte, "off", "an optional value");
  // Replaces the required argument that TestRow gives a kByte row. A bare --maybe then leaves the
  // next argument alone, and only --maybe=2 carries a value.
  maybe.argument = Argument::kOptional;
  maybe.alone = "on";
  OptionRow choice = TestRow(OptionId::kEncoding, "choice", 0, ValueKind::kChoice, "a", "a or b");
  choice.values = {{"a", 0}, {"b", 1}};
  OptionRow count = TestRow(OptionId::kJobs, "count", 'j', ValueKind::kCount, "", "1 to 8");
  // Both limits are inclusive: 1 and 8 are accepted, 0 and 9 refused.
  count.minimum = 1;
  count.maximum = 8;
  // kPage is the id of --flag. Parsing "-j 2" without --flag succeeds, and CheckCombination is
  // what refuses it.
  count.needs = {OptionId::kPage};
  OptionRow once = TestRow(OptionId::kKeyFile, "once", 0, ValueKind::kFile, "none", "given once");
  // A second --once is an error while parsing, whereas --value may be repeated and each use is
  // kept.
  once.once = true;
  OptionRow muted = TestRow(OptionId::kTitle, "muted", 0, ValueKind::kFlag, "", "not with --flag");
  muted.conflicts = {OptionId::kPage};
  OptionRow help = TestRow(OptionId::kHelp, "help", 'h', ValueKind::kFlag, "", "help");
  c.options = {flag, value, maybe, choice, count, once, muted, help};
  // Exactly one of the two has to be given: none and both are separate errors.
  c.oneRequired = {OptionId::kKey, OptionId::kKeyFile};
  return c;
}

// The options given, "name=value" ("name" for one given alone).
std::vector<std::string> Seen(const ParseResult& r) {
  std::vector<std::string> seen;
  // The long name is used even for an option given by its short one, so "-v 1" is seen as
  // "value=1". The "=" appears only when there is a value, which keeps a bare option apart from
  // one with an empty value.
  for (const GivenOption& g : r.given)
    seen.push_back(g.row->name + (g.value ? "=" + *g.value : ""));
  return seen;
}

// The rest of a short option's argument is its value, so "-j8" means a count of 8, and short flags
// are not bundled: "-hv" is refused whole. Errors name the long option even when the short one was
// typed, as "-v" without a value shows.
TEST(Options, ParseFromTheTable) {
  struct Case {
    Arguments args;
    std::vector<std::string> seen;
    Arguments positional;
    std::string error;
  };
  const Case cases[] = {
      {{"--flag", "a", "--value", "x", "--value=y=z", "b"},
       {"flag", "value=x", "value=y=z"},
       {"a", "b"},
       ""},
      {{"-v", "1", "--maybe", "--maybe=2", "f"}, {"value=1", "maybe", "maybe=2"}, {"f"}, ""},
      {{"-j8", "-vX", "--choice=b", "--count", "1"},
       {"count=8", "value=X", "choice=b", "count=1"},
       {},
       ""},
      // --maybe never takes the next argument; "-", negative numbers and what
      // follows "--" are operands.
      {{"--maybe", "f", "-", "-12", "--", "--flag"}, {"maybe"}, {"f", "-", "-12", "--flag"}, ""},
      {{"--bogus"}, {}, {}, "unknown option --bogus"},
      {{"-x"}, {}, {}, "unknown option -x"},
      {{"-hv"}, {}, {}, "unknown option -hv"},
      {{"--flag=1"}, {}, {}, "option --flag takes no value"},
      {{"--value"}, {}, {}, "option --value needs a value"},
      {{"-v"}, {}, {}, "option --value needs a value"},
      {{"--choice", "c"}, {}, {}, "invalid value 'c' for --choice (a, b)"},
      {{"-j", "9"}, {}, {}, "invalid value '9' for --count (a number 1-8)"},
      {{"-j0"}, {}, {}, "invalid value '0' for --count (a number 1-8)"},
      {{"--count=+2"}, {}, {}, "invalid value '+2' for --count (a number 1-8)"},
      {{"--once", "a", "--once=b"}, {}, {}, "option --once given twice"},
  };
  const CommandEntry command = TestCommand();
  for (const Case& c : cases) {
    const ParseResult r = ParseOptions(c.args, 0, command);
    // Compared for the good cases too, where it has to be empty. The label is the first argument,
    // so each case needs at least one.
    EXPECT_EQ(r.error, c.error) << c.args[0];
    // What was collected before an error is left unchecked, which is why the failing cases list
    // nothing.
    if (c.error.empty()) {
      EXPECT_EQ(Seen(r), c.seen) << c.args[0];
      EXPECT_EQ(r.positional, c.positional) << c.args[0];
    }
  }
}

TEST(Options, CombinationsAreCheckedFromTheTable) {
  struct Case {
    Arguments args;
    std::string error;
  };
  // In the third case -v satisfies the required pair, so the missing --flag is the only complaint
  // left; likewise the fourth gives -v so that only the conflict remains. Each failing case breaks
  // one rule, so none depends on the order of the checks.
  const Case cases[] = {
      {{"-v", "k", "--flag", "-j", "2"}, ""},
      {{"--once", "f"}, ""},
      {{"-v", "k", "-j", "2"}, "option --count has no effect without --flag"},
      {{"-v", "k", "--muted", "--flag"}, "option --muted has no effect with --flag"},
      {{"--flag"}, "missing --value (or --once)"},
      {{"-v", "k", "--once", "f"}, "only one of --value and --once may be given"},
  };
  const CommandEntry command = TestCommand();
  for (const Case& c : cases) {
    const ParseResult r = ParseOptions(c.args, 0, command);
    // Parsing alone has to accept every case; otherwise the check below would work on an
    // incomplete list of options.
    ASSERT_EQ(r.error, "") << c.args[0];
    EXPECT_EQ(CheckCombination(command, r.given), c.error) << c.args[0];
  }
}

// The program's own table: names and short names once per command, and every
// option a row needs, conflicts with or is one of the required of, a row of
// the same command (the parser and the manual page look them up there).
TEST(Options, ProgramTableIsConsistent) {
  for (const CommandEntry& command : Commands()) {
    std::set<std::string> names;
    std::set<char> shortNames;
    for (const OptionRow& row : command.options) {
      // insert() reports false in second when the name is already in the set, that is, when a row
      // repeats it.
      EXPECT_TRUE(names.insert(row.name).second) << command.name << " --" << row.name;
      // Rows without a short name all hold 0 and would otherwise count as duplicates.
      if (row.shortName) {
        EXPECT_TRUE(shortNames.insert(row.shortName).second)
            << command.name << " -" << row.shortName;
      }
      // Holds both ways: an option without an argument has no argument name, and one that takes an
      // argument, even an optional one, has to have a name for it.
      EXPECT_EQ(row.argument == Argument::kNone, row.argumentName.empty()) << row.name;
      // Both lists of ids are joined so that one loop looks up each of them in this same command.
      std::vector<OptionId> others = row.needs;
      others.insert(others.end(), row.conflicts.begin(), row.conflicts.end());
      for (OptionId id : others) EXPECT_NE(FindOption(command, id), nullptr) << row.name;
    }
    for (OptionId id : command.oneRequired)
      EXPECT_NE(FindOption(command, id), nullptr) << command.name;
    EXPECT_NE(FindOption(command, OptionId::kHelp), nullptr) << command.name;
  }
}

// Rows without a short name are indented by its width, so the long names line up, and the help
// texts start in a common column. An optional argument is shown as "[=X]" because it can only
// follow an equals sign.
TEST(Options, HelpListsEveryOptionWithItsDefault) {
  const std::string help = FormatOptions(TestCommand().options);
  EXPECT_NE(help.find("      --flag                a flag (default: off)\n"), std::string::npos)
      << help;
  EXPECT_NE(help.find("  -v, --value X             takes a value (default: empty)\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("      --maybe[=X]           an optional value (default: off)\n"),
            std::string::npos)
      << help;
  // The width includes the indent and may be filled exactly: "  three four" is 12 characters,
  // while "  one two three" would be 15.
  EXPECT_EQ(WrapText("one two three four", 2, 12), "  one two\n  three four\n");
  // A word too long for the width gets a line of its own and is not split: with its indent it
  // takes 14 characters where 8 are allowed.
  EXPECT_EQ(WrapText("a verylongword b", 2, 8), "  a\n  verylongword\n  b\n");
}

TEST(ConfigFile, ParsesKeysValuesQuotesAndEscapes) {
  // Mixes both line endings and leaves the last line without one. The repeated server-name stays
  // in the parsed list as a second entry.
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
    // Lines are applied in file order, so the later value of a repeated key replaces the earlier
    // one.
    ASSERT_EQ(SetField(config, *line.field, line.value, line.field->key), "") << line.lineNumber;
  }
  EXPECT_STREQ(config.ServerName, "second");
  EXPECT_STREQ(config.IconPath, "/static/icons/");
  // Quotes keep the spaces at both ends, which an unquoted value such as icon-path loses. \x41
  // becomes "A" and \xe9 a single byte.
  EXPECT_STREQ(config.SessionId, "  a \"b\" \\ A\xE9 ");
  EXPECT_STREQ(config.WikiName, "");
  // A "#" starts a comment only at the start of a line, not inside a value.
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
  // Lines count from 1. In the last case \x is followed by one hex digit and the closing quote,
  // while the escape takes exactly two digits.
  const Case cases[] = {
      {"server-name = a\nno equals sign\n", "line 2: expected key = value"},
      {"colour = red\n", "line 1: unknown key 'colour'"},
      {"icon-path = \"open\n", "line 1: missing closing quote"},
      {"icon-path = \"a\"b\"\n", "line 1: quote inside a quoted value (write \\\")"},
      {"icon-path = \"a\\n\"\n", "line 1: unknown escape \\n (use \\\", \\\\ or \\xHH)"},
      {"icon-path = \"a\\x4\"\n", "line 1: unknown escape \\x (use \\\", \\\\ or \\xHH)"},
  };
  for (const Case& c : cases) {
    // The parser reports through this string, so each case starts with an empty one.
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
  // The last argument is only the name shown in the message, so the same check can speak of a key
  // in the file or of a command line option.
  EXPECT_EQ(SetField(config, icons, "left", "--attachment-icons"),
            "invalid value 'left' for --attachment-icons (none, after, before or a number 0-255)");
  EXPECT_EQ(SetField(config, emoticons, "", "emoticons"),
            "invalid value '' for emoticons (off, on or a number 0-255)");
  // One byte more than the field's 80; exactly 80 is accepted further down.
  EXPECT_EQ(SetField(config, server, std::string(81, 'a'), "server-name"),
            "value of server-name is longer than 80 bytes");
  // A zero byte ends the text; what follows it is stored after the terminator.
  EXPECT_EQ(SetField(config, server, std::string("a\0b", 3), "server-name"), "");
  // Compared with an explicit length, since a C string comparison would stop after "a" and miss
  // the stored "b".
  EXPECT_EQ(std::string(config.ServerName, 4), std::string("a\0b\0", 4));
  EXPECT_EQ(FieldValue(config, server), "a");
  // A text that fills its field has no terminator, and reads back whole.
  EXPECT_EQ(SetField(config, server, std::string(80, 'z'), "server-name"), "");
  EXPECT_EQ(FieldValue(config, server), std::string(80, 'z'));
  // The default icon path starts with "i"; a terminator written after the 80th byte of the server
  // name would have turned it into zero.
  EXPECT_EQ(config.IconPath[0], 'i');  // the next field is untouched
}

TEST(ConfigFile, FormattedConfigurationReadsBackTheSame) {
  WikiConfig config = DefaultWikiConfig();
  std::strcpy(config.ServerName, "host \"quoted\" \\ back");
  // The tab and the bytes 0x81, 0x9D and 0x7F come out escaped, but 0xE9 and 0x80 as they are, so
  // a high byte alone is no reason for an escape.
  std::strcpy(config.SessionId, "tab\there \x81\x9D\x7F\xE9\x80");
  // 7 has no name among the field's choices and is written as a number, while the 1 below is
  // written as "on".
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
  // Starts from zeros instead of the defaults, so a field left out of the text cannot match by
  // chance.
  WikiConfig back{};
  for (const ConfigLine& line : ParseConfigFile(text, error)) {
    ASSERT_EQ(SetField(back, *line.field, line.value, line.field->key), "");
  }
  ASSERT_EQ(error, "");
  // Compares the records byte for byte, including what lies behind each terminator.
  EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
  // Each field gets exactly one line, even if its value is the default.
  EXPECT_EQ(ParseConfigFile(text, error).size(), RecordFields().size());
}

// A record as a host may hand it over: bytes after a text's terminator, a
// text that fills its field, an empty text with bytes after it.
TEST(ConfigFile, FormattedRecordWithBytesAfterTerminatorsReadsBackWhole) {
  WikiConfig config = DefaultWikiConfig();
  // The 14 bytes end with the quote, leaving out the literal's own terminator.
  std::memcpy(config.ServerName, "host\0junk\0\x01\xFF\\\"", 14);
  // No byte is left for a terminator, so the formatter has to stop at the field's size.
  std::memset(config.IconPath, 'i', sizeof config.IconPath);
  // Six bytes and the literal's terminator; that last zero is not written out, as the expected
  // line shows.
  std::memcpy(config.SessionId, "\0\0tail", 7);
  // Everything up to this last byte has to be written, including the zeros before it, and the
  // newline has to be escaped, since a raw one would end the line in the file.
  config.BaseUrl[sizeof config.BaseUrl - 1] = '\n';
  const std::string text = FormatConfigFile(config);
  EXPECT_NE(text.find("server-name = \"host\\x00junk\\x00\\x01\xFF\\\\\\\"\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("session-id = \"\\x00\\x00tail\"\n"), std::string::npos) << text;
  // The default's zero bytes after the text are not written.
  EXPECT_NE(text.find("wiki-name = \"wiki\"\n"), std::string::npos) << text;

  std::string error;
  WikiConfig back = DefaultWikiConfig();
  // Fills the record with "x" so that any byte SetField leaves alone behind a short text shows in
  // the comparison: it has to fill the rest of the field with zeros.
  std::memset(&back, 'x', sizeof back);
  for (const ConfigLine& line : ParseConfigFile(text, error)) {
    ASSERT_EQ(SetField(back, *line.field, line.value, line.field->key), "");
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
}

}  // namespace
