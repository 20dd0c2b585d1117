// A complete Open Responses response into a Chat Completions response with
// one choice. Every output item is folded into one assistant message: texts,
// refusals and reasoning are joined line by line, annotations move with
// their text, function and custom tool calls become tool calls; what a Chat
// Completions message cannot hold is dropped with a warning naming the item
// by its position ("output[2].status"). Never fails.
#pragma once

#include <string>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

ConversionOutput<ChatCompletionsOpenAiResponse> open_responses_response_to_chat_completions(
    OpenResponsesResponse&& response);

ChatCompletionsAssistantMessage open_responses_output_to_chat_completions_message(std::vector<OutputItem> output,
                                                                                   WarningContext& warnings);

// Adds one output_text part to the joined content and the annotation list,
// moving each annotation by the byte offset of the part's text there.
void merge_output_text_part(std::string text, std::vector<Annotation> annotations, std::vector<LogProb> logprobs,
                            std::string& joined_text, std::vector<ChatCompletionsAnnotation>& joined_annotations,
                            WarningContext& warnings);

// Adds one part of a reasoning item's summary or content where its kind
// belongs: reasoning text to the reasoning, output text to the content,
// refusals to the refusal.
void merge_reasoning_part(ContentPart part, std::string& joined_reasoning, std::string& joined_text,
                          std::vector<ChatCompletionsAnnotation>& joined_annotations, std::string& joined_refusal,
                          WarningContext& warnings);

}  // namespace qx
