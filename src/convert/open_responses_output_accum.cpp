/*
 * Implements the accumulator: message parts wait in pending_ until a flush wraps them into one
 * assistant message at the next output index, so an item appended after a flush lands after that
 * message. Every derived ID uses items_.size() as its counter, so it is right only when taken
 * after the flush and before the append.
 */
#include "convert/open_responses_output_accum.hpp"

#include <utility>

namespace qx {

void OpenResponsesOutputAccumulator::flush_pending_message() {
  if (pending_.empty()) return;
  OutputItemMessage message;
  // The counter is the message's own output index, the size before it is appended; with two
  // earlier items it is 2.
  message.id = id_seed().derive(ItemIdKind::Message, items_.size());
  message.role = MessageRole::Assistant;
  message.status = ItemStatus::Completed;
  message.content = std::exchange(pending_, {});
  items_.emplace_back(std::move(message));
}

std::string OpenResponsesOutputAccumulator::generated_item_id_after_flush(ItemIdKind kind,
                                                                         std::optional<std::string_view> extra) {
  // Flushing first lets the index count the message the pending parts become; with one earlier
  // item and pending parts, the message takes 1 and this ID 2.
  flush_pending_message();
  return id_seed().derive(kind, items_.size(), extra);
}

Outcome<void> OpenResponsesOutputAccumulator::push_flushed_item(OutputItem item) {
  if (!pending_.empty())
    return failure(ConversionFailure::internal(
        "push_flushed_item called with pending message parts; call generated_item_id_after_flush first"));
  items_.push_back(std::move(item));
  return {};
}

void OpenResponsesOutputAccumulator::push_item_after_flush(OutputItem item) {
  flush_pending_message();
  items_.push_back(std::move(item));
}

std::vector<OutputItem> OpenResponsesOutputAccumulator::finish() && {
  flush_pending_message();
  return std::move(items_);
}

}  // namespace qx
