/*
 * Turns the messages of an Anthropic Messages request into Open Responses input items. MessageWalk
 * visits each message's blocks in order: text, image, document and search result blocks collect in
 * the builder's pending list, and every other kind of block first closes that list into a message
 * item of the current role, then adds its own item. Server tool use blocks for web search and tool
 * search are held in the walk until their result block arrives. A held call with no result is
 * emitted as an in-progress call after the last message.
 */
#include "convert/anthropic/request_messages_from_anthropic.hpp"

#include <utility>

#include "convert/anthropic/shared.hpp"
#include "json/write.hpp"

namespace qx {
namespace {

// Merges several lambdas into one visitor for std::visit, so each alternative picks its own
// overload.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The enum maps one to one; the trailing return only handles a value outside the listed
// enumerators, which falls back to User.
MessageRole message_role(AnthropicRole role) {
  switch (role) {
    case AnthropicRole::User: return MessageRole::User;
    case AnthropicRole::Assistant: return MessageRole::Assistant;
    case AnthropicRole::System: return MessageRole::System;
  }
  return MessageRole::User;
}

InputContentPart input_text(std::string text) { return InputContentPart{InputTextContent{std::move(text)}}; }

InputContentPart input_image(ImageSource source) {
  InputImageContent image;
  image.image_url = url_from_anthropic_source(std::move(source));
  return InputContentPart{std::move(image)};
}

// The server tool calls waiting for their result blocks.
struct HeldWebSearch {
  std::string id;
  std::optional<std::string> query;
};
struct HeldToolSearch {
  std::string id;
  // Kept raw so it can become the tool search call's arguments unchanged.
  json::RawValue input;
};

// Used once per conversion; it keeps references to the builder and context, so both must outlive
// it.
class MessageWalk {
public:
  MessageWalk(OpenResponsesInputBuilder& builder, AnthropicConversionContext& ctx) : b_(builder), ctx_(ctx) {}

  // Each message is closed at its end, so parts never cross messages: two consecutive user
  // messages still give two message items. The warning path gives each warning its "messages[i]"
  // prefix.
  void run(std::vector<AnthropicMessage>& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
      ctx_.warnings.push_warning_path("messages", i);
      role_ = message_role(messages[i].role);
      auto& content = messages[i].content;
      if (auto* text = std::get_if<std::string>(&content)) {
        text_part(std::move(*text));
      } else {
        for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(content))
          std::visit([this](auto& b) { convert(b); }, block);
      }
      close();
      ctx_.warnings.pop_warning_path();
    }
    // A web search call whose result never came is emitted in progress, with its query and no
    // sources.
    if (web_search_) {
      WebSearchCallItem item;
      item.id = std::move(web_search_->id);
      item.status = WebSearchStatus::InProgress;
      item.action =
          WebSearchAction{WebSearchSearch{.query = std::move(web_search_->query), .queries = {}, .sources = {}}};
      b_.items.push_back(InputItem{std::move(item)});
    }
    if (tool_search_) push_tool_search_call(std::move(tool_search_->id), std::move(tool_search_->input), ItemStatus::InProgress);
  }

private:
  // Closing with role_ is correct only because role_ is set at the start of each message and every
  // close happens while that message is walked.
  void close() { push_open_responses_message_item(b_, role_); }

  // Assistant text becomes output_text and all other roles get input_text.
  void text_part(std::string text) {
    if (role_ == MessageRole::Assistant) {
      OutputTextContent part;
      part.text = std::move(text);
      b_.pending.push_back(InputContentPart{std::move(part)});
    } else {
      b_.pending.push_back(input_text(std::move(text)));
    }
  }

  void convert(AnthropicTextBlock& t) { text_part(std::move(t.text)); }
  void convert(AnthropicImageBlock& i) { b_.pending.push_back(input_image(std::move(i.source))); }
  void convert(AnthropicDocumentBlock& d) {
    b_.pending.push_back(open_responses_part_from_anthropic_document(std::move(d.source), std::move(d.title)));
  }
  // The title comes first, then each text on its own line: title "A" with texts "x" and "y" gives
  // "A\nx\ny".
  void convert(AnthropicSearchResultBlock& s) { b_.pending.push_back(join_text_blocks(std::move(s.title), s.content)); }

  // Closing first keeps any text before the call ahead of it in item order. The raw JSON input
  // becomes the arguments string.
  void convert(AnthropicToolUseBlock& t) {
    close();
    FunctionCallItem item;
    item.call_id = std::move(t.id);
    item.name = std::move(t.name);
    item.arguments = t.input.take_text();
    b_.items.push_back(InputItem{std::move(item)});
  }

  // The id is copied, not moved, because a tool search output item may need it again below.
  void convert(AnthropicToolResultInputBlock& t) {
    close();
    FunctionCallOutputItem item;
    item.call_id = t.tool_use_id;
    // Default output: an empty string is what remains when there is no content, or when the blocks
    // yield no parts (only tool references).
    item.output = FunctionCallOutputValue{std::string()};
    std::vector<std::string> names;
    if (t.content) {
      if (auto* text = std::get_if<std::string>(&*t.content)) {
        item.output = FunctionCallOutputValue{std::move(*text)};
      } else {
        auto& blocks = std::get<std::vector<AnthropicToolResultBlock>>(*t.content);
        std::vector<InputContentPart> parts;
        parts.reserve(blocks.size());
        for (auto& block : blocks) {
          std::visit(Overloaded{
                         [&](AnthropicToolResultText& x) { parts.push_back(input_text(std::move(x.text))); },
                         [&](AnthropicToolResultImage& x) { parts.push_back(input_image(std::move(x.source))); },
                         [&](AnthropicToolResultDocument& x) {
                           parts.push_back(
                               open_responses_part_from_anthropic_document(std::move(x.source), std::move(x.title)));
                         },
                         [&](AnthropicToolResultSearchResult& x) {
                           parts.push_back(join_text_blocks(std::move(x.title), x.content));
                         },
                         [&](AnthropicToolResultToolReference& x) { names.push_back(std::move(x.tool_name)); },
                     },
                     block);
        }
        if (!parts.empty()) item.output = FunctionCallOutputValue{std::move(parts)};
      }
    }
    b_.items.push_back(InputItem{std::move(item)});
    // Tool references in a client tool result become a client-executed tool search output under
    // the same call id, placed after the function call output.
    if (!names.empty()) {
      ToolSearchOutputItem out;
      out.call_id = std::move(t.tool_use_id);
      out.tools = function_tools_from_tool_names(std::move(names));
      out.status = ItemStatus::Completed;
      out.execution = ToolSearchExecution::Client;
      b_.items.push_back(InputItem{std::move(out)});
    }
  }

  void convert(AnthropicThinkingBlock& t) {
    close();
    ReasoningItem item;
    item.summary.push_back(SummaryContent{.type = SummaryContentType::SummaryText, .text = std::move(t.thinking)});
    // The signature survives as encrypted_content unless the options strip encrypted reasoning.
    if (!ctx_.options.strip_encrypted_reasoning) item.encrypted_content = std::move(t.signature);
    b_.items.push_back(InputItem{std::move(item)});
  }

  void convert(AnthropicRedactedThinkingBlock& r) {
    // With stripping, redacted thinking carries nothing else, so it is skipped without closing;
    // pending parts keep gathering across it.
    if (ctx_.options.strip_encrypted_reasoning) return;
    close();
    ReasoningItem item;
    item.encrypted_content = std::move(r.data);
    b_.items.push_back(InputItem{std::move(item)});
  }

  // Only holds the call, so nothing is closed here; a later server tool use of the same kind
  // replaces the held one.
  void convert(AnthropicServerToolUseBlock& s) {
    if (s.name == "web_search") {
      web_search_ = HeldWebSearch{std::move(s.id), web_search_query(s.input)};
    } else if (s.name.starts_with("tool_search_tool")) {
      tool_search_ = HeldToolSearch{std::move(s.id), std::move(s.input)};
    } else {
      ctx_.warnings.push_formatted_warning("server_tool_use", WarningAction::Dropped,
                                          "unsupported server tool '" + s.name + "'");
    }
  }

  void convert(AnthropicWebSearchToolResultBlock& w) {
    close();
    std::optional<std::string> query;
    // The held query is used only when the ids match, but the held call is cleared either way.
    if (web_search_ && web_search_->id == w.tool_use_id) query = std::move(web_search_->query);
    web_search_.reset();
    auto found = open_responses_sources_from_web_search_result(w.content, ctx_.warnings);
    WebSearchCallItem item;
    item.id = std::move(w.tool_use_id);
    item.status = found.status;
    item.action =
        WebSearchAction{WebSearchSearch{.query = std::move(query), .queries = {}, .sources = std::move(found.sources)}};
    b_.items.push_back(InputItem{std::move(item)});
  }

  // On error the call is emitted incomplete with a warning and no output item; on success a
  // completed call is followed by a server-executed output listing the referenced tools.
  void convert(AnthropicToolSearchToolResultBlock& t) {
    close();
    json::RawValue arguments;
    if (tool_search_ && tool_search_->id == t.tool_use_id) arguments = std::move(tool_search_->input);
    tool_search_.reset();
    if (auto* error = std::get_if<AnthropicToolSearchToolResultError>(&t.content)) {
      ctx_.warnings.push_formatted_warning("tool_search_tool_result", WarningAction::Changed,
                                          "tool search failed with error: " + error->error_code);
      push_tool_search_call(std::move(t.tool_use_id), std::move(arguments), ItemStatus::Incomplete);
      return;
    }
    auto& result = std::get<AnthropicToolSearchToolSearchResult>(t.content);
    // The id is copied here because the output item below takes it next.
    push_tool_search_call(t.tool_use_id, std::move(arguments), ItemStatus::Completed);
    ToolSearchOutputItem out;
    out.call_id = std::move(t.tool_use_id);
    out.tools = function_tools_from_tool_references(result.tool_references);
    out.status = ItemStatus::Completed;
    out.execution = ToolSearchExecution::Server;
    b_.items.push_back(InputItem{std::move(out)});
  }

  void push_tool_search_call(std::string id, json::RawValue arguments, ItemStatus status) {
    ToolSearchCallItem call;
    call.id = std::move(id);
    call.arguments = std::move(arguments);
    call.execution = ToolSearchExecution::Server;
    call.status = status;
    b_.items.push_back(InputItem{std::move(call)});
  }

  OpenResponsesInputBuilder& b_;
  AnthropicConversionContext& ctx_;
  // Only a starting value; each message in run() overwrites it.
  MessageRole role_ = MessageRole::User;
  std::optional<HeldWebSearch> web_search_;
  std::optional<HeldToolSearch> tool_search_;
};

}  // namespace

void open_responses_input_from_anthropic_messages(OpenResponsesInputBuilder& builder,
                                                  std::vector<AnthropicMessage> messages,
                                                  AnthropicConversionContext& ctx) {
  MessageWalk(builder, ctx).run(messages);
}

void push_open_responses_message_item(OpenResponsesInputBuilder& builder, MessageRole role) {
  if (builder.pending.empty()) return;
  MessageItem item;
  item.role = role;
  auto& pending = builder.pending;
  // Alternatives 0 and 1 of the part variant are taken as input_text and output_text.
  if (pending.size() == 1 && pending.front().index() <= 1) {
    // input_text or output_text alone: plain text content
    item.content = InputContent{std::visit(
        [](auto& p) -> std::string {
          // The else branch only lets the lambda compile for alternatives without a text member.
          if constexpr (requires { p.text; }) return std::move(p.text);
          else return {};
        },
        pending.front())};
    pending.clear();
  } else {
    // Moves the parts into the item and leaves pending empty in one step.
    item.content = InputContent{std::exchange(pending, {})};
  }
  builder.items.push_back(InputItem{std::move(item)});
}

std::string url_from_anthropic_source(ImageSource source) {
  // Example: media_type "image/png" with data "AAA" gives "data:image/png;base64,AAA".
  if (auto* url = std::get_if<ImageSourceUrl>(&source)) return std::move(url->url);
  auto& b = std::get<ImageSourceBase64>(source);
  std::string out;
  // 5 is the length of "data:" and 8 of ";base64,".
  out.reserve(5 + b.media_type.size() + 8 + b.data.size());
  out += "data:";
  out += b.media_type;
  out += ";base64,";
  out += b.data;
  return out;
}

InputContentPart join_text_blocks(std::string title, std::vector<AnthropicSearchResultText>& texts) {
  for (auto& t : texts) {
    title += '\n';
    title += t.text;
  }
  return input_text(std::move(title));
}

InputContentPart open_responses_part_from_anthropic_document(DocumentSource source, std::optional<std::string> title) {
  InputFileContent file;
  file.filename = std::move(title);
  // Dispatch by index relies on the alternative order: base64, plain text, url, then content.
  switch (source.index()) {
    case 0: file.file_data = std::move(std::get<DocumentSourceBase64>(source).data); break;
    case 1: file.file_data = std::move(std::get<DocumentSourcePlainText>(source).data); break;
    case 2: file.file_url = std::move(std::get<DocumentSourceUrl>(source).url); break;
    default: {
      auto& content = std::get<DocumentSourceContent>(source).content;
      // Content sources become input_text, and the title is not kept.
      if (auto* text = std::get_if<std::string>(&content)) return input_text(std::move(*text));
      std::string joined;
      bool first = true;
      // Only text blocks are joined, one per line; other block kinds are skipped.
      for (auto& block : std::get<std::vector<AnthropicInputContentBlock>>(content)) {
        auto* t = std::get_if<AnthropicTextBlock>(&block);
        if (!t) continue;
        if (!first) joined += '\n';
        joined += t->text;
        first = false;
      }
      return input_text(std::move(joined));
    }
  }
  return InputContentPart{std::move(file)};
}

std::vector<Tool> function_tools_from_tool_names(std::vector<std::string> names) {
  std::vector<Tool> out;
  out.reserve(names.size());
  for (auto& n : names) {
    FunctionTool tool;
    tool.name = std::move(n);
    out.push_back(Tool{std::move(tool)});
  }
  return out;
}

}  // namespace qx
