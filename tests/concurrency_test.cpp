// The C++ entry points, Converter objects shared by every thread, and the
// reentrant C exports (WikiToHtmlConfigured,
// EncryptSessionIdWith, DecryptSessionIdWith, AESEncrypt, AESDecrypt) are
// reentrant: many conversions, encryptions and session records at once, each
// thread with its own configurations, give what the same calls give one at a
// time. Run under ThreadSanitizer (.ci/steps)
// this also shows that they share no unsynchronised state.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crypt/session.h"
#include "crypt/text_crypt.h"
#include "pellora/pellora.h"
#include "pellora/pellora.hpp"
#include "text/text.h"
#include "wiki/converter.h"
#include "wiki_cases.h"

namespace {

using pellora::test::FillField;

// The input of one conversion. RunAll only reads it, so all threads can share the same jobs;
// underline selects the link style for the C++ and the C calls alike.
struct ConvertJob {
  std::string page;
  WikiConfig config;
  std::string cellClass;
  bool underline;
};

// Slot j of each list belongs to job j, whatever order the jobs ran in, so results of runs with
// different starting jobs can be compared directly.
struct Results {
  std::vector<std::string> html;
  std::vector<std::string> converted;  // by the job's Converter, shared by the threads
  std::vector<std::string> cipher;
  std::vector<std::string> plain;
  std::vector<std::string>
      sessionIds;  // record after encrypt + decrypt, and the config's SessionId
  // The same through the C exports.
  std::vector<std::string> exportedHtml;
  // Both return codes, the hex text and the decrypted page.
  std::vector<std::string> exportedCrypt;
  std::vector<std::string> exportedSessions;
  // A list added to the struct has to be compared here as well and resized in RunAll; otherwise
  // its differences go unnoticed.
  bool operator==(const Results& other) const {
    return html == other.html && converted == other.converted && cipher == other.cipher &&
           plain == other.plain && sessionIds == other.sessionIds &&
           exportedHtml == other.exportedHtml && exportedCrypt == other.exportedCrypt &&
           exportedSessions == other.exportedSessions;
  }
};

std::vector<ConvertJob> MakeJobs() {
  // The fixed seed and the generator's standardised sequence give the same pages in every run.
  std::mt19937_64 rng(20240613);
  static const char* const kPieces[] = {
      "**b** ",
      "//i// ",
      "http://wikihost/a ",
      "[http://wikihost/b text] ",
      "[/c.pdf] ",
      " :-) ",
      " (Y) ",
      "\n  * item",
      "\n    1.#4 n",
      "\n|| a || b ||",
      "\n{{{\nx\n}}}\n",
      "== h ==",
      "\n----\n",
      "<code>c</code> ",
      "\"q\" ",
      "mailto:x@y ",
  };
  static const char* const kServers[] = {"wikihost", "localhost", "WikiHost:80"};
  std::vector<ConvertJob> jobs;
  for (int j = 0; j < 48; ++j) {
    ConvertJob job;
    // Pages grow from 40 pieces in job 0 to 275 in job 47, so jobs take different times and the
    // threads drift apart.
    for (int k = 0; k < 40 + j * 5; ++k) job.page += kPieces[rng() % std::size(kPieces)];
    job.config = pellora::DefaultWikiConfig();
    FillField(job.config.ServerName, kServers[j % 3]);
    FillField(job.config.SessionId, "S" + std::to_string(j) + "\"<>&");
    FillField(job.config.IconPath, "icons" + std::to_string(j) + "/");
    // The different divisors mix the settings: job 5 has session ids in links, attachment icons 2,
    // no emoticons and underlined links.
    job.config.SessionIdInLinks = j % 2;
    job.config.AttachmentIcons = j % 3;
    job.config.Emoticons = (j / 2) % 2;
    job.cellClass = "c" + std::to_string(j);
    job.underline = j % 5 == 0;
    jobs.push_back(job);
  }
  return jobs;
}

// One Converter per job.
std::vector<pellora::Converter> MakeConverters(const std::vector<ConvertJob>& jobs) {
  std::vector<pellora::Converter> converters;
  for (const ConvertJob& job : jobs) {
    // Added in job order, because RunAll pairs converters[j] with jobs[j].
    converters.emplace_back(
        job.config, job.cellClass,
        job.underline ? pellora::LinkStyle::Underlined : pellora::LinkStyle::Anchors);
  }
  return converters;
}

// Every job once, starting at job `first`.
Results RunAll(const std::vector<ConvertJob>& jobs,
               const std::vector<pellora::Converter>& converters, std::size_t first) {
  Results r;
  const std::size_t n = jobs.size();
  r.html.resize(n);
  r.converted.resize(n);
  r.cipher.resize(n);
  r.plain.resize(n);
  r.sessionIds.resize(n);
  r.exportedHtml.resize(n);
  r.exportedCrypt.resize(n);
  r.exportedSessions.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Wraps round so that each job runs once from any start: with 48 jobs, a first of 50 begins at
    // job 2.
    const std::size_t j = (first + k) % n;
    const ConvertJob& job = jobs[j];
    r.html[j] = pellora::wiki::ConvertPage(job.page, job.config, job.cellClass, job.underline);
    r.converted[j] = converters[j].Convert(job.page);

    const std::string key = job.cellClass + "-key";
    // The cipher texts are compared between runs, so the test relies on equal pages and keys
    // giving equal cipher texts.
    const pellora::CryptResult encrypted = pellora::EncryptText(job.page, key);
    // A failed encryption leaves an empty string here; the check of job 3's plain text in the test
    // shows that the calls do succeed.
    r.cipher[j] = encrypted.Text.value_or("");
    r.plain[j] = pellora::DecryptText(r.cipher[j], key).Text.value_or("");

    // Session records through a configuration of this thread's own.
    WikiConfig config = job.config;
    SessionIdRecord record{};
    record.FirstNumber = static_cast<std::int32_t>(j * 1000 + 7);
    record.SecondNumber = -static_cast<std::int32_t>(j);
    pellora::crypt::EncryptSessionRecord(record, config);
    // Cleared so that the numbers in the result can only come from the decryption.
    record.FirstNumber = record.SecondNumber = 0;
    const auto code =
        static_cast<std::int32_t>(pellora::crypt::DecryptSessionRecord(record, config));
    r.sessionIds[j] =
        std::to_string(code) + " " + std::to_string(record.FirstNumber) + " " +
        std::to_string(record.SecondNumber) + " " +
        std::string(pellora::text::ReadFixedField(config.SessionId, sizeof config.SessionId));

    // The C exports: the length first, then the HTML into a buffer of it.
    static const char kUnderline[] = "";
    // The C export takes the link style as a pointer, null for jobs without underlining; the
    // constant it points to is shared but only read.
    const void* underline = job.underline ? kUnderline : nullptr;
    const int32_t size = WikiToHtmlConfigured(&job.config, job.page.c_str(), job.cellClass.c_str(),
                                              underline, nullptr, 0);
    // A negative return code would become a huge length in the cast, so anything not above zero
    // gives an empty buffer.
    std::string html(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // The extra byte is the string's own terminator, which may be overwritten with zero.
    const int32_t written =
        WikiToHtmlConfigured(&job.config, job.page.c_str(), job.cellClass.c_str(), underline,
                             html.data(), html.size() + 1);
    r.exportedHtml[j] = std::to_string(written) + " " + html;

    std::string hex(pellora::EncryptedSize(job.page.size()) + 1, '\0');
    const int32_t encryptCode = AESEncrypt(job.page.c_str(), key.c_str(), hex.data());
    // The hex text is longer than the page it encodes, so a buffer of its size has room for the
    // page and its terminator.
    std::string plain(hex.size(), '\0');
    const int32_t decryptCode = AESDecrypt(hex.c_str(), key.c_str(), plain.data());
    // c_str() ends each text at its terminator, leaving out the unused zeros of the buffers.
    r.exportedCrypt[j] = std::to_string(encryptCode) + std::to_string(decryptCode) + " " +
                         hex.c_str() + " " + plain.c_str();

    SessionIdRecord exported{};
    exported.FirstNumber = static_cast<std::int32_t>(j * 31);
    exported.SecondNumber = static_cast<std::int32_t>(j) - 20;
    const std::int32_t sealed = EncryptSessionIdWith(job.config.ServerName, &exported);
    exported.FirstNumber = exported.SecondNumber = 0;
    const std::int32_t opened = DecryptSessionIdWith(job.config.ServerName, &exported);
    // The cipher text is included, so a difference in the sealed record shows even if the numbers
    // come back right.
    r.exportedSessions[j] = std::to_string(sealed) + std::to_string(opened) + " " +
                            std::to_string(exported.FirstNumber) + " " +
                            std::to_string(exported.SecondNumber) + " " + exported.CipherText;
  }
  return r;
}

TEST(Concurrency, ThreadsGiveTheSingleThreadedResults) {
  const std::vector<ConvertJob> jobs = MakeJobs();
  const std::vector<pellora::Converter> converters = MakeConverters(jobs);
  // Runs before any thread starts, which makes it the single-threaded reference.
  const Results expected = RunAll(jobs, converters, 0);
  ASSERT_EQ(expected.plain[3], jobs[3].page);  // the jobs do real work
  ASSERT_EQ(expected.converted, expected.html);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    // The number in front is the length the second call returned, which has to equal that of the
    // C++ result.
    ASSERT_EQ(expected.exportedHtml[j],
              std::to_string(expected.html[j].size()) + " " + expected.html[j]);
  }
  // Job 5 gives two zero codes, then 5 * 31 = 155 and 5 - 20 = -15; nine characters cut the text
  // after "-1".
  ASSERT_EQ(expected.exportedSessions[5].substr(0, 9), "00 155 -1");

  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  // The threads only count mismatches, and the one assertion on the total follows after the join.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while threads start; the rest is captured
    // by reference and outlives the join below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Threads start 7 jobs apart and move on by one each round, so they mostly run different
        // jobs at once, yet over ten rounds their starts overlap: thread 1 in round 7 begins at
        // job 14, as thread 2 does in round 0.
        if (!(RunAll(jobs, converters, static_cast<std::size_t>(t * 7 + round)) == expected))
          ++mismatches;
      }
    });
  }
  // Every thread has to be joined before the shared locals go away; destroying a std::thread that
  // is still joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
