// A response converted through Open Responses to another format loses its
// output items' IDs there, so its first step leaves them underived. Over the
// recorded responses: that step gives what the plain step gives, but for the
// derived IDs, which are empty; warnings included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <type_traits>
#include <variant>

#include "anthropic/response.hpp"
#include "chat_completions_openai/response.hpp"
#include "convert/anthropic/response_from_anthropic.hpp"
#include "convert/chat_completions/response_to_open_responses.hpp"
#include "json/write.hpp"
#include "open_responses/response.hpp"
#include "fixtures.hpp"

namespace qx {
namespace {

// Calls f on the ID of each item whose ID this library derives (messages,
// reasoning, tool calls; other items carry their source's IDs).
template <class F>
void for_derived_ids(OpenResponsesResponse& r, F f) {
  for (auto& item : r.output)
    std::visit(
        [&](auto& i) {
          using I = std::decay_t<decltype(i)>;
          if constexpr (std::is_same_v<I, OutputItem::Message> || std::is_same_v<I, OutputItem::Reasoning> ||
                        std::is_same_v<I, OutputItem::FunctionCall> || std::is_same_v<I, OutputItem::CustomToolCall>)
            f(i.id);
        },
        static_cast<OutputItem::variant&>(item));
}

// How many derived IDs are empty and how many are not.
std::pair<int, int> empty_and_given(OpenResponsesResponse& r) {
  std::pair<int, int> n{0, 0};
  for_derived_ids(r, [&](std::string& id) { ++(id.empty() ? n.first : n.second); });
  return n;
}

// The response and its warnings as text, with the derived IDs blanked.
std::string without_derived_ids(ConversionOutput<OpenResponsesResponse> out) {
  for_derived_ids(out.value, [](std::string& id) { id.clear(); });
  return json::to_string(write_open_responses_response(out.value)) + "\n" +
         json::to_string(json::Value(warnings_to_json(std::move(out.warnings))));
}

TEST(ItemIdsDropped, TheFirstStepGivesAllButTheIds) {
  int files = 0, ids = 0;
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("anthropic-response-")) {
      auto derived = parse_anthropic_response(testdata::fixture(name));
      auto dropped = parse_anthropic_response(testdata::fixture(name));
      ASSERT_TRUE(derived && dropped) << name;
      auto through = convert_anthropic_response_through_open_responses(std::move(dropped->value));
      auto plain = convert_anthropic_response_to_open_responses(std::move(derived->value));
      ids += empty_and_given(through.value).first;
      EXPECT_EQ(empty_and_given(through.value).second, 0) << name;
      EXPECT_EQ(empty_and_given(plain.value).first, 0) << name;
      EXPECT_EQ(without_derived_ids(std::move(through)), without_derived_ids(std::move(plain))) << name;
      ++files;
    } else if (name.starts_with("chat-response-")) {
      auto derived = parse_chat_completions_response(testdata::fixture(name));
      auto dropped = parse_chat_completions_response(testdata::fixture(name));
      ASSERT_TRUE(derived && dropped) << name;
      auto through = chat_completions_response_through_open_responses(std::move(dropped->value));
      auto plain = chat_completions_response_to_open_responses(std::move(derived->value));
      ASSERT_TRUE(through && plain) << name;
      ids += empty_and_given(through->value).first;
      EXPECT_EQ(empty_and_given(through->value).second, 0) << name;
      EXPECT_EQ(empty_and_given(plain->value).first, 0) << name;
      EXPECT_EQ(without_derived_ids(std::move(*through)), without_derived_ids(std::move(*plain))) << name;
      ++files;
    }
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(ids, 10);
}

}  // namespace
}  // namespace qx
