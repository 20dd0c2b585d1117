/*
 * Gathers the chunks of one Chat Completions stream, fed one at a time, into a single complete
 * response. feed copies the header from the first chunk, keeps usage from chunks without choices,
 * and appends the first choice's text and tool-call deltas to member buffers. finalize moves those
 * buffers into one assistant message inside one choice. begin_call records enough state that
 * roll_back_call can undo everything one feed changed. finalize moves the buffers out, so the
 * lifecycle member must refuse any feed after it.
 */
#include "chat_completions_openai/collect.hpp"

#include <utility>

namespace qx {

namespace {

// An absent piece adds nothing, and so does a present empty one.
void append_if(std::string& to, const std::optional<std::string>& piece) {
  if (piece) to += *piece;
}

// An empty collected text becomes absent, so a stream that sent no text of that kind (or only
// empty deltas) leaves the message member unset rather than "".
std::optional<std::string> non_empty(std::string&& s) {
  if (s.empty()) return std::nullopt;
  return std::move(s);
}

}  // namespace

// The lifecycle check comes first, so a feed after finalize fails before any member is touched.
Outcome<void> ChatCompletionsCollector::feed(Event&& chunk) {
  if (auto st = lifecycle_.check_feed(); !st) return st;
  lifecycle_.mark_received();

  // The header is taken only once, with id_ as the marker, so later chunks' ids, models and times
  // are ignored. object_ always gets the non-chunk name, whatever the chunk itself said.
  if (!id_) {
    id_ = std::move(chunk.id);
    model_ = std::move(chunk.model);
    system_fingerprint_ = std::move(chunk.system_fingerprint);
    service_tier_ = std::move(chunk.service_tier);
    object_ = "chat.completion";
    created_ = chunk.created;
  }

  // A chunk without choices contributes only usage. A later usage chunk replaces an earlier one,
  // one without usage keeps it, and usage on chunks that do have choices is ignored.
  if (chunk.choices.empty()) {
    if (chunk.usage) usage_ = std::move(chunk.usage);
    return {};
  }
  // Warned once per collector. Example: a chunk with 3 choices gives "stream chunk has 3 choices;
  // ...". Choices after the first are ignored in every chunk, and front() is taken whatever its
  // index member says.
  if (chunk.choices.size() > 1 && !choices_warned_) {
    choices_warned_ = true;
    warnings_.push_back(ConversionWarning{.field = "choices",
                                          .action = WarningAction::Changed,
                                          .message = "stream chunk has " + std::to_string(chunk.choices.size()) +
                                                     " choices; only the first is collected, rest dropped"});
  }

  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs && !logprobs_warned_) {
    logprobs_warned_ = true;
    warnings_.push_back(ConversionWarning{.field = "logprobs",
                                          .action = WarningAction::Dropped,
                                          .message = "per-token logprobs dropped; not collected into the response"});
  }
  // Each finish reason overwrites the previous one, so the last one wins. finish_seen_ decides the
  // missing-finish warning in finalize.
  if (choice.finish_reason) {
    finish_reason_ = choice.finish_reason;
    finish_seen_ = true;
  }

  ChatCompletionsStreamDelta& delta = choice.delta;
  // The role comes from the first delta that carried one; later roles are ignored.
  if (delta.role && !role_) role_ = std::move(delta.role);
  append_if(content_, delta.content);
  append_if(reasoning_, delta.reasoning_content);
  append_if(refusal_, delta.refusal);
  if (delta.tool_calls)
    for (auto& call : *delta.tool_calls) add_tool_call_delta(std::move(call));
  return {};
}

// Deltas are matched by their index, never by id. An existing entry only grows its text; a later
// name, id or type is ignored, and which member is appended follows the kind fixed when the entry
// was created. The old length is logged before appending so that roll_back_call can truncate back
// to it.
void ChatCompletionsCollector::add_tool_call_delta(ChatCompletionsStreamToolCall&& delta) {
  using Kind = ChatCompletionsCollectedToolCall::Kind;
  if (auto found = tool_calls_.find(delta.index); found != tool_calls_.end()) {
    auto& entry = found->second;
    undo_.tool_calls.emplace_back(delta.index, entry.text.size());
    if (entry.kind == Kind::Function) {
      if (delta.function) append_if(entry.text, delta.function->arguments);
    } else if (delta.custom) {
      append_if(entry.text, delta.custom->input);
    }
    return;
  }
  // A new index can only start a call when it has an id; without one the delta is dropped with a
  // warning.
  if (!delta.id) {
    warnings_.push_back(ConversionWarning{.field = "tool_calls",
                                          .action = WarningAction::Dropped,
                                          .message = "tool_call delta at index " + std::to_string(delta.index) +
                                                     " has no id and no existing entry, dropped"});
    return;
  }
  // A missing type means function. Example: {index:0,id:"a",function:{name:"f",arguments:"{"}}
  // creates entry 0 with text "{"; a later {index:0,function:{arguments:"}"}} makes it "{}".
  const std::string type = delta.type ? *delta.type : "function";
  ChatCompletionsCollectedToolCall entry;
  entry.id = std::move(*delta.id);
  if (type == "function") {
    entry.kind = Kind::Function;
    if (delta.function) {
      if (delta.function->name) entry.name = std::move(*delta.function->name);
      if (delta.function->arguments) entry.text = std::move(*delta.function->arguments);
    }
  } else if (type == "custom") {
    entry.kind = Kind::Custom;
    if (delta.custom) {
      if (delta.custom->name) entry.name = std::move(*delta.custom->name);
      if (delta.custom->input) entry.text = std::move(*delta.custom->input);
    }
  } else {
    warnings_.push_back(ConversionWarning{
        .field = "tool_calls",
        .action = WarningAction::Dropped,
        .message = "unknown tool_call type '" + type + "' at index " + std::to_string(delta.index) + ", dropped"});
    return;
  }
  // npos marks an entry created by this call, so a rollback erases it rather than truncating it.
  undo_.tool_calls.emplace_back(delta.index, std::string::npos);
  tool_calls_.emplace(delta.index, std::move(entry));
}

void ChatCompletionsCollector::begin_call() noexcept {
  undo_.small.save(*this);
  // The header and the role are only ever set while absent. If one was absent at the start,
  // anything present at rollback came from this call.
  undo_.had_header = id_.has_value();
  undo_.had_role = role_.has_value();
  undo_.content.begin(content_);
  undo_.reasoning.begin(reasoning_);
  undo_.refusal.begin(refusal_);
  undo_.warnings.begin(warnings_);
  // Cleared so that the log holds only this call's tool-call changes.
  undo_.tool_calls.clear();
}

// Nothing to do: the next begin_call overwrites the undo records.
void ChatCompletionsCollector::commit_call() noexcept {}

void ChatCompletionsCollector::roll_back_call() noexcept {
  undo_.small.restore(*this);
  // created_ is restored with the small state; the other header members are cleared only when this
  // call set them.
  if (!undo_.had_header) {
    id_.reset();
    object_.reset();
    model_.reset();
    system_fingerprint_.reset();
    service_tier_.reset();
  }
  if (!undo_.had_role) role_.reset();
  undo_.content.restore(content_);
  undo_.reasoning.restore(reasoning_);
  undo_.refusal.restore(refusal_);
  undo_.warnings.restore(warnings_);
  // Latest first, so a call that added a tool call and then appended to it
  // ends by removing it.
  for (auto it = undo_.tool_calls.rbegin(); it != undo_.tool_calls.rend(); ++it) {
    auto found = tool_calls_.find(it->first);
    // A record whose entry is no longer present is skipped.
    if (found == tool_calls_.end()) continue;
    if (it->second == std::string::npos)
      tool_calls_.erase(found);
    else
      found->second.text.resize(it->second);
  }
  undo_.tool_calls.clear();
}

// Defaults cover a stream that sent nothing: role "assistant", empty id and model, created 0. The
// single choice always has index 0. Tool calls come out in ascending index order because
// tool_calls_ is a std::map, so calls at indices 2 then 0 are written [0, 2].
Outcome<ConversionOutput<ChatCompletionsOpenAiResponse>> ChatCompletionsCollector::finalize() {
  if (auto st = lifecycle_.begin_finalize(); !st) return failure(std::move(st.error()));

  ChatCompletionsAssistantMessage message;
  message.role = role_ ? std::move(*role_) : "assistant";
  message.content = non_empty(std::move(content_));
  message.reasoning_content = non_empty(std::move(reasoning_));
  message.refusal = non_empty(std::move(refusal_));
  if (!tool_calls_.empty()) {
    std::vector<ChatCompletionsToolCall> calls;
    calls.reserve(tool_calls_.size());
    for (auto& [index, call] : tool_calls_) {
      if (call.kind == ChatCompletionsCollectedToolCall::Kind::Function)
        calls.emplace_back(
            ChatCompletionsToolCall::Function{std::move(call.id), {std::move(call.name), std::move(call.text)}});
      else
        calls.emplace_back(
            ChatCompletionsToolCall::Custom{std::move(call.id), {std::move(call.name), std::move(call.text)}});
    }
    tool_calls_.clear();
    message.tool_calls = std::move(calls);
  }

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.message = std::move(message);
  choice.finish_reason = finish_reason_;

  ConversionOutput<ChatCompletionsOpenAiResponse> out;
  auto& r = out.value;
  r.id = id_ ? std::move(*id_) : std::string();
  r.object = object_ ? std::move(*object_) : "chat.completion";
  r.created = created_.value_or(0);
  r.model = model_ ? std::move(*model_) : std::string();
  r.choices.push_back(std::move(choice));
  r.usage = std::move(usage_);
  r.system_fingerprint = std::move(system_fingerprint_);
  r.service_tier = std::move(service_tier_);
  // The warnings are moved out and the member is left empty.
  out.warnings = std::exchange(warnings_, {});
  // Added after the collected warnings, so it is always last.
  if (!finish_seen_)
    out.append_warning("finish_reason", WarningAction::Changed, "stream ended without a finish_reason chunk");
  return out;
}

// Returns a fresh collector that has no chunks.
std::unique_ptr<ResponseCollector> make_chat_completions_collector() {
  return std::make_unique<TypedResponseCollector<ChatCompletionsCollector>>();
}

}  // namespace qx
