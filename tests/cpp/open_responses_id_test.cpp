#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/open_responses_id.hpp"

using qx::derive_item_id;
using qx::ItemIdKind;

TEST(DeriveItemId, KnownVectors) {
  EXPECT_EQ(derive_item_id("abc", ItemIdKind::Message, 0), "msg_c133c62ad42e2f913d04d42a6c01877d587730ddf72b449cca");
  EXPECT_EQ(derive_item_id("abc", ItemIdKind::FunctionCall, 1, "abc"),
            "fc_516c03f0d1a2735eebaf4e4778ee02e5202ead9caf5e305746");
}

TEST(DeriveItemId, ShapePerKind) {
  struct Case {
    ItemIdKind kind;
    const char* prefix;
  } cases[] = {{ItemIdKind::Message, "msg_"},
               {ItemIdKind::Reasoning, "rs_"},
               {ItemIdKind::FunctionCall, "fc_"},
               {ItemIdKind::CustomToolCall, "ctc_"}};
  for (auto& c : cases) {
    // An empty seed is valid too.
    for (const char* seed : {"", "resp_1"}) {
      std::string id = derive_item_id(seed, c.kind, 7);
      std::string prefix = c.prefix;
      ASSERT_EQ(id.substr(0, prefix.size()), prefix);
      std::string hex = id.substr(prefix.size());
      EXPECT_EQ(hex.size(), 50u) << id;
      EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
  }
}

TEST(DeriveItemId, EveryInputSeparatesIds) {
  // Each variant differs from the base in exactly one input, and all must be
  // distinct: seed, counter (256 vs 1 shows the counter is hashed as bytes),
  // kind, absent vs empty vs non-empty extra.
  const std::string base = derive_item_id("abc", ItemIdKind::FunctionCall, 1, "x");
  EXPECT_EQ(derive_item_id("abc", ItemIdKind::FunctionCall, 1, "x"), base);
  std::set<std::string> ids = {
      base,
      derive_item_id("abd", ItemIdKind::FunctionCall, 1, "x"),
      derive_item_id("abc", ItemIdKind::FunctionCall, 256, "x"),
      derive_item_id("abc", ItemIdKind::FunctionCall, 0, "x"),
      derive_item_id("abc", ItemIdKind::FunctionCall, 1, "y"),
      derive_item_id("abc", ItemIdKind::FunctionCall, 1, ""),
      derive_item_id("abc", ItemIdKind::FunctionCall, 1, std::nullopt),
  };
  EXPECT_EQ(ids.size(), 7u);
  // Same hex under a different kind would mean the kind is not hashed.
  EXPECT_NE(derive_item_id("abc", ItemIdKind::Message, 1).substr(4),
            derive_item_id("abc", ItemIdKind::CustomToolCall, 1).substr(4));
  EXPECT_NE(derive_item_id("abc", ItemIdKind::Reasoning, 1).substr(3),
            derive_item_id("abc", ItemIdKind::FunctionCall, 1).substr(3));
}

TEST(DeriveItemId, ThreadsDeriveTheSameIdsEachWithItsOwnContext) {
  // Each thread digests with a context of its own, reused across its IDs:
  // interleaved derivations on several threads give what one thread gives.
  std::vector<std::string> expected;
  for (std::uint64_t n = 0; n < 200; ++n) expected.push_back(derive_item_id("resp", ItemIdKind::FunctionCall, n, "c"));
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto& ids : got)
    threads.emplace_back([&ids] {
      for (std::uint64_t n = 0; n < 200; ++n) ids.push_back(derive_item_id("resp", ItemIdKind::FunctionCall, n, "c"));
    });
  for (auto& t : threads) t.join();
  for (const auto& ids : got) EXPECT_EQ(ids, expected);
}
