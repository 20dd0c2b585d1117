/*
 * Converts Open Responses input into Anthropic messages plus an optional top-level system prompt.
 * A plain string input becomes one user message. An item list goes through InputPlacement, which
 * visits each item under an input[i] warning path and appends blocks to the running message of
 * their role, so consecutive same-role items merge into one turn. It also collects system and
 * developer instructions either as hoisted system blocks or as in-conversation system messages.
 * After the pass, check_system_placement hoists each kept system message whose position is not
 * allowed.
 */
#include "convert/anthropic/request_input_to_anthropic.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>


namespace qx {
namespace {

// Lets one std::visit take a separate lambda per alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

constexpr auto Changed = WarningAction::Changed;
constexpr auto Dropped = WarningAction::Dropped;

// A data URL becomes a base64 source with its own media type, pushing the malformed-URL warning
// under "image" when the marker is missing; any other text stays a URL source.
ImageSource image_source_from_url(std::string url, AnthropicConversionContext& ctx) {
  auto parsed = parse_data_url(std::move(url));
  if (auto* p = std::get_if<DataUrlParsed>(&parsed)) {
    if (p->warning) ctx.warnings.push_warning("image", Changed, *p->warning);
    return ImageSource::Base64{std::move(p->data), std::move(p->media_type)};
  }
  return ImageSource::Url{std::move(std::get<NotDataUrl>(parsed).url)};
}

// The mapping shared by message content blocks and tool-result blocks, whose
// Text, Image and Document alternatives take the same members: the block is
// made in its place at the end of `out` (nothing for an image without a URL
// or a file without URL or data).
template <class Block>
void append_block_from_part(InputContentPart& part, std::vector<Block>& out, AnthropicConversionContext& ctx) {
  auto append_text = [&](std::string& text) {
    typename Block::Text b;
    b.text = std::move(text);
    out.emplace_back(std::move(b));
  };
  std::visit(Overloaded{
                 [&](InputTextContent& p) { append_text(p.text); },
                 [&](OutputTextContent& p) { append_text(p.text); },
                 [&](InputImageContent& p) {
                   // An image part with no URL adds no block and no warning.
                   if (!p.image_url) return;
                   typename Block::Image b;
                   b.source = image_source_from_url(std::move(*p.image_url), ctx);
                   out.emplace_back(std::move(b));
                 },
                 [&](InputFileContent& p) {
                   auto source =
                       document_source_from_file_part(std::move(p.file_url), std::move(p.file_data), p.filename);
                   if (!source) return;
                   typename Block::Document b;
                   b.source = std::move(*source);
                   // The filename also becomes the document title; it is moved only after
                   // document_source_from_file_part has read it.
                   b.title = std::move(p.filename);
                   out.emplace_back(std::move(b));
                 },
             },
             part);
}

AnthropicInputContentBlock text_block(std::string text) {
  AnthropicTextBlock b;
  b.text = std::move(text);
  return AnthropicInputContentBlock{std::move(b)};
}

AnthropicSystemBlock system_block(std::string text) {
  return AnthropicSystemBlock{.type = "text", .text = std::move(text), .cache_control = {}};
}

// A text that does not parse (also an empty one, or one nested deeper than
// the payload limit) becomes the empty object.
json::RawValue tool_input_from_arguments(const std::string& arguments, AnthropicConversionContext& ctx) {
  // On failure the warning is pushed and the tool_use still receives an input, so the call itself
  // is kept.
  if (auto v = json::parse_raw_value(arguments)) return std::move(*v);
  ctx.warnings.push_warning("function_call.arguments", Changed, "malformed JSON arguments, replaced with empty object");
  return json::RawValue::from_canonical("{}");
}

// e.g. an item at input index 3 without a call id gets "ts_3".
std::string id_or_index(std::optional<std::string>& call_id, std::size_t index) {
  if (call_id) return std::move(*call_id);
  return "ts_" + std::to_string(index);
}

class InputPlacement {
public:
  InputPlacement(bool mid_allowed, AnthropicConversionContext& ctx) : mid_allowed_(mid_allowed), ctx_(ctx) {}

  AnthropicMessagesAndSystem run(std::vector<InputItem>&& items) {
    // Each item adds at most one message, so the item count bounds the list before any merging.
    messages_.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // index_ lets id_or_index name an item by its input position.
      index_ = i;
      ctx_.warnings.push_warning_path("input", i);
      std::visit([this](auto& item) { convert(item); }, items[i]);
      ctx_.warnings.pop_warning_path();
    }
    // Placement is checked only after every item, because validity depends on the message that
    // follows each system message.
    check_system_placement();
    AnthropicMessagesAndSystem out{std::move(messages_), std::nullopt};
    // One hoisted block gives the plain-string form of system, several give the block list, and
    // none leaves system absent.
    if (system_.size() == 1) out.system = AnthropicSystem{std::move(system_.front().text)};
    else if (!system_.empty()) out.system = AnthropicSystem{std::move(system_)};
    return out;
  }

private:
  // Adds a block to the turn of `role`: the last message when it has that
  // role, else a new message.
  void add_block(AnthropicRole role, AnthropicInputContentBlock block) {
    // A same-role last message with string content falls to the branch below, where
    // append_blocks_to_previous_anthropic_message turns the string into a text block first.
    const bool same_turn = !messages_.empty() && messages_.back().role == role;
    if (auto* list = same_turn ? std::get_if<std::vector<AnthropicInputContentBlock>>(&messages_.back().content)
                               : nullptr) {
      list->push_back(std::move(block));
      return;
    }
    std::vector<AnthropicInputContentBlock> blocks;
    blocks.push_back(std::move(block));
    if (same_turn)
      append_blocks_to_previous_anthropic_message(messages_.back(), std::move(blocks));
    else
      messages_.push_back(AnthropicMessage{.role = role, .content = AnthropicMessageContent{std::move(blocks)}});
  }

  // Each part is converted under a content[j] path; parts that give nothing are left out, so the
  // list may be shorter than parts or empty.
  std::vector<AnthropicInputContentBlock> content_blocks(std::vector<InputContentPart>& parts) {
    std::vector<AnthropicInputContentBlock> blocks;
    blocks.reserve(parts.size());
    for (std::size_t j = 0; j < parts.size(); ++j)
      append_anthropic_block_from_message_content_part(j, parts[j], blocks, ctx_);
    return blocks;
  }

  void convert(MessageItem& m) {
    // Instructions never mark the conversation as started, but every other item does, and that
    // decides whether a later instruction may stay in place.
    if (m.role == MessageRole::System || m.role == MessageRole::Developer) return instruction(m);
    started_ = true;
    auto role = m.role == MessageRole::User ? AnthropicRole::User : AnthropicRole::Assistant;
    if (auto* text = std::get_if<std::string>(&m.content))
      return push_anthropic_message_merging_role(messages_, role, std::move(*text));
    auto blocks = content_blocks(std::get<std::vector<InputContentPart>>(m.content));
    // Consecutive same-role messages share one Anthropic turn, e.g. two user messages in a row
    // become one user message holding both contents.
    if (!messages_.empty() && messages_.back().role == role)
      append_blocks_to_previous_anthropic_message(messages_.back(), std::move(blocks));
    else
      messages_.push_back(AnthropicMessage{.role = role, .content = AnthropicMessageContent{std::move(blocks)}});
  }

  // A system or developer message stays in the conversation only where the
  // model allows it and the conversation has started; else it is hoisted.
  void instruction(MessageItem& m) {
    // An instruction before any user, assistant or tool item is always hoisted, and without a
    // warning, since started_ is still false below.
    if (mid_allowed_ && started_) return keep_instruction(m);
    if (auto* text = std::get_if<std::string>(&m.content)) {
      system_.push_back(system_block(std::move(*text)));
    } else {
      auto& parts = std::get<std::vector<InputContentPart>>(m.content);
      // before counts the blocks already hoisted, so an instruction whose parts were all images or
      // files is detected and dropped.
      const auto before = system_.size();
      for (std::size_t j = 0; j < parts.size(); ++j) {
        ctx_.warnings.push_warning_path("content", j);
        std::visit(Overloaded{
                       [&](InputTextContent& p) { system_.push_back(system_block(std::move(p.text))); },
                       [&](OutputTextContent& p) { system_.push_back(system_block(std::move(p.text))); },
                       [&](InputImageContent&) {
                         ctx_.warnings.push_warning("image", Dropped, "images are not representable in Anthropic system");
                       },
                       [&](InputFileContent&) {
                         ctx_.warnings.push_warning("file", Dropped, "files are not representable in Anthropic system");
                       },
                   },
                   parts[j]);
        ctx_.warnings.pop_warning_path();
      }
      if (system_.size() == before) {
        ctx_.warnings.push_warning("content", Dropped, "instruction message had no representable Anthropic system text");
        return;
      }
    }
    // Only an instruction that came after the conversation started loses its position and is
    // reported.
    if (started_)
      ctx_.warnings.push_warning("role", Changed,
                                 "instruction message was hoisted to Anthropic system; original position not preserved "
                                 "(mid-conversation system messages require Claude Opus 4.8)");
  }

  // Builds a System-role message, merged into a directly preceding System message;
  // check_system_placement may still hoist it later.
  void keep_instruction(MessageItem& m) {
    if (auto* text = std::get_if<std::string>(&m.content))
      return push_anthropic_message_merging_role(messages_, AnthropicRole::System, std::move(*text));
    auto& parts = std::get<std::vector<InputContentPart>>(m.content);
    std::vector<AnthropicInputContentBlock> blocks;
    for (std::size_t j = 0; j < parts.size(); ++j) {
      ctx_.warnings.push_warning_path("content", j);
      std::visit(Overloaded{
                     [&](InputTextContent& p) { blocks.push_back(text_block(std::move(p.text))); },
                     [&](OutputTextContent& p) { blocks.push_back(text_block(std::move(p.text))); },
                     [&](InputImageContent&) {
                       ctx_.warnings.push_warning("image", Dropped,
                                                  "images are not representable in an Anthropic system message");
                     },
                     [&](InputFileContent&) {
                       ctx_.warnings.push_warning("file", Dropped,
                                                  "files are not representable in an Anthropic system message");
                     },
                 },
                 parts[j]);
      ctx_.warnings.pop_warning_path();
    }
    if (blocks.empty()) {
      ctx_.warnings.push_warning("content", Dropped, "mid-conversation system message had no representable text");
      return;
    }
    if (!messages_.empty() && messages_.back().role == AnthropicRole::System)
      append_blocks_to_previous_anthropic_message(messages_.back(), std::move(blocks));
    else
      messages_.push_back(
          AnthropicMessage{.role = AnthropicRole::System, .content = AnthropicMessageContent{std::move(blocks)}});
  }

  void convert(FunctionCallItem& f) {
    started_ = true;
    // Arguments are parsed before any member is moved, and malformed text gives {} with a warning.
    auto input = tool_input_from_arguments(f.arguments, ctx_);
    AnthropicToolUseBlock b;
    b.id = std::move(f.call_id);
    b.name = std::move(f.name);
    b.input = std::move(input);
    // Calls join the current assistant turn, so text followed by several calls forms one assistant
    // message.
    add_block(AnthropicRole::Assistant, std::move(b));
  }

  // A tool output becomes a tool_result in a user turn, joining a directly preceding user message.
  void convert(FunctionCallOutputItem& f) {
    started_ = true;
    AnthropicToolResultInputBlock block;
    block.tool_use_id = std::move(f.call_id);
    if (auto* text = std::get_if<std::string>(&f.output)) {
      block.content = AnthropicToolResultContent{std::move(*text)};
    } else {
      auto& parts = std::get<std::vector<InputContentPart>>(f.output);
      std::vector<AnthropicToolResultBlock> blocks;
      blocks.reserve(parts.size());
      for (std::size_t j = 0; j < parts.size(); ++j)
        append_anthropic_block_from_tool_output_part(j, parts[j], blocks, ctx_);
      // When no part converts, content stays unset rather than becoming an empty list.
      if (!blocks.empty()) block.content = AnthropicToolResultContent{std::move(blocks)};
    }
    add_block(AnthropicRole::User, std::move(block));
  }

  // Dropped items still mark the conversation as started.
  void convert(CustomToolCallItem&) {
    started_ = true;
    ctx_.warnings.push_warning("custom_tool_call", Dropped, "custom tool calls are not supported in Anthropic");
  }
  void convert(CustomToolCallOutputItem&) {
    started_ = true;
    ctx_.warnings.push_warning("custom_tool_call_output", Dropped,
                               "custom tool call outputs are not supported in Anthropic");
  }
  void convert(WebSearchCallItem&) {
    started_ = true;
    ctx_.warnings.push_warning("web_search_call", Dropped,
                               "web_search_call cannot be converted to Anthropic (missing encrypted_content)");
  }
  void convert(ItemReferenceItem&) {
    started_ = true;
    ctx_.warnings.push_warning("item_reference", Dropped, "not supported in Anthropic");
  }

  // The server tool name comes from the options, and the arguments pass through unchanged as the
  // input.
  void convert(ToolSearchCallItem& t) {
    started_ = true;
    AnthropicServerToolUseBlock b;
    b.id = id_or_index(t.call_id, index_);
    b.name = std::string(ctx_.options.tool_search_tool_name);
    b.input = std::move(t.arguments);
    add_block(AnthropicRole::Assistant, std::move(b));
  }

  void convert(ToolSearchOutputItem& t) {
    started_ = true;
    std::string tool_use_id = id_or_index(t.call_id, index_);
    std::vector<std::string> names;
    names.reserve(t.tools.size());
    // Only function tools contribute names; any other tool is dropped with a warning naming its
    // variant index.
    for (auto& tool : t.tools) {
      if (auto* f = std::get_if<FunctionTool>(&tool)) {
        names.push_back(std::move(f->name));
      } else {
        ctx_.warnings.push_formatted_warning(
            "tool_search_output", Dropped,
            "only function tools can be referenced, dropped Discriminant(" + std::to_string(tool.index()) + ")");
      }
    }
    // Client execution answers with a tool_result of tool references; server execution answers
    // with a tool search result block. Both go into a user turn.
    if (t.execution == ToolSearchExecution::Client) {
      std::vector<AnthropicToolResultBlock> refs;
      refs.reserve(names.size());
      for (auto& n : names) refs.push_back(AnthropicToolResultBlock::ToolReference{std::move(n)});
      AnthropicToolResultInputBlock b;
      b.tool_use_id = std::move(tool_use_id);
      b.content = AnthropicToolResultContent{std::move(refs)};
      add_block(AnthropicRole::User, std::move(b));
      return;
    }
    AnthropicToolSearchToolSearchResult result;
    result.tool_references.reserve(names.size());
    for (auto& n : names) {
      AnthropicToolReference ref;
      ref.tool_name = std::move(n);
      result.tool_references.push_back(std::move(ref));
    }
    AnthropicToolSearchToolResultBlock b;
    b.tool_use_id = std::move(tool_use_id);
    b.content = AnthropicToolSearchToolResultContent{std::move(result)};
    add_block(AnthropicRole::User, std::move(b));
  }

  void convert(ReasoningItem& r) {
    started_ = true;
    // With stripping on, reasoning is dropped silently, yet the item still marks the conversation
    // as started.
    if (ctx_.options.strip_encrypted_reasoning) return;
    // An empty encrypted_content counts as no signature.
    bool has_signature = r.encrypted_content && !r.encrypted_content->empty();
    // Four cases: no summary and no signature is dropped; a signature alone gives redacted
    // thinking; a summary without a signature is dropped; both give a thinking block.
    if (r.summary.empty()) {
      if (!has_signature) return ctx_.warnings.push_warning("reasoning", Dropped, "empty reasoning item");
      return add_block(AnthropicRole::Assistant, AnthropicRedactedThinkingBlock{std::move(*r.encrypted_content)});
    }
    if (!has_signature)
      return ctx_.warnings.push_warning(
          "reasoning", Dropped, "reasoning summary cannot be converted to Anthropic thinking without a signature");
    std::string thinking;
    // Summary texts are joined with newlines, e.g. "a" and "b" give "a\nb".
    for (std::size_t k = 0; k < r.summary.size(); ++k) {
      if (k) thinking += '\n';
      thinking += r.summary[k].text;
    }
    add_block(AnthropicRole::Assistant,
              AnthropicThinkingBlock{.thinking = std::move(thinking), .signature = std::move(*r.encrypted_content)});
  }

  // A system message keeps its place only after a user turn (or an assistant
  // turn ending in a server tool call) and as the last message or before an
  // assistant turn; any other is hoisted, and the turns it separated merge.
  // The kept messages move to a new list in one pass, so that many hoisted
  // messages cost no more than few; without a system message there is
  // nothing to place.
  void check_system_placement() {
    if (std::none_of(messages_.begin(), messages_.end(),
                     [](const AnthropicMessage& m) { return m.role == AnthropicRole::System; }))
      return;
    std::vector<AnthropicMessage> kept;
    kept.reserve(messages_.size());
    std::size_t j = 0;
    while (j < messages_.size()) {
      // A non-system message is always kept; a system message only when placement_valid accepts
      // it.
      if (messages_[j].role != AnthropicRole::System || placement_valid(kept, j)) {
        kept.push_back(std::move(messages_[j++]));
        continue;
      }
      // After a hoist, the next message merges into kept.back() when the roles match. e.g.
      // assistant text, system, assistant becomes one assistant message, and j then skips past the
      // merged message.
      hoist(std::move(messages_[j++]));
      if (!kept.empty() && j < messages_.size() && kept.back().role == messages_[j].role) {
        std::vector<AnthropicInputContentBlock> blocks;
        if (auto* text = std::get_if<std::string>(&messages_[j].content))
          blocks.push_back(text_block(std::move(*text)));
        else
          blocks = std::move(std::get<std::vector<AnthropicInputContentBlock>>(messages_[j].content));
        append_blocks_to_previous_anthropic_message(kept.back(), std::move(blocks));
        ++j;
      }
    }
    messages_ = std::move(kept);
  }

  // Message j of the input list, with `kept` holding what now comes before it.
  bool placement_valid(const std::vector<AnthropicMessage>& kept, std::size_t j) const {
    // A system message with nothing kept before it, such as the first message, is always hoisted.
    if (kept.empty()) return false;
    const auto& before = kept.back();
    bool after_turn = before.role == AnthropicRole::User;
    if (before.role == AnthropicRole::Assistant) {
      auto* blocks = std::get_if<std::vector<AnthropicInputContentBlock>>(&before.content);
      // After an assistant turn, only a trailing server tool call qualifies; an assistant message
      // with string content never does.
      after_turn = blocks && !blocks->empty() && std::holds_alternative<AnthropicServerToolUseBlock>(blocks->back());
    }
    // The test looks at the next input message, e.g. user, system, assistant keeps the system
    // message, while user, system, user hoists it.
    return after_turn && (j + 1 == messages_.size() || messages_[j + 1].role == AnthropicRole::Assistant);
  }

  // Text blocks become system blocks and any other block is dropped with its own warning; one
  // placement warning follows for each hoisted message.
  void hoist(AnthropicMessage message) {
    if (auto* text = std::get_if<std::string>(&message.content)) {
      system_.push_back(system_block(std::move(*text)));
    } else {
      for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(message.content)) {
        if (auto* t = std::get_if<AnthropicTextBlock>(&block))
          system_.push_back(system_block(std::move(t->text)));
        else
          ctx_.warnings.push_warning("messages", Dropped,
                                     "non-text block in hoisted system message is not representable in Anthropic system");
      }
    }
    ctx_.warnings.push_warning("messages", Changed,
                               "mid-conversation system message has invalid placement (must follow a user turn and be "
                               "last or precede an assistant turn); hoisted to top-level system");
  }

  // The Anthropic messages built so far, with same-role neighbours merged.
  std::vector<AnthropicMessage> messages_;
  // Hoisted instruction texts, in the order they were met.
  std::vector<AnthropicSystemBlock> system_;
  bool mid_allowed_;
  // Set by the first non-instruction item and never reset.
  bool started_ = false;
  std::size_t index_ = 0;
  // Borrowed: the context must outlive the placement.
  AnthropicConversionContext& ctx_;
};

}  // namespace

AnthropicMessagesAndSystem anthropic_messages_from_open_responses_input(OpenResponsesInput input,
                                                                        bool mid_conversation_system_allowed,
                                                                        AnthropicConversionContext& ctx) {
  // A string input has no items, so no system prompt comes from it and no warnings are pushed.
  if (auto* text = std::get_if<std::string>(&input)) {
    AnthropicMessagesAndSystem out;
    out.messages.push_back(
        AnthropicMessage{.role = AnthropicRole::User, .content = AnthropicMessageContent{std::move(*text)}});
    return out;
  }
  return InputPlacement(mid_conversation_system_allowed, ctx).run(std::move(std::get<std::vector<InputItem>>(input)));
}

void append_anthropic_block_from_message_content_part(std::size_t index, InputContentPart& part,
                                                      std::vector<AnthropicInputContentBlock>& out,
                                                      AnthropicConversionContext& ctx) {
  // The content[index] path wraps the shared mapping, so warnings from the image source land under
  // it.
  ctx.warnings.push_warning_path("content", index);
  append_block_from_part(part, out, ctx);
  ctx.warnings.pop_warning_path();
}

void append_anthropic_block_from_tool_output_part(std::size_t index, InputContentPart& part,
                                                  std::vector<AnthropicToolResultBlock>& out,
                                                  AnthropicConversionContext& ctx) {
  // The same mapping as for message content, but warnings land under output[index].
  ctx.warnings.push_warning_path("output", index);
  append_block_from_part(part, out, ctx);
  ctx.warnings.pop_warning_path();
}

void append_blocks_to_previous_anthropic_message(AnthropicMessage& message,
                                                 std::vector<AnthropicInputContentBlock> blocks) {
  if (auto* list = std::get_if<std::vector<AnthropicInputContentBlock>>(&message.content)) {
    // Room for all of them at once, grown at least twofold: a message that
    // grows block by block is not copied whole on every append.
    if (list->capacity() < list->size() + blocks.size())
      list->reserve(std::max(list->size() + blocks.size(), 2 * list->capacity()));
    for (auto& b : blocks) list->push_back(std::move(b));
    return;
  }
  // A string content is first turned into a text block so the new blocks can follow it, e.g. "hi"
  // plus one block gives two blocks.
  std::vector<AnthropicInputContentBlock> list;
  list.reserve(blocks.size() + 1);
  list.push_back(text_block(std::move(std::get<std::string>(message.content))));
  for (auto& b : blocks) list.push_back(std::move(b));
  message.content = AnthropicMessageContent{std::move(list)};
}

void push_anthropic_message_merging_role(std::vector<AnthropicMessage>& messages, AnthropicRole role,
                                         std::string text) {
  // e.g. a user text after a user message becomes a text block appended to it; otherwise a new
  // message keeps the plain string.
  if (!messages.empty() && messages.back().role == role) {
    std::vector<AnthropicInputContentBlock> blocks;
    blocks.push_back(text_block(std::move(text)));
    append_blocks_to_previous_anthropic_message(messages.back(), std::move(blocks));
    return;
  }
  messages.push_back(AnthropicMessage{.role = role, .content = AnthropicMessageContent{std::move(text)}});
}

}  // namespace qx
