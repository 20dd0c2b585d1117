// The fixed-vocabulary values of Open Responses requests and responses. Each
// is read from the JSON string of its name (or the one-member object form)
// and written as the plain string.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "schema/declare.hpp"
#include "schema/enum.hpp"

namespace qx {

enum class MessageRole : std::uint8_t { User, Assistant, System, Developer };
enum class ServiceTier : std::uint8_t { Auto, Default, Flex, Priority };
enum class ReasoningEffort : std::uint8_t { None, Minimal, Low, Medium, High, XHigh, Max };
enum class ReasoningSummary : std::uint8_t { Concise, Detailed, Auto };
enum class ImageDetail : std::uint8_t { Low, High, Auto };
enum class Verbosity : std::uint8_t { Low, Medium, High };
enum class Truncation : std::uint8_t { Auto, Disabled };
enum class ToolSearchExecution : std::uint8_t { Server, Client };
enum class KnownInclude : std::uint8_t { ReasoningEncryptedContent, MessageOutputTextLogprobs };
// The status of message, function call, custom tool call and tool search
// items and of their outputs.
enum class ItemStatus : std::uint8_t { InProgress, Completed, Incomplete };

// One element of a request's include list: a recognised value, or any other
// text carried through untouched.
struct Include : std::variant<KnownInclude, std::string> {
  using variant::variant;
  bool is(KnownInclude k) const {
    auto* v = std::get_if<KnownInclude>(this);
    return v && *v == k;
  }
};

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<MessageRole> : Enum<MessageRole, "user", "assistant", "system", "developer"> {};
template <>
struct Codec<ServiceTier> : Enum<ServiceTier, "auto", "default", "flex", "priority"> {};
template <>
struct Codec<ReasoningEffort>
    : Enum<ReasoningEffort, "none", "minimal", "low", "medium", "high", "xhigh", "max"> {};
template <>
struct Codec<ReasoningSummary> : Enum<ReasoningSummary, "concise", "detailed", "auto"> {};
template <>
struct Codec<ImageDetail> : Enum<ImageDetail, "low", "high", "auto"> {};
template <>
struct Codec<Verbosity> : Enum<Verbosity, "low", "medium", "high"> {};
template <>
struct Codec<Truncation> : Enum<Truncation, "auto", "disabled"> {};
template <>
struct Codec<ToolSearchExecution> : Enum<ToolSearchExecution, "server", "client"> {};
template <>
struct Codec<KnownInclude> : Enum<KnownInclude, "reasoning.encrypted_content", "message.output_text.logprobs"> {};
template <>
struct Codec<ItemStatus> : Enum<ItemStatus, "in_progress", "completed", "incomplete"> {};

// A recognised value first; any other string is kept as it is; anything else
// matches neither form (described in enums.cpp, so that the enumerations
// stay light to include).
QX_DECLARE_CODEC(Include);

}  // namespace qx::schema
