// The C++ interface (pellora.hpp): the configuration value and its record,
// conversion under a Configuration, text encryption and session identifiers,
// each against the C exports it must match byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/process_state.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"

namespace {

using pellora::Configuration;
using pellora::CryptCode;
using pellora::Flag;
using pellora::IconPlacement;
using pellora::LinkStyle;
using pellora::SessionCode;

// Takes the record by its size rather than up to a zero byte, so two records compare equal only
// when the bytes behind each text's end agree too.
std::string RecordBytes(const WikiConfig& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// N comes from the array itself, so the whole field is cleared whatever the length, which must not
// exceed N. The pattern is never zero: the remainder is 0 to 254 and 1 is added. As 37 shares no
// factor with 255, no byte repeats within a field of 120, so a shifted or swapped byte shows. Seed
// 0 gives 1, 38, 75, and at index 7 (259 % 255 = 4) it gives 5.
template <std::size_t N>
void Fill(char (&field)[N], std::size_t length, unsigned seed) {
  std::memset(field, 0, N);
  for (std::size_t i = 0; i < length; ++i) field[i] = static_cast<char>(1 + (seed + i * 37) % 255);
}

// Records whose text fields hold their text and then only zero bytes, with
// texts of every edge length (empty, one byte, full with no terminator) and
// one-byte fields of named and unnamed values.
std::vector<WikiConfig> RoundTripRecords() {
  std::vector<WikiConfig> records;
  WikiConfig zero;
  std::memset(&zero, 0, sizeof zero);
  records.push_back(zero);
  records.push_back(pellora::DefaultWikiConfig());
  // One below and exactly at the two field sizes, 80 and 120, besides empty and one byte.
  const std::size_t lengths[] = {0, 1, 79, 80, 119, 120};
  const std::uint8_t bytes[] = {0, 1, 2, 3, 0x7f, 0x80, 0xff};
  unsigned seed = 0;
  for (std::size_t length : lengths) {
    // The record is not cleared first, so a field added to it must be given a value here as well,
    // or the byte comparisons may read indeterminate bytes.
    WikiConfig r;
    Fill(r.ServerName, length < 80 ? length : 80, seed++);
    Fill(r.IconPath, length, seed++);
    // Runs against IconPath: when that is full this one is empty, and the reverse, so a text
    // reading on into a neighbouring field would not go unnoticed.
    Fill(r.SpareIconPath, 120 - length, seed++);
    Fill(r.SessionId, length, seed++);
    Fill(r.BaseUrl, length / 2, seed++);
    // The condition keeps the unsigned difference from wrapping once length passes 80; the six
    // rounds give 80, 79, 1, 0, 0 and 0.
    Fill(r.WikiName, length < 80 ? 80 - length : 0, seed++);
    // Six fills a round leave seed at 6, 12, 18 and so on, so the index moves by one each round
    // and the four flags take neighbouring entries. The first round gives 0xff, 0, 1 and 2.
    r.ReservedFlag = bytes[seed % 7];
    r.SessionIdInLinks = bytes[(seed + 1) % 7];
    r.AttachmentIcons = bytes[(seed + 2) % 7];
    r.Emoticons = bytes[(seed + 3) % 7];
    records.push_back(r);
  }
  return records;
}

TEST(Configuration, RecordRoundTripKeepsEveryByte) {
  for (const WikiConfig& record : RoundTripRecords()) {
    const Configuration config = Configuration::FromRecord(record);
    // Equality of bytes can be asked only because these records hold nothing but zero bytes after
    // each text; other bytes there are lost on the way.
    EXPECT_EQ(RecordBytes(config.ToRecord()), RecordBytes(record));
    EXPECT_EQ(Configuration::FromRecord(config.ToRecord()), config);
  }
}

TEST(Configuration, FieldsReadAsTheConverterReadsThem) {
  WikiConfig record = pellora::DefaultWikiConfig();
  std::memset(record.ServerName, 'w', sizeof record.ServerName);  // no zero byte: all 80
  // Six bytes are the five of the literal and its own terminator, so "cd" stands behind the first
  // zero byte and is followed by another.
  std::memcpy(record.IconPath, "ab\0cd", 6);                      // bytes after the zero byte
  record.AttachmentIcons = 2;
  record.Emoticons = 9;
  const Configuration config = Configuration::FromRecord(record);
  EXPECT_EQ(config.ServerName, std::string(80, 'w'));
  EXPECT_EQ(config.IconPath, "ab");
  EXPECT_EQ(config.SpareIconPath, "images/");
  EXPECT_EQ(config.WikiName, "wiki");
  EXPECT_EQ(config.AttachmentIcons, IconPlacement::Before);
  // A value that is neither Off nor On is carried through as it is, not folded into one of them.
  EXPECT_EQ(static_cast<int>(config.Emoticons), 9);

  // What followed the zero byte is gone from the rebuilt record.
  const WikiConfig rebuilt = config.ToRecord();
  // Built with a length, since a string made from the pointer alone would end at the zero byte and
  // could not show that "cd" is gone.
  EXPECT_EQ(std::string(rebuilt.IconPath, 6), std::string("ab\0\0\0\0", 6));
}

TEST(Configuration, DefaultsAreTheLoadTimeRecord) {
  EXPECT_EQ(RecordBytes(Configuration().ToRecord()), RecordBytes(pellora::DefaultWikiConfig()));
}

// The message of the std::exception of type E that call throws, or "".
template <typename E, typename Call>
std::string Refusal(Call call) {
  // Only E is caught: another exception leaves the function and fails the test, and a call that
  // throws nothing gives "", which matches none of the expected messages.
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// A text longer than its field, or holding a zero byte (where the converter
// would stop reading it), is refused by every entry that takes a
// Configuration, with a message naming the field.
TEST(Configuration, TextThatDoesNotFitItsFieldIsRefused) {
  struct Field {
    const char* name;
    // A pointer to member lets one loop body set and read each of the text fields in turn.
    std::string Configuration::*member;
    std::size_t size;
  };
  const Field fields[] = {
      {"ServerName", &Configuration::ServerName, 80},
      {"IconPath", &Configuration::IconPath, 120},
      {"SpareIconPath", &Configuration::SpareIconPath, 120},
      {"SessionId", &Configuration::SessionId, 120},
      {"BaseUrl", &Configuration::BaseUrl, 120},
      {"WikiName", &Configuration::WikiName, 80},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    const std::string name = std::string("pellora::Configuration::") + field.name;
    Configuration config;
    config.*field.member = std::string(field.size, 'x');
    const WikiConfig full = config.ToRecord();  // exactly the field: no terminator
    EXPECT_EQ(Configuration::FromRecord(full).*field.member, std::string(field.size, 'x'));
    // The text is now one byte over its field, 81 or 121, with no zero in it, so the length alone
    // is the reason for the refusal.
    config.*field.member += 'x';
    EXPECT_EQ(Refusal<std::length_error>([&] { config.ToRecord(); }),
              name + " is longer than " + std::to_string(field.size) + " bytes");
    EXPECT_THROW(pellora::ConvertPage("a", config), std::length_error);

    // The length of 4 keeps the zero and the "c" in the string. The short text also replaces the
    // overlong one, so only the zero can be refused.
    config.*field.member = std::string("ab\0c", 4);
    EXPECT_EQ(Refusal<std::invalid_argument>([&] { config.ToRecord(); }),
              name + " holds a zero at index 2");
    EXPECT_THROW(pellora::ConvertPage("a", config), std::invalid_argument);
    EXPECT_THROW(pellora::ConvertPageUtf8("a", config), std::invalid_argument);
    // Braces are needed: with parentheses the statement would declare a variable named config
    // instead of constructing a Converter from it.
    EXPECT_THROW(pellora::Converter{config}, std::invalid_argument);
    // Refused even when the text would fit in its field only once cut.
    config.*field.member = std::string(field.size, 'x') + '\0';
    // For an 80-byte field this is 81 bytes, both too long and holding a zero. The zero must be
    // reported, and since neither exception type derives from the other, a length_error would fail
    // here.
    EXPECT_THROW(config.ToRecord(), std::invalid_argument);
  }
}

// The Configuration entries refuse a cell class holding a zero byte; the
// record entries, like WikiToHtml, read it up to the zero.
TEST(ConvertPage, CellClassHoldingAZeroIsRefusedWithAConfiguration) {
  const std::string cell("ab\0c", 4);
  const Configuration config;
  const std::string table = "||x||";
  EXPECT_EQ(Refusal<std::invalid_argument>([&] { pellora::ConvertPage(table, config, cell); }),
            "cellClass holds a zero at index 2");
  EXPECT_THROW(pellora::ConvertPageUtf8(table, config, cell), std::invalid_argument);
  // The outer parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_THROW((pellora::Converter{config, cell}), std::invalid_argument);
  const WikiConfig record = config.ToRecord();
  // The page needs a table row, because the cell class shows only in a cell's tag. PageSettings
  // cuts the class at the zero found at index 2, leaving "ab".
  EXPECT_NE(pellora::ConvertPage(table, record, cell).find("<td Class=\"ab\">"), std::string::npos);
  EXPECT_EQ(pellora::ConvertPage(table, record, cell), pellora::ConvertPage(table, record, "ab"));
  EXPECT_EQ(pellora::Converter(record, cell).Convert(table),
            pellora::ConvertPage(table, record, "ab"));
}

TEST(ConvertPage, EveryFieldOfTheConfigurationTakesEffect) {
  const auto anchor = [](const std::string& href, const std::string& text) {
    return "<a href=\"" + href + "\">" + text + "</a>";
  };
  const std::string pdfIcon = "<img src=\"i/pdf.gif\" width=\"14\" height=\"12\" alt=\"\">";
  struct Case {
    const char* name;
    // A plain function pointer suffices, as none of the lambdas captures anything.
    void (*set)(Configuration&);
    std::string page;
    std::string cellClass;
    LinkStyle links;
    std::string expected;
  };
  // Each case names only what differs from the settings made in the loop. In the emoticon case the
  // spaces around ":)" belong to the detected text, so "a" and "b" touch the image. The identifier
  // goes into a link's target but not into its visible text. The table case ends in "</table>"
  // without a line break, because the end of the page closes the open table.
  const Case cases[] = {
      {"defaults", [](Configuration& c) { c = Configuration(); }, "a :) [/x.pdf y]", "",
       LinkStyle::Anchors, "a :) " + anchor("HTTP://localhost/x.pdf", "y") + "<br>\r\n"},
      {"emoticons on", [](Configuration& c) { c.Emoticons = Flag::On; }, "a :) b", "",
       LinkStyle::Anchors,
       "a<img src=\"i/emoticon-smile.gif\" width=\"14\" height=\"12\" alt=\":-)\">b<br>\r\n"},
      {"other emoticon byte", [](Configuration& c) { c.Emoticons = static_cast<Flag>(2); },
       "a :) b", "", LinkStyle::Anchors, "a :) b<br>\r\n"},
      {"icon after", [](Configuration& c) { c.AttachmentIcons = IconPlacement::After; },
       "[/x.pdf y]", "", LinkStyle::Anchors,
       anchor("HTTP://wikihost/x.pdf", "y " + pdfIcon) + "<br>\r\n"},
      {"icon before", [](Configuration& c) { c.AttachmentIcons = IconPlacement::Before; },
       "[/x.pdf y]", "", LinkStyle::Anchors,
       anchor("HTTP://wikihost/x.pdf", pdfIcon + " y") + "<br>\r\n"},
      {"unnamed icon byte",
       [](Configuration& c) { c.AttachmentIcons = static_cast<IconPlacement>(3); }, "[/x.pdf y]",
       "", LinkStyle::Anchors, anchor("HTTP://wikihost/x.pdf", "y") + "<br>\r\n"},
      {"session identifier on bracketed links",
       [](Configuration& c) { c.SessionIdInLinks = Flag::On; }, "[/x y] http://wikihost/p", "",
       LinkStyle::Anchors,
       anchor("HTTP://wikihost/x&SessionID=S1", "y") + " " +
           anchor("http://wikihost/p&SessionID=S1", "http://wikihost/p") + "<br>\r\n"},
      {"underlined links", [](Configuration&) {}, "[http://a x]", "", LinkStyle::Underlined,
       "<u>x</u><br>\r\n"},
      {"cell class", [](Configuration&) {}, "||a||", "grid", LinkStyle::Anchors,
       "<table cellspacing=\"1\" cellpadding=\"2\" border=\"1\" width=\"100%\"><tr><td "
       "Class=\"grid\">a</td>"
       "</tr></table>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configuration config;
    config.ServerName = "wikihost";
    config.IconPath = "i/";
    config.SessionId = "S1";
    // Runs after the common values so that a case can override them; the first case replaces them
    // all, which is why its link leads to localhost and not to wikihost.
    c.set(config);
    EXPECT_EQ(pellora::ConvertPage(c.page, config, c.cellClass, c.links), c.expected);
    EXPECT_EQ(pellora::ConvertPage(c.page, config.ToRecord(), c.cellClass, c.links), c.expected);
    EXPECT_EQ(pellora::Converter(config, c.cellClass, c.links).Convert(c.page), c.expected);
  }
  // The page, too, is read only up to its first zero byte.
  EXPECT_EQ(pellora::ConvertPage(std::string("a\0b", 3), Configuration()), "a<br>\r\n");
  EXPECT_EQ(pellora::ConvertPage("", Configuration()),
            "<br>Pellora Format Parsing Error, no content passed.<br>");
}

// A Converter keeps its own copies of what it was made from, and gives
// every page ConvertPage's HTML, whatever it converted before: cell classes
// short and long (beyond the settings' own room), with and without "||".
TEST(Converter, ManyPagesUnderOneConfigurationGiveConvertPagesHtml) {
  // The third page ends with its table open and the last one opens a list, a table and a code
  // block, so anything carried from one page into the next would change the HTML that follows.
  const std::string pages[] = {
      "||a||b||\r\n[/x.pdf y] :) http://wikihost/p",
      "",
      "text\r\n||c||\r\n\r\n||d||e||",
      std::string("a\0b", 3),
      "  * item\r\n||in a list||\r\n{{{\r\n||code||\r\n}}}",
  };
  // The settings' own room is 2 * 60 + 35 = 155 characters. A class of 70 would need 2 * 70 + 35 =
  // 175 and so takes heap memory; the last class has 84 characters and ends in "||".
  const std::string classes[] = {"", "grid", "a||b", std::string(70, 'c'),
                                 std::string(40, 'c') + "||" + std::string(40, 'd') + "||"};
  Configuration config;
  config.ServerName = "wikihost";
  // The quote must reach a link's target escaped, so the derived suffix differs from the
  // identifier itself.
  config.SessionId = "S\"1";
  config.SessionIdInLinks = Flag::On;
  config.AttachmentIcons = IconPlacement::After;
  config.Emoticons = Flag::On;
  for (const std::string& cellClass : classes) {
    for (const LinkStyle links : {LinkStyle::Anchors, LinkStyle::Underlined}) {
      WikiConfig record = config.ToRecord();
      std::string ownClass = cellClass;
      const pellora::Converter converter(record, ownClass, links);
      // RecordSettings and PageSettings cannot be copied, as their views point into themselves, so
      // the copy is checked on each page just like the original.
      const pellora::Converter copy = converter;
      // The sources are overwritten only after both converters exist. A view kept into the record
      // or into ownClass, whose size stays the same, would now read "x" and spoil the HTML.
      std::memset(&record, 'x', sizeof record);
      ownClass.assign(ownClass.size(), 'x');
      for (const std::string& page : pages) {
        SCOPED_TRACE(testing::PrintToString(page) + " class " + cellClass);
        // Made from config, which is untouched, and not from the overwritten record.
        const std::string expected = pellora::ConvertPage(page, config, cellClass, links);
        EXPECT_EQ(converter.Convert(page), expected);
        EXPECT_EQ(copy.Convert(page), expected);
        // One byte more than the HTML, for the terminator; the filler is not zero, so a terminator
        // that was never written shows in the comparison, while the returned size leaves it out.
        std::string into(expected.size() + 1, '\x5A');
        EXPECT_EQ(converter.ConvertInto(page, into.data(), into.size()), expected.size());
        EXPECT_EQ(into, expected + '\0');
      }
    }
  }
}

TEST(ConvertPage, ThreadsWithTheirOwnConfigurations) {
  const std::string page = "[/doc.pdf Doc] :) **b**\r\n  * item\r\n||x||y||\r\n";
  std::vector<Configuration> configs(4);
  // Neighbouring configurations differ in host, identifier, both switches and icon placement (0,
  // 1, 2, 0), so settings leaking between threads would change the HTML.
  for (std::size_t i = 0; i < configs.size(); ++i) {
    configs[i].ServerName = "host" + std::to_string(i);
    configs[i].SessionId = "S" + std::to_string(i);
    configs[i].SessionIdInLinks = i % 2 ? Flag::On : Flag::Off;
    configs[i].AttachmentIcons = static_cast<IconPlacement>(i % 3);
    configs[i].Emoticons = i % 2 ? Flag::Off : Flag::On;
  }
  std::vector<std::string> expected;
  // Computed before any thread starts, so these texts cannot be affected by concurrent calls.
  for (const Configuration& config : configs)
    expected.push_back(pellora::ConvertPage(page, config));
  // Were the two equal, a mix-up between those threads could pass unseen.
  ASSERT_NE(expected[0], expected[1]);

  // Sized before the threads start and never resized, with each thread writing only its own
  // element, so no lock is needed; the joins come before the counts are read.
  std::vector<int> mismatches(configs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < configs.size(); ++t) {
    // t is captured by value because the loop changes it while the threads run; the vectors are
    // shared by reference and outlive the joins.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Calls with and without a cell class alternate, so a class left over from one call would
        // show in the next.
        if (pellora::ConvertPage(page, configs[t], "c") !=
                pellora::ConvertPage(page, configs[t], "c") ||
            pellora::ConvertPage(page, configs[t]) != expected[t]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(configs.size(), 0));
}

TEST(TextCrypt, CodesAndOutputsMatchTheExports) {
  struct Case {
    const char* name;
    std::string cipher;
    CryptCode code;
    bool hasText;
    std::string text;
  };
  // The known block has 8 digits for the length field and 32 for one block of 16 bytes, the length
  // of its text. The last two cases share a code but not a result: with the length field complete
  // there is an empty text, without it none at all.
  const Case cases[] = {
      {"known block", "1000000029c3505f571420f6402299b31a02d73a", CryptCode::Ok, true,
       "Two One Nine Two"},
      {"empty", "", CryptCode::EmptyInput, false, ""},
      {"not hexadecimal", "10000000zz", CryptCode::NotHex, false, ""},
      {"too short for the length field", "123", CryptCode::NoWholeBlocks, false, ""},
      {"length field only", "10000000", CryptCode::NoWholeBlocks, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pellora::CryptResult result = pellora::DecryptText(c.cipher, "Thats my Kung Fu");
    EXPECT_EQ(result.Code, c.code);
    ASSERT_EQ(result.Text.has_value(), c.hasText);
    if (c.hasText) {
      EXPECT_EQ(*result.Text, c.text);
    }

    char output[64];
    // The filler tells an output that was left alone, still beginning with "#", from one that
    // received an empty text, which begins with a zero byte.
    std::memset(output, '#', sizeof output);
    EXPECT_EQ(AESDecrypt(c.cipher.c_str(), "Thats my Kung Fu", output),
              static_cast<int32_t>(c.code));
    EXPECT_EQ(std::string(output, c.hasText ? c.text.size() + 1 : 1),
              c.hasText ? c.text + '\0' : std::string("#"));
  }

  const pellora::CryptResult encrypted =
      pellora::EncryptText("Two One Nine Two", "Thats my Kung Fu");
  EXPECT_EQ(encrypted.Code, CryptCode::Ok);
  // Encryption writes capital digits, while the known block above is decrypted from small ones, so
  // both cases are accepted on input.
  EXPECT_EQ(encrypted.Text, std::string("1000000029C3505F571420F6402299B31A02D73A"));
  const pellora::CryptResult empty = pellora::EncryptText("", "k");
  EXPECT_EQ(empty.Code, CryptCode::EmptyInput);
  EXPECT_FALSE(empty.Text.has_value());

  // Every byte is encrypted, zero bytes too; decryption stops at the first.
  const pellora::CryptResult withZero = pellora::EncryptText(std::string("a\0b", 3), "k");
  // The length field counts all three bytes, the zero included, lowest byte first.
  EXPECT_EQ(withZero.Text->substr(0, 8), "03000000");
  EXPECT_EQ(pellora::DecryptText(*withZero.Text, "k").Text, std::string("a"));
}

TEST(TextCrypt, DocumentedSizesHold) {
  // Lengths up to 50 pass the block edges at 16, 32 and 48.
  for (std::size_t n = 1; n <= 50; ++n) {
    SCOPED_TRACE(n);
    const std::string plain(n, 'p');
    const pellora::CryptResult encrypted = pellora::EncryptText(plain, "key");
    ASSERT_TRUE(encrypted.Text.has_value());
    EXPECT_EQ(encrypted.Text->size(), pellora::EncryptedSize(n));
    EXPECT_GE(pellora::DecryptedSizeBound(encrypted.Text->size()), n);
    // One digit more (an odd last digit is a byte of its own) stays within
    // the bound too.
    const pellora::CryptResult odd = pellora::DecryptText(*encrypted.Text + "0", "key");
    ASSERT_TRUE(odd.Text.has_value());
    EXPECT_LE(odd.Text->size(), pellora::DecryptedSizeBound(encrypted.Text->size() + 1));
  }
  EXPECT_EQ(pellora::DecryptedSizeBound(0), 0u);
  EXPECT_EQ(pellora::DecryptedSizeBound(7), 0u);
  // Eight digits are the length field, so the ninth is the first of the data and counts as a byte
  // by itself.
  EXPECT_EQ(pellora::DecryptedSizeBound(9), 1u);
}

TEST(SessionIds, NumbersAndRecordsMatchTheExports) {
  char expected[80];
  // The numbers are encrypted as decimal text joined by "?", under the server name as the key.
  ASSERT_EQ(AESEncrypt("12?345", "wikihost", expected), 0);
  EXPECT_EQ(pellora::EncryptSessionNumbers(12, 345, "wikihost"), expected);

  struct Case {
    std::int32_t first;
    std::int32_t second;
  };
  // The smallest value is written as a difference because 2147483648 does not fit a 32-bit int. A
  // second number of -1 comes back unchanged yet is reported as missing, since -1 also stands for
  // a number that was not found.
  for (const Case c : {Case{12, 345}, Case{-2147483647 - 1, 2147483647}, Case{0, -1}}) {
    const std::string id = pellora::EncryptSessionNumbers(c.first, c.second, "wikihost");
    const pellora::SessionNumbers back = pellora::DecryptSessionNumbers(id, "wikihost");
    EXPECT_EQ(back.First, c.first);
    EXPECT_EQ(back.Second, c.second);
    EXPECT_EQ(back.Code, c.second == -1 ? SessionCode::NumberMissing : SessionCode::Ok);
  }

  const std::string id = pellora::EncryptSessionNumbers(7, 8, "wikihost");
  const pellora::SessionNumbers wrongKey = pellora::DecryptSessionNumbers(id, "otherhost");
  EXPECT_EQ(wrongKey.Code, SessionCode::NumberMissing);
  // Zeros bring the identifier to 121 characters. Its beginning would decrypt by itself, yet
  // neither number is taken from it.
  const pellora::SessionNumbers tooLong =
      pellora::DecryptSessionNumbers(id + std::string(121 - id.size(), '0'), "wikihost");
  EXPECT_EQ(tooLong.Code, SessionCode::NumberMissing);
  EXPECT_EQ(tooLong.First, -1);
  EXPECT_EQ(tooLong.Second, -1);

  // Record forms: the same record and identifier as the exports under the
  // same server name.
  WikiConfig process = pellora::DefaultWikiConfig();
  std::strcpy(process.ServerName, "wikihost");
  // The session exports take no key argument, so the process's record must hold the server name
  // that the C++ forms are given directly.
  ASSERT_EQ(InitWikiPage(&process), 0);
  SessionIdRecord viaExport;
  // The filler makes the comparison of whole records also catch a byte that only one of the two
  // forms writes.
  std::memset(&viaExport, 'z', sizeof viaExport);
  viaExport.FirstNumber = 5;
  viaExport.SecondNumber = 6;
  // Copied before the export changes its record, so both forms start from the same bytes.
  SessionIdRecord viaApi = viaExport;
  ASSERT_EQ(EncryptSessionId(&viaExport), 0);
  const std::string encryptedId = pellora::EncryptSessionRecord(viaApi, "wikihost");
  EXPECT_EQ(std::memcmp(&viaApi, &viaExport, sizeof viaApi), 0);
  EXPECT_EQ(encryptedId, std::string(viaApi.CipherText));

  // A plaintext without "?" replaces CipherText and becomes the identifier.
  const std::string plainId = *pellora::EncryptText("hello", "wikihost").Text;
  std::memset(&viaExport, 0, sizeof viaExport);
  std::strcpy(viaExport.CipherText, plainId.c_str());
  viaApi = viaExport;
  EXPECT_EQ(DecryptSessionId(&viaExport), 1);
  const pellora::SessionResult decrypted = pellora::DecryptSessionRecord(viaApi, "wikihost");
  EXPECT_EQ(decrypted.Code, SessionCode::NumberMissing);
  EXPECT_EQ(decrypted.SessionId, "hello");
  // Covers CipherText as well, which both forms have by now overwritten with the decrypted text.
  EXPECT_EQ(std::memcmp(&viaApi, &viaExport, sizeof viaApi), 0);
  EXPECT_EQ(viaApi.FirstNumber, -1);
}

}  // namespace
