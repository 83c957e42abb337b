#include "app/core/utils/compact_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app {
namespace {

std::string textOfLength(std::size_t n, std::mt19937& random) {
  std::string text(n, '\0');
  for (char& c : text) c = static_cast<char>(random() % 256);  // zero bytes included
  return text;
}

// Every text reads back as it was given, through copies, moves and assignments between texts
// held in place and texts in a shared block, in a seeded run of such steps against plain
// strings; each text is followed by a zero byte.
TEST(CompactText, KeepsEveryTextThroughCopiesMovesAndAssignments) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    std::vector<CompactText> texts;
    std::vector<std::string> expected;
    const auto lengths = {0u, 1u, 37u, 38u, 39u, 40u, 200u};
    for (const unsigned n : lengths) {
      const std::string text = textOfLength(n, random);
      texts.emplace_back(text);
      expected.push_back(text);
    }
    for (int step = 0; step < 200; ++step) {
      const std::size_t a = random() % texts.size();
      const std::size_t b = random() % texts.size();
      switch (random() % 5) {
        case 0:
          texts[a] = texts[b];
          expected[a] = expected[b];
          break;
        case 1:
          if (a != b) {
            texts[a] = std::move(texts[b]);
            expected[a] = std::exchange(expected[b], std::string());
          }
          break;
        case 2: {
          CompactText copy(texts[b]);
          texts.push_back(std::move(copy));
          expected.push_back(expected[b]);
          break;
        }
        case 3:
          if (texts.size() > 2) {
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(a));
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(a));
          }
          break;
        default: {
          const std::string text = textOfLength(random() % 80, random);
          texts[a] = CompactText(text);
          expected[a] = text;
        }
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i].view(), expected[i]) << "seed " << seed << " step " << step;
        ASSERT_EQ(texts[i].size(), expected[i].size());
        ASSERT_EQ(texts[i].c_str()[texts[i].size()], '\0');
      }
    }
  }
}

// A text longer than the room in place is held once by all its copies: a country's picture
// address handed to each of its thousands of servers.
TEST(CompactText, CopiesOfALongTextShareItsBytes) {
  const CompactText shortText(std::string(CompactText::kInline, 's'));
  const CompactText longText(std::string(CompactText::kInline + 1, 'l'));
  const CompactText shortCopy = shortText;
  const CompactText longCopy = longText;
  EXPECT_NE(shortCopy.data(), shortText.data());
  EXPECT_EQ(longCopy.data(), longText.data());
  EXPECT_EQ(longCopy, longText);
}

TEST(CompactText, ComparesAndConvertsAsItsText) {
  const std::optional<CompactText> name = CompactText("Frankfurt 1");
  EXPECT_EQ(name, "Frankfurt 1");
  EXPECT_NE(name, std::optional<CompactText>("Frankfurt 2"));
  EXPECT_LT(CompactText("a"), CompactText("b"));
  const std::string asString = *name;
  EXPECT_EQ(asString, "Frankfurt 1");
  EXPECT_EQ(name.value_or("none").str(), "Frankfurt 1");
  EXPECT_TRUE(CompactText().empty());
  EXPECT_EQ(CompactText(std::string("a\0b", 3)).size(), 3u);
}

// Copies of one shared text made and dropped on two threads at once: the count of its holders
// is kept right (the sanitizer builds see a race or a double free).
TEST(CompactText, CopiesMayBeDroppedOnAnotherThread) {
  const CompactText shared(std::string(100, 'x'));
  std::vector<CompactText> handed(2000, shared);
  std::thread other([moved = std::move(handed)]() mutable {
    for (auto& text : moved) text = CompactText();
  });
  for (int i = 0; i < 2000; ++i) {
    CompactText copy = shared;
    ASSERT_EQ(copy.size(), 100u);
  }
  other.join();
  EXPECT_EQ(shared.view(), std::string(100, 'x'));
}

}  // namespace
}  // namespace app
