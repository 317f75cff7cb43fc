// The icon set under icons/: every image name the converter can write is
// there, as a 14x12 GIF.
//
// The names come from the converter itself (pages converted whole, a
// candidate a line), not from a list kept here: every emoticon text of one to
// three characters between spaces is tried, and
// every attachment target with an extension of one to four letters and
// digits, and the image names they produce are collected. A page made of
// the texts found is then converted to check that the whole converter writes
// the same names.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/process_state.h"
#include "wiki/converter.h"
#include "wiki/stages.h"

namespace {

using namespace pellora;

const std::string kIconDir = std::string(PELLORA_SOURCE_DIR) + "/icons/";

// The src attributes of every img tag in html.
std::set<std::string> ImageSources(const std::string& html) {
  std::set<std::string> sources;
  const std::string marker = "<img src=\"";
  for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at)) {
    at += marker.size();
    sources.insert(html.substr(at, html.find('"', at) - at));
  }
  return sources;
}

struct Found {
  std::map<std::string, std::string> emoticonText;  // image name -> a text that gives it
  std::map<std::string, std::string> iconTarget;    // image name -> a target that gives it
};

// The image names of every line of a page converted whole: the HTML of line
// k is what follows the k-th line break tag of the output.
std::vector<std::set<std::string>> LineImages(const std::vector<std::string>& lines,
                                              const WikiConfig& config) {
  std::string page;
  for (const std::string& line : lines) page += line + "\n";
  const std::string html = wiki::ConvertPage(page, config, "", false);
  std::vector<std::set<std::string>> images;
  std::size_t from = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t end = html.find("<br>\r\n", from);
    images.push_back(ImageSources(html.substr(from, end - from)));
    from = end == std::string::npos ? html.size() : end + 6;
  }
  return images;
}

const Found& FindConverterImages() {
  static const Found found = [] {
    Found f;
    WikiConfig config = DefaultWikiConfig();
    std::snprintf(config.IconPath, sizeof config.IconPath, "%s", "");
    config.Emoticons = 1;
    config.AttachmentIcons = 1;

    // Every text of one to three printable characters between spaces, each
    // on a line of its own between two letters.
    std::vector<std::string> texts;
    for (int a = 33; a < 127; ++a) {
      texts.push_back(std::string(" ") + char(a) + " ");
      for (int b = 33; b < 127; ++b) {
        texts.push_back(std::string(" ") + char(a) + char(b) + " ");
        for (int c = 33; c < 127; ++c)
          texts.push_back(std::string(" ") + char(a) + char(b) + char(c) + " ");
      }
    }
    std::vector<std::string> lines;
    for (const std::string& text : texts) lines.push_back("x" + text + "x");
    std::vector<std::set<std::string>> images = LineImages(lines, config);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      for (const std::string& src : images[k]) f.emoticonText.emplace(src, texts[k]);
    }

    // Every attachment target with an extension of one to four letters and
    // digits.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> extensions = {""};
    for (std::size_t length = 1, from = 0; length <= 4; ++length) {
      const std::size_t to = extensions.size();
      for (std::size_t i = from; i < to; ++i) {
        for (char c : alphabet) extensions.push_back(extensions[i] + c);
      }
      from = to;
    }
    lines.clear();
    std::vector<std::string> targets;
    for (const std::string& extension : extensions) {
      if (extension.empty()) continue;
      targets.push_back("/f." + extension);
      lines.push_back("[" + targets.back() + " t]");
    }
    images = LineImages(lines, config);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      for (const std::string& src : images[k]) f.iconTarget.emplace(src, targets[k]);
    }
    return f;
  }();
  return found;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned Word(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}

// Why a file is not a 14x12 GIF whose one image covers it, or "".
std::string CheckGif(const std::vector<unsigned char>& b) {
  if (b.size() < 13) return "too short";
  const std::string signature(b.begin(), b.begin() + 6);
  if (signature != "GIF89a" && signature != "GIF87a") return "no GIF signature";
  if (Word(b, 6) != 14 || Word(b, 8) != 12) {
    return "screen " + std::to_string(Word(b, 6)) + "x" + std::to_string(Word(b, 8));
  }
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  while (at < b.size()) {
    if (b[at] == 0x21) {  // extension: label, then sub-blocks
      at += 2;
      while (at < b.size() && b[at] != 0) at += b[at] + 1u;
      ++at;
    } else if (b[at] == 0x2C) {
      if (at + 10 > b.size()) return "image descriptor cut short";
      if (Word(b, at + 1) != 0 || Word(b, at + 3) != 0 || Word(b, at + 5) != 14 ||
          Word(b, at + 7) != 12) {
        return "image does not cover the 14x12 screen";
      }
      return "";
    } else {
      return "unexpected block before the image";
    }
  }
  return "no image";
}

TEST(Icons, EveryEmoticonOfTheConverterIsFound) {
  const Found& f = FindConverterImages();
  EXPECT_EQ(f.emoticonText.size(), static_cast<std::size_t>(wiki::kEmoticonCount))
      << "texts of up to three characters should give each of the emoticon images";
  EXPECT_EQ(f.iconTarget.size(), 14u) << "each file type has an image of its own";
}

TEST(Icons, EveryImageNameIsA14By12Gif) {
  const Found& f = FindConverterImages();
  std::set<std::string> names;
  for (const auto& [name, text] : f.emoticonText) names.insert(name);
  for (const auto& [name, target] : f.iconTarget) names.insert(name);
  for (const std::string& name : names) {
    const std::vector<unsigned char> bytes = ReadFile(kIconDir + name);
    ASSERT_FALSE(bytes.empty()) << kIconDir << name << " is missing or empty";
    EXPECT_EQ(CheckGif(bytes), "") << name;
  }
}

TEST(Icons, WholeConverterWritesTheSameNames) {
  const Found& f = FindConverterImages();
  std::string page;
  std::set<std::string> expected;
  for (const auto& [name, text] : f.emoticonText) {
    page += "x" + text + "x\n";
    expected.insert("icons/" + name);
  }
  for (const auto& [name, target] : f.iconTarget) {
    page += "[" + target + " file]\n";
    expected.insert("icons/" + name);
  }
  WikiConfig config = DefaultWikiConfig();
  std::snprintf(config.IconPath, sizeof config.IconPath, "icons/");
  config.Emoticons = 1;
  config.AttachmentIcons = 2;
  EXPECT_EQ(ImageSources(wiki::ConvertPage(page, config, "", false)), expected);
}

}  // namespace
