// Deterministic IDs for output items that a conversion into Open Responses
// creates itself. The same source always yields the same IDs, in every run and
// process, and two items of one source never share one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

enum class ItemIdKind : std::uint8_t { Message, Reasoning, FunctionCall, CustomToolCall };

// "message", "reasoning", "function_call", "custom_tool_call".
std::string_view item_id_kind_name(ItemIdKind kind);
// "msg", "rs", "fc", "ctc".
std::string_view item_id_prefix(ItemIdKind kind);

// Looks SHA-256 up in libcrypto and digests once now, rather than on the
// first derive_item_id, which otherwise pays for both (the lookup loads the
// provider's tables, a few megabytes). Optional: without it the first use
// pays. Never fails: should the lookup fail, each digest falls back to the
// implicit lookup, as it would without this call.
void prepare_item_ids();

// prefix + "_" + the first 50 lowercase hex digits of
// SHA-256(seed 0 prefix 0 counter(8 bytes, little-endian) 0 kind-name 0 (1 extra | 0)).
// seed is the source response's ID, counter the item's output index, extra the
// upstream tool-call ID. A given but empty extra differs from an absent one.
std::string derive_item_id(std::string_view seed, ItemIdKind kind, std::uint64_t counter,
                           std::optional<std::string_view> extra = std::nullopt);

// The seed of a conversion's item IDs. A response that goes on from Open
// Responses to another format loses its output items' IDs there, so they are
// never read: a `dropped()` seed leaves them empty and spends no digest.
class ItemIdSeed {
public:
  ItemIdSeed(std::string_view seed) : seed_(seed) {}
  ItemIdSeed(const std::string& seed) : seed_(seed) {}
  ItemIdSeed(const char* seed) : seed_(seed) {}
  static ItemIdSeed dropped() {
    ItemIdSeed s{std::string_view{}};
    s.dropped_ = true;
    return s;
  }
  // derive_item_id over the seed, or "" where the IDs are dropped.
  std::string derive(ItemIdKind kind, std::uint64_t counter,
                     std::optional<std::string_view> extra = std::nullopt) const {
    return dropped_ ? std::string() : derive_item_id(seed_, kind, counter, extra);
  }

private:
  std::string_view seed_;
  bool dropped_ = false;
};

}  // namespace qx
