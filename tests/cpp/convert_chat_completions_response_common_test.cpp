// The pieces the Chat Completions response conversions share with the stream
// converters: usage both ways with its detail warnings, the service tier both
// ways, the status of a finish reason and back, and tool-call item IDs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/chat_completions/response_common.hpp"
#include "json/write.hpp"
#include "schema/declare.hpp"

namespace qx {
namespace {

// Concatenates the JSON text of each warning with no separator, so a case that expects no warnings
// compares against the empty string.
std::string warnings_text(const std::vector<ConversionWarning>& ws) {
  std::string s;
  for (auto& w : ws) s += json::to_string(write_conversion_warning(w));
  return s;
}

// Renders usage as "input/output/total", then " in{cached[,cache_write]}" and " out{reasoning}"
// only when each details object is present. cache_write is shown only when set. For example,
// totals 3/4/7 with cached 2, cache write 5 and reasoning 9 give "3/4/7 in{2,5} out{9}".
std::string usage_text(const Usage& u) {
  std::string s = std::to_string(u.input_tokens) + "/" + std::to_string(u.output_tokens) + "/" +
                  std::to_string(u.total_tokens);
  if (u.input_tokens_details) {
    s += " in{";
    s += std::to_string(u.input_tokens_details->cached_tokens);
    if (u.input_tokens_details->cache_write_tokens) {
      s += ',';
      s += std::to_string(*u.input_tokens_details->cache_write_tokens);
    }
    s += '}';
  }
  if (u.output_tokens_details) {
    s += " out{";
    s += std::to_string(u.output_tokens_details->reasoning_tokens);
    s += '}';
  }
  return s;
}

// Every expected string shows both detail groups, even when the input has none, so the conversion
// always returns both detail objects with zeros filled in.
TEST(ChatCompletionsUsageToOpenResponses, DetailsAndWarnings) {
  // The prefix starts each warning's field path, as the "usage.prompt_tokens_details..." fields in
  // the third case show. Going by the expected output, the prompt details read {cached,
  // cache_write, audio} and the completion details read {reasoning, audio, accepted, rejected}.
  struct Case {
    const char* name;
    ChatCompletionsUsage usage;
    const char* prefix;
    const char* expected;
    const char* warnings;
  } cases[] = {
      {"no details", {3, 4, 7, std::nullopt, std::nullopt}, "usage", "3/4/7 in{0} out{0}", ""},
      {"zero counts give no warning and no cache_write",
       {3, 4, 7, ChatCompletionsPromptTokensDetails{0, 0, 0}, ChatCompletionsCompletionTokensDetails{0, 0, 0, 0}},
       "usage", "3/4/7 in{0} out{0}", ""},
      {"every lost count warns in order",
       {3, 4, 7, ChatCompletionsPromptTokensDetails{2, 5, 1}, ChatCompletionsCompletionTokensDetails{9, 1, 1, 1}},
       "usage", "3/4/7 in{2,5} out{9}",
       R"({"action":"dropped","field":"usage.prompt_tokens_details.audio_tokens","message":"not supported in Open Responses usage"})"
       R"({"action":"dropped","field":"usage.completion_tokens_details.audio_tokens","message":"not supported in Open Responses usage"})"
       R"({"action":"dropped","field":"usage.completion_tokens_details.accepted_prediction_tokens","message":"not supported in Open Responses usage"})"
       R"({"action":"dropped","field":"usage.completion_tokens_details.rejected_prediction_tokens","message":"not supported in Open Responses usage"})"},
      {"absent counts inside present details",
       {1, 1, 2, ChatCompletionsPromptTokensDetails{}, ChatCompletionsCompletionTokensDetails{}}, "p",
       "1/1/2 in{0} out{0}", ""},
  };
  // A fresh WarningContext per case keeps one case's warnings out of the next.
  for (auto& c : cases) {
    WarningContext w;
    EXPECT_EQ(usage_text(chat_completions_usage_to_open_responses(c.usage, w, c.prefix)), c.expected) << c.name;
    EXPECT_EQ(warnings_text(w.warnings()), c.warnings) << c.name;
  }
}

// The reverse direction writes audio_tokens 0 inside each details object that is present and
// leaves out an absent one. The written keys come out in alphabetical order.
TEST(OpenResponsesUsageToChatCompletions, DetailsCarryZeroAudio) {
  Usage u{3, 4, 7, InputTokensDetails{2, 5}, std::nullopt};
  EXPECT_EQ(json::to_string(schema::Codec<ChatCompletionsUsage>::write(open_responses_usage_to_chat_completions(u))),
            R"({"completion_tokens":4,"prompt_tokens":3,"prompt_tokens_details":{"audio_tokens":0,"cache_write_tokens":5,"cached_tokens":2},"total_tokens":7})");
  u = Usage{3, 4, 7, std::nullopt, OutputTokensDetails{6}};
  EXPECT_EQ(json::to_string(schema::Codec<ChatCompletionsUsage>::write(open_responses_usage_to_chat_completions(u))),
            R"({"completion_tokens":4,"completion_tokens_details":{"audio_tokens":0,"reasoning_tokens":6},"prompt_tokens":3,"total_tokens":7})");
}

// The match is exact and case-sensitive. "Scale" and the empty string are unknown and dropped,
// while "scale" has no own tier and is changed to Priority with a warning.
TEST(ChatCompletionsServiceTier, MappedBytewise) {
  struct Case {
    const char* text;
    std::optional<ServiceTier> tier;
    const char* warnings;
  } cases[] = {
      {"auto", ServiceTier::Auto, ""},
      {"default", ServiceTier::Default, ""},
      {"flex", ServiceTier::Flex, ""},
      {"priority", ServiceTier::Priority, ""},
      {"scale", ServiceTier::Priority,
       R"({"action":"changed","field":"service_tier","message":"service_tier=scale is not available in Open Responses and was mapped to priority"})"},
      {"Scale", std::nullopt, R"({"action":"dropped","field":"service_tier","message":"unknown service_tier 'Scale'"})"},
      {"", std::nullopt, R"({"action":"dropped","field":"service_tier","message":"unknown service_tier ''"})"},
  };
  for (auto& c : cases) {
    WarningContext w;
    EXPECT_EQ(map_chat_completions_service_tier(c.text, w), c.tier) << c.text;
    EXPECT_EQ(warnings_text(w.warnings()), c.warnings) << c.text;
    // The name round trip is skipped for "scale", because its tier writes back as "priority". It
    // is also skipped for unknown text, which has no tier.
    if (c.tier && std::string(c.text) != "scale") {
      EXPECT_EQ(open_responses_service_tier_name(*c.tier), c.text);
    }
  }
}

TEST(ChatCompletionsFinishReason, StatusBothWays) {
  using R = ChatCompletionsFinishReason;
  // Length is the only reason shown that gives an incomplete status, and it gives the incomplete
  // reason "max_output_tokens".
  auto st = response_status_for_finish_reason(R::Length);
  EXPECT_EQ(st.status, ResponseStatus::Incomplete);
  EXPECT_EQ(st.incomplete_reason, std::optional<std::string_view>("max_output_tokens"));
  EXPECT_EQ(response_status_for_finish_reason(R::Stop).status, ResponseStatus::Completed);
  EXPECT_EQ(response_status_for_finish_reason(R::ToolCalls).status, ResponseStatus::Completed);
  // A content filter counts as a failure, not as an incomplete response.
  EXPECT_EQ(response_status_for_finish_reason(R::ContentFilter).status, ResponseStatus::Failed);
  EXPECT_FALSE(response_status_for_finish_reason(R::Error).incomplete_reason);

  // Each error is built from a code and a message. "other" differs from "filter" only in letter
  // case, which checks that the code is matched exactly.
  std::optional<OpenResponsesError> none, filter{{"content_filter", "x"}}, other{{"Content_filter", "x"}};
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Completed, none, false), R::Stop);
  // The third argument reports tool calls. It turns a completed status into ToolCalls even when an
  // error is also present.
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Completed, filter, true), R::ToolCalls);
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Failed, none, false), R::Error);
  // A failed status becomes ContentFilter only when the error code is exactly "content_filter".
  // Any other code, or no error, gives Error.
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Failed, filter, false), R::ContentFilter);
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Failed, other, false), R::Error);
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Incomplete, none, false), R::Length);
  // Non-terminal statuses have no finish reason.
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::InProgress, none, false), std::nullopt);
  EXPECT_EQ(finish_reason_for_response_status(ResponseStatus::Queued, none, false), std::nullopt);
}

// The call ID is passed on as the extra part only when it is not empty. The EXPECT_NE shows that
// an empty extra derives a different ID from no extra at all.
TEST(ChatCompletionsItemIds, ToolCallExtraOnlyWhenNotEmpty) {
  EXPECT_EQ(tool_call_output_item_id("r", ItemIdKind::FunctionCall, 1, "call_1"),
            derive_item_id("r", ItemIdKind::FunctionCall, 1, std::string_view("call_1")));
  EXPECT_EQ(tool_call_output_item_id("r", ItemIdKind::CustomToolCall, 0, ""),
            derive_item_id("r", ItemIdKind::CustomToolCall, 0));
  EXPECT_NE(tool_call_output_item_id("r", ItemIdKind::CustomToolCall, 0, ""),
            derive_item_id("r", ItemIdKind::CustomToolCall, 0, std::string_view("")));
  // Message and reasoning items never take an extra part.
  EXPECT_EQ(message_output_item_id("r", ItemIdKind::Reasoning, 2), derive_item_id("r", ItemIdKind::Reasoning, 2));
}

}  // namespace
}  // namespace qx
