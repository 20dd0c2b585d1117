// Builds the output list of an Open Responses response from a source that
// interleaves message text with other items (an Anthropic Messages response's
// content blocks): every run of consecutive message content parts becomes one
// assistant message item, placed where the run ended, with an ID derived from
// its output index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/open_responses_id.hpp"
#include "core/format.hpp"
#include "open_responses/output.hpp"

namespace qx {

class OpenResponsesOutputAccumulator {
public:
  // `seed` is the source response's ID, the seed of every ID derived here;
  // where the IDs are dropped later, they are left empty.
  explicit OpenResponsesOutputAccumulator(std::string seed, bool ids_dropped = false)
      : seed_(std::move(seed)), ids_dropped_(ids_dropped) {}

  // Holds a message content part until another item follows or the output ends.
  void push_message_part(ContentPart part) { pending_.push_back(std::move(part)); }

  // Wraps the pending parts, if any, into one completed assistant message item
  // whose ID is derived from its output index; without pending parts, nothing.
  void flush_pending_message();

  // Flushes, then derives the ID of the item that will be appended next.
  std::string generated_item_id_after_flush(ItemIdKind kind, std::optional<std::string_view> extra = std::nullopt);

  // Appends an item whose ID came from generated_item_id_after_flush just
  // before. Parts pushed in between would make that ID wrong: that is a fault
  // of the caller, reported as an Internal failure with nothing appended.
  Outcome<void> push_flushed_item(OutputItem item);

  // Flushes, then appends an item that brings its own ID.
  void push_item_after_flush(OutputItem item);

  // Flushes the pending parts and hands over the output list.
  std::vector<OutputItem> finish() &&;

  // The output index of the next item to be appended.
  std::uint64_t item_count() const { return items_.size(); }

private:
  ItemIdSeed id_seed() const { return ids_dropped_ ? ItemIdSeed::dropped() : ItemIdSeed(seed_); }

  std::string seed_;
  bool ids_dropped_;
  std::vector<OutputItem> items_;
  std::vector<ContentPart> pending_;
};

}  // namespace qx
