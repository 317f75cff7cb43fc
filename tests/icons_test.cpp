// The icon set under icons/: every image name the converter can write is
// there, as a 14x12 GIF.
//
// The names come from the converter itself, not from a list kept here: every
// emoticon text of one to three characters between spaces is tried, and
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
  std::set<int> emoticonCodes;
  std::map<std::string, std::string> iconTarget;    // image name -> a target that gives it
};

const Found& FindConverterImages() {
  static const Found found = [] {
    Found f;
    wiki::PageSettings settings;
    settings.Emoticons = true;
    settings.AttachmentIcons = 1;

    std::string text;
    const auto tryText = [&] {
      const int code = wiki::DetectEmoticon(text, settings);
      if (code == 0) return;
      f.emoticonCodes.insert(code);
      for (const std::string& src : ImageSources(wiki::ReplaceEmoticon(text, code, settings))) {
        f.emoticonText.emplace(src, text);
      }
    };
    for (int a = 33; a < 127; ++a) {
      text = std::string(" ") + char(a) + " ";
      tryText();
      for (int b = 33; b < 127; ++b) {
        text = std::string(" ") + char(a) + char(b) + " ";
        tryText();
        for (int c = 33; c < 127; ++c) {
          text = std::string(" ") + char(a) + char(b) + char(c) + " ";
          tryText();
        }
      }
    }

    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> extensions = {""};
    for (std::size_t length = 1, from = 0; length <= 4; ++length) {
      const std::size_t to = extensions.size();
      for (std::size_t i = from; i < to; ++i) {
        for (char c : alphabet) extensions.push_back(extensions[i] + c);
      }
      from = to;
    }
    for (const std::string& extension : extensions) {
      if (extension.empty()) continue;
      const std::string target = "/f." + extension;
      for (const std::string& src : ImageSources(wiki::AddAttachmentIcon("t", target, settings))) {
        f.iconTarget.emplace(src, target);
      }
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
  for (int code = 1; code <= wiki::kEmoticonCount; ++code) {
    EXPECT_TRUE(f.emoticonCodes.count(code)) << "no text of up to three characters gives code "
                                             << code;
  }
  EXPECT_FALSE(f.iconTarget.empty());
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
