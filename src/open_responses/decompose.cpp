/*
 * Turns one complete response into the events a stream of it would carry. Events are built with
 * sequence number 0 and stamped by Emitter as they are appended, from a counter the caller owns,
 * so numbers follow emission order across every helper. Each output item follows an added, delta,
 * done pattern: the item is announced with its texts emptied or its status in_progress, each
 * non-empty text goes out as one delta, the done events repeat it whole, and the item's done event
 * carries it unchanged. decompose_in_groups wraps the items in two header events and one terminal
 * event, calling a flush callback after each group; the vector form passes a no-op, while the
 * append form writes and clears the list at each call.
 */
#include "open_responses/decompose.hpp"

#include <string>
#include <type_traits>
#include <utility>

#include "json/write.hpp"

namespace qx {

namespace {

using Events = std::vector<OpenResponsesStreamEvent>;

// Hands out sequence numbers in list order.
struct Emitter {
  // A reference to the caller's list, so that several Emitters made over one list (one per output
  // item) append to the same place.
  Events& events;
  // Shared by reference as well: an Emitter made for one output item continues the numbering of
  // the one before it.
  std::uint64_t& counter;

  // Takes the event by value, so the stamp is written on its own copy before it is moved into the
  // list.
  template <class E>
  void emit(E e) {
    // Post-increment: the first event gets 0 and the counter ends one past the last number handed
    // out.
    e.sequence_number = counter++;
    events.emplace_back(std::move(e));
  }
};

// A part as a message's "response.content_part.added" announces it: texts
// emptied; image and file parts unchanged.
ContentPart announced_message_part(const ContentPart& part) {
  // Visits the underlying std::variant, hence the cast from ContentPart. Refusals come back with
  // an empty refusal, image and file parts come back as they are, and every other kind is
  // default-constructed, so output text loses its text, annotations and logprobs.
  return std::visit(
      [](const auto& p) -> ContentPart {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, RefusalContent>) {
          return RefusalContent{};
        } else if constexpr (std::is_same_v<P, InputImageContent> || std::is_same_v<P, InputFileContent>) {
          return p;
        } else {
          return P{};  // every text kind, output text with no annotations and no logprobs
        }
      },
      static_cast<const ContentPart::variant&>(part));
}

// A part as "response.reasoning_summary_part.added" announces it: summary and
// reasoning texts emptied, every other kind unchanged.
ContentPart announced_summary_part(const ContentPart& part) {
  // Only the summary and reasoning text kinds are emptied; a refusal or output text part keeps its
  // text here, unlike in announced_message_part.
  if (std::holds_alternative<SummaryTextContent>(part)) return SummaryTextContent{};
  if (std::holds_alternative<ReasoningTextContent>(part)) return ReasoningTextContent{};
  return part;
}

// The text the reasoning events carry for a part.
const std::string& reasoning_text_of(const ContentPart& part) {
  // Static, so the reference returned for image and file parts stays valid after the call returns.
  static const std::string empty;
  // Returns the refusal member for refusals and the text member for every other text kind; output
  // text's annotations and logprobs are not part of it.
  return std::visit(
      [](const auto& p) -> const std::string& {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, RefusalContent>) {
          return p.refusal;
        } else if constexpr (std::is_same_v<P, InputImageContent> || std::is_same_v<P, InputFileContent>) {
          return empty;
        } else {
          return p.text;
        }
      },
      static_cast<const ContentPart::variant&>(part));
}

// For each content index c the order is part added, delta, annotations, text done (or refusal
// delta and done), then part done, and finally the item done. Example: one output_text "Hi" with
// one annotation gives seven events: item added, part added, delta "Hi", annotation 0, text done,
// part done, item done.
void decompose_message(Emitter& em, std::uint64_t oi, const OutputItemMessage& m) {
  // The item is announced in_progress with no content; its parts arrive one by one through the
  // part events that follow.
  em.emit(ore::OutputItemAdded{
      .sequence_number = 0,
      .output_index = oi,
      .item = OutputItemMessage{.id = m.id, .status = ItemStatus::InProgress, .role = m.role, .content = {}}});
  for (std::uint64_t c = 0; c < m.content.size(); ++c) {
    const ContentPart& part = m.content[c];
    em.emit(ore::ContentPartAdded{.sequence_number = 0,
                                  .item_id = m.id,
                                  .output_index = oi,
                                  .content_index = c,
                                  .part = announced_message_part(part)});
    // Only output text and refusal parts get events of their own; every other kind gets just the
    // part added and part done events.
    if (auto* t = std::get_if<OutputTextContent>(&part)) {
      // An empty text sends no delta, but its done event still follows, carrying "".
      if (!t->text.empty())
        em.emit(ore::OutputTextDelta{.sequence_number = 0,
                                     .item_id = m.id,
                                     .output_index = oi,
                                     .content_index = c,
                                     .delta = t->text,
                                     .logprobs = {},
                                     .obfuscation = std::nullopt});
      // Each annotation is its own event, numbered by its position in the part, and comes after
      // the text's delta.
      for (std::uint64_t a = 0; a < t->annotations.size(); ++a)
        em.emit(ore::OutputTextAnnotationAdded{.sequence_number = 0,
                                               .item_id = m.id,
                                               .output_index = oi,
                                               .content_index = c,
                                               .annotation_index = a,
                                               .annotation = t->annotations[a]});
      // Logprobs travel only on the done event; the delta carries none.
      em.emit(ore::OutputTextDone{.sequence_number = 0,
                                  .item_id = m.id,
                                  .output_index = oi,
                                  .content_index = c,
                                  .text = t->text,
                                  .logprobs = t->logprobs});
    } else if (auto* r = std::get_if<RefusalContent>(&part)) {
      if (!r->refusal.empty())
        em.emit(ore::RefusalDelta{
            .sequence_number = 0, .item_id = m.id, .output_index = oi, .content_index = c, .delta = r->refusal});
      em.emit(ore::RefusalDone{
          .sequence_number = 0, .item_id = m.id, .output_index = oi, .content_index = c, .refusal = r->refusal});
    }
    // The part done event carries the whole part, annotations and logprobs included.
    em.emit(ore::ContentPartDone{
        .sequence_number = 0, .item_id = m.id, .output_index = oi, .content_index = c, .part = part});
  }
  // The item done event carries the message as given, with its own status and full content.
  em.emit(ore::OutputItemDone{.sequence_number = 0, .output_index = oi, .item = m});
}

// Delta and Done are aggregate-initialized by position, so both event types must list sequence
// number, item id, output index and text first, in that order; Delta takes one further member, set
// to nullopt.
template <class Delta, class Done>
void decompose_tool_call(Emitter& em, std::uint64_t oi, const OutputItem& item, const std::string& id,
                         const std::string& text) {
  // Announced through in_progress_output_item, with empty arguments (input), so the text reaches a
  // consumer only once, through the delta.
  em.emit(ore::OutputItemAdded{.sequence_number = 0, .output_index = oi, .item = in_progress_output_item(item)});
  // No delta for an empty text; the done event is sent either way.
  if (!text.empty()) em.emit(Delta{0, id, oi, text, std::nullopt});
  em.emit(Done{0, id, oi, text});
  em.emit(ore::OutputItemDone{.sequence_number = 0, .output_index = oi, .item = item});
}

// The reasoning item is announced with no summary and no content, keeping only its id and
// encrypted_content. Each summary entry gets part added, delta, text done and part done; each
// content entry gets only a delta and a done, with no part events.
void decompose_reasoning(Emitter& em, std::uint64_t oi, const OutputItemReasoning& r) {
  em.emit(ore::OutputItemAdded{
      .sequence_number = 0,
      .output_index = oi,
      .item = OutputItemReasoning{
          .id = r.id, .summary = {}, .content = std::nullopt, .encrypted_content = r.encrypted_content}});
  for (std::uint64_t k = 0; k < r.summary.size(); ++k) {
    const ContentPart& part = r.summary[k];
    // Taken before the announcement; for an image or file part it is empty, so only a text done
    // carrying "" is sent.
    const std::string& text = reasoning_text_of(part);
    em.emit(ore::ReasoningSummaryPartAdded{.sequence_number = 0,
                                           .item_id = r.id,
                                           .output_index = oi,
                                           .summary_index = k,
                                           .part = announced_summary_part(part)});
    if (!text.empty())
      em.emit(ore::ReasoningSummaryTextDelta{.sequence_number = 0,
                                             .item_id = r.id,
                                             .output_index = oi,
                                             .summary_index = k,
                                             .delta = text,
                                             .obfuscation = std::nullopt});
    em.emit(ore::ReasoningSummaryTextDone{
        .sequence_number = 0, .item_id = r.id, .output_index = oi, .summary_index = k, .text = text});
    em.emit(ore::ReasoningSummaryPartDone{
        .sequence_number = 0, .item_id = r.id, .output_index = oi, .summary_index = k, .part = part});
  }
  // Absent content sends no events at all; present but empty content sends none either.
  if (r.content) {
    for (std::uint64_t c = 0; c < r.content->size(); ++c) {
      const std::string& text = reasoning_text_of((*r.content)[c]);
      if (!text.empty())
        em.emit(ore::ReasoningDelta{.sequence_number = 0,
                                    .item_id = r.id,
                                    .output_index = oi,
                                    .content_index = c,
                                    .delta = text,
                                    .obfuscation = std::nullopt});
      em.emit(ore::ReasoningDone{
          .sequence_number = 0, .item_id = r.id, .output_index = oi, .content_index = c, .text = text});
    }
  }
  em.emit(ore::OutputItemDone{.sequence_number = 0, .output_index = oi, .item = r});
}

// The status decides which progress events are sent: in_progress always, searching for searching
// or completed, completed only for completed. Example: a completed search gives five events
// (added, in_progress, searching, completed, done); any other status gives three.
void decompose_web_search(Emitter& em, std::uint64_t oi, const OutputItem& item, const OutputItemWebSearchCall& w) {
  em.emit(ore::OutputItemAdded{.sequence_number = 0, .output_index = oi, .item = in_progress_output_item(item)});
  em.emit(ore::WebSearchCallInProgress{.sequence_number = 0, .output_index = oi, .item_id = w.id});
  if (w.status == WebSearchStatus::Searching || w.status == WebSearchStatus::Completed)
    em.emit(ore::WebSearchCallSearching{.sequence_number = 0, .output_index = oi, .item_id = w.id});
  if (w.status == WebSearchStatus::Completed)
    em.emit(ore::WebSearchCallCompleted{.sequence_number = 0, .output_index = oi, .item_id = w.id});
  em.emit(ore::OutputItemDone{.sequence_number = 0, .output_index = oi, .item = item});
}

// The copy the two header events carry: everything but the output, status
// in_progress, and none of what only the end of a stream reports.
OpenResponsesResponse header_copy(OpenResponsesResponse& r) {
  // The output is moved out before the copy so that the copy does not duplicate the item list,
  // then moved back; r is changed only in between, which is why it is taken by non-const
  // reference.
  std::vector<OutputItem> output = std::move(r.output);
  r.output.clear();
  OpenResponsesResponse h = r;
  r.output = std::move(output);
  // The header reports in_progress and drops completion time, usage, incomplete details and error,
  // whatever the response holds.
  h.status = ResponseStatus::InProgress;
  h.completed_at.reset();
  h.usage.reset();
  h.incomplete_details.reset();
  h.error.reset();
  return h;
}

}  // namespace

// Every enumerator returns inside the switch; the return after it covers a value outside the
// enumerators.
std::string_view write_response_status_name(ResponseStatus status) {
  switch (status) {
    case ResponseStatus::Completed: return "Completed";
    case ResponseStatus::Failed: return "Failed";
    case ResponseStatus::InProgress: return "InProgress";
    case ResponseStatus::Incomplete: return "Incomplete";
    case ResponseStatus::Queued: return "Queued";
  }
  return "Completed";
}

// Only function calls, custom tool calls and web search calls are rebuilt; the tool calls lose
// their arguments or input, and a web search keeps its action.
OutputItem in_progress_output_item(const OutputItem& item) {
  if (auto* f = std::get_if<OutputItemFunctionCall>(&item))
    return OutputItemFunctionCall{
        .id = f->id, .call_id = f->call_id, .name = f->name, .arguments = "", .status = ItemStatus::InProgress};
  if (auto* c = std::get_if<OutputItemCustomToolCall>(&item))
    return OutputItemCustomToolCall{
        .id = c->id, .call_id = c->call_id, .name = c->name, .input = "", .status = ItemStatus::InProgress};
  if (auto* w = std::get_if<OutputItemWebSearchCall>(&item))
    return OutputItemWebSearchCall{.id = w->id, .status = WebSearchStatus::InProgress, .action = w->action};
  return item;
}

// A new Emitter over the caller's list and counter, so the numbering continues from whatever the
// counter holds.
void decompose_open_responses_output_item(std::vector<OpenResponsesStreamEvent>& events, std::uint64_t& counter,
                                          std::uint64_t output_index, const OutputItem& item) {
  Emitter em{events, counter};
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, OutputItemMessage>) {
          decompose_message(em, output_index, v);
        } else if constexpr (std::is_same_v<V, OutputItemFunctionCall>) {
          decompose_tool_call<ore::FunctionCallArgumentsDelta, ore::FunctionCallArgumentsDone>(em, output_index, item,
                                                                                              v.id, v.arguments);
        } else if constexpr (std::is_same_v<V, OutputItemCustomToolCall>) {
          decompose_tool_call<ore::CustomToolCallInputDelta, ore::CustomToolCallInputDone>(em, output_index, item,
                                                                                          v.id, v.input);
        } else if constexpr (std::is_same_v<V, OutputItemReasoning>) {
          decompose_reasoning(em, output_index, v);
        } else if constexpr (std::is_same_v<V, OutputItemWebSearchCall>) {
          decompose_web_search(em, output_index, item, v);
        } else if constexpr (std::is_same_v<V, OutputItemUnknown>) {
          // Nothing to announce; the items after it keep their positions.
        } else {
          // The remaining kinds send only an added and a done event, both carrying the item
          // unchanged.
          em.emit(ore::OutputItemAdded{.sequence_number = 0, .output_index = output_index, .item = item});
          em.emit(ore::OutputItemDone{.sequence_number = 0, .output_index = output_index, .item = item});
        }
      },
      static_cast<const OutputItem::variant&>(item));
}

namespace {

// Makes the events of a response in order into `events`, calling flush()
// after each group (the header events, each output item, the terminal
// event), so that a caller writing them out can drop them as it goes.
template <class Flush>
std::vector<ConversionWarning> decompose_in_groups(OpenResponsesResponse response, Events& events, Flush&& flush) {
  // The response is taken by value so that the terminal event can take it by move at the end.
  std::vector<ConversionWarning> warnings;
  std::uint64_t counter = 0;
  Emitter em{events, counter};

  // The created event gets a copy and the in_progress event takes the header by move, so both
  // carry the same content.
  OpenResponsesResponse header = header_copy(response);
  em.emit(ore::ResponseCreated{.sequence_number = 0, .response = header});
  em.emit(ore::ResponseInProgress{.sequence_number = 0, .response = std::move(header)});
  flush();

  // The output index is the item's position in the list, unknown items included, so an item that
  // sends no events still takes up its index.
  for (std::uint64_t i = 0; i < response.output.size(); ++i) {
    decompose_open_responses_output_item(events, counter, i, response.output[i]);
    flush();
  }

  // Example: a queued response gives the warning "non-terminal status 'Queued' decomposed as
  // response.completed" on "status", and a completed event whose response has status completed.
  switch (response.status) {
    case ResponseStatus::Completed:
      em.emit(ore::ResponseCompleted{.sequence_number = 0, .response = std::move(response)});
      break;
    case ResponseStatus::Failed:
      em.emit(ore::ResponseFailed{.sequence_number = 0, .response = std::move(response)});
      break;
    case ResponseStatus::Incomplete:
      em.emit(ore::ResponseIncomplete{.sequence_number = 0, .response = std::move(response)});
      break;
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      warnings.push_back(ConversionWarning{
          .field = "status",
          .action = WarningAction::Changed,
          .message = "non-terminal status '" + std::string(write_response_status_name(response.status)) +
                     "' decomposed as response.completed"});
      // The status changes only after the message has been built from its old name, and before the
      // response is moved into the event.
      response.status = ResponseStatus::Completed;
      em.emit(ore::ResponseCompleted{.sequence_number = 0, .response = std::move(response)});
      break;
  }
  // The last flush hands over the group holding the terminal event.
  flush();
  return warnings;
}

}  // namespace

ConversionOutput<std::vector<OpenResponsesStreamEvent>> decompose_open_responses_response_to_stream(
    OpenResponsesResponse response) {
  ConversionOutput<std::vector<OpenResponsesStreamEvent>> out;
  // A flush that does nothing leaves every event in out.value.
  out.warnings = decompose_in_groups(std::move(response), out.value, [] {});
  return out;
}

ConversionOutput<json::Value> decompose_open_responses_response_to_json(OpenResponsesResponse response) {
  auto out = decompose_open_responses_response_to_stream(std::move(response));
  json::Array events;
  events.reserve(out.value.size());
  // Each event is converted to a JSON value in stream order; the warnings pass through unchanged.
  for (auto& e : out.value) events.push_back(write_open_responses_stream_event(e));
  return ConversionOutput<json::Value>{json::Value(std::move(events)), std::move(out.warnings)};
}

Outcome<ConversionOutput<json::Value>> decompose_open_responses_payload(std::string_view payload) {
  // A parse failure is returned as it is, with nothing decomposed.
  auto parsed = parse_open_responses_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  auto out = decompose_open_responses_response_to_json(std::move(parsed->value));
  auto warnings = std::move(parsed->warnings);
  // The parse warnings come first, followed by the decomposition's.
  warnings.insert(warnings.end(), std::make_move_iterator(out.warnings.begin()),
                  std::make_move_iterator(out.warnings.end()));
  out.warnings = std::move(warnings);
  return out;
}

Outcome<std::vector<ConversionWarning>> append_open_responses_decomposition(std::string_view payload,
                                                                           std::string& out) {
  // On a parse failure nothing is appended to out, because the return comes before the opening
  // '['.
  auto parsed = parse_open_responses_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  auto warnings = std::move(parsed->warnings);
  Events events;
  // Persists across flush calls, so that a comma goes before every event except the first of the
  // whole array.
  bool first = true;
  out += '[';
  auto more = decompose_in_groups(std::move(parsed->value), events, [&] {
    for (auto& e : events) {
      if (!first) out += ',';
      first = false;
      append_open_responses_stream_event(out, e);
    }
    // Clearing after each write keeps only one group's events in the list at a time.
    events.clear();
  });
  out += ']';
  // The decomposition's warnings are appended after the parse warnings.
  for (auto& w : more) warnings.push_back(std::move(w));
  return warnings;
}

}  // namespace qx
