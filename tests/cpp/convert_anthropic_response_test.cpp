// The Anthropic response conversions both ways, compared whole: the written
// target response (or its items) and the full warning list, as the module
// returns them; refusals; nested argument text beyond the nesting limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "anthropic/response.hpp"
#include "convert/anthropic/response_from_anthropic.hpp"
#include "convert/anthropic/response_to_anthropic.hpp"
#include "convert/open_responses_id.hpp"
#include "json/write.hpp"
#include "open_responses/response.hpp"

namespace qx {
namespace {

// Tests both directions of the Anthropic response conversion by comparing the module's written
// JSON text, whole, against expected strings. Three tables drive loops. The first holds Anthropic
// content lists wrapped in a fixed message. The second holds whole Anthropic payloads. The third
// holds whole Open Responses payloads, including ones the module must refuse. Each helper parses
// the input, requires that parsing raise no warnings, converts, and writes the result and its
// warnings into one envelope string, so a single string comparison checks both. Two further tests
// pin the derived item ids of the first content case and check that argument text nested past 127
// levels is reported as malformed within a time bound.
std::string warnings_text(std::vector<ConversionWarning> warnings) {
  // Warnings go through the same writer as the envelope's warnings, so a case's warnings string
  // compares byte for byte in either test; an empty list writes as "[]".
  return json::to_string(json::Value(warnings_to_json(std::move(warnings))));
}

// {"value":...,"warnings":[...]} as the module writes it, or the failure.
std::string envelope(json::Value value, std::vector<ConversionWarning> warnings) {
  // The value arrives already written as a JSON tree, and the warnings are written here, so the
  // envelope is the only structure the helpers add around the module's own output.
  json::Object o;
  o.insert("value", std::move(value));
  o.insert("warnings", json::Value(warnings_to_json(std::move(warnings))));
  return json::to_string(json::Value(std::move(o)));
}

std::string from_anthropic(std::string_view payload) {
  auto parsed = parse_anthropic_response(payload);
  // A parse failure becomes a string that can never equal an expected envelope, so the case fails
  // and the parser's message shows in the comparison rather than aborting the loop.
  if (!parsed) return "unreadable test input: " + parsed.error().message;
  // Parsing must be warning-free so that every warning in an expected list is known to come from
  // the conversion alone.
  EXPECT_TRUE(parsed->warnings.empty());
  // This direction has no failure path: its result is used without a success check, unlike the
  // conversion in to_anthropic.
  auto out = convert_anthropic_response_to_open_responses(std::move(parsed->value));
  return envelope(write_open_responses_response(out.value), std::move(out.warnings));
}

std::string to_anthropic(std::string_view payload) {
  auto parsed = parse_open_responses_response(payload);
  if (!parsed) return "unreadable test input: " + parsed.error().message;
  EXPECT_TRUE(parsed->warnings.empty());
  // Converting to Anthropic can refuse whole responses, so the result is checked before use.
  auto out = convert_open_responses_response_to_anthropic(std::move(parsed->value));
  if (!out) {
    // Every refusal must be of the InvalidInput kind; the prefixed message is what the refusal
    // rows of kToAnthropic expect in place of an envelope.
    EXPECT_EQ(out.error().kind, ConversionFailure::Kind::InvalidInput);
    return "InvalidInputError: " + out.error().message;
  }
  return envelope(write_anthropic_response(out->value), std::move(out->warnings));
}

// Splices a content list into a fixed message with id msg_1, stop_reason end_turn and usage 1/2.
// The id msg_1 is the seed for the derived item ids in the expected outputs and in DerivedItemIds.
std::string anthropic_response_with(std::string_view content) {
  return R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":)" + std::string(content) +
         R"(,"stop_reason":"end_turn","usage":{"input_tokens":1,"output_tokens":2}})";
}

// Checks only the output item list and the warnings, not the rest of the converted response, so
// the fixed envelope around the content stays out of the expected text.
struct ContentCase {
  const char* name;
  std::string content;  // the Anthropic content list
  std::string output;   // the Open Responses output list
  // The expected warning list as written JSON, "[]" when the conversion raises none.
  std::string warnings;
};

// The expected text is either the whole {"value","warnings"} envelope or, for a refused
// conversion, the "InvalidInputError: " message.
struct WholeCase {
  const char* name;
  std::string payload;
  std::string expected;
};

// Worked expectations: adjacent text blocks merge into one message at output index 0, so the tool
// use becomes index 1, and its argument keys come out sorted. In "héllo wörld", "wörld" spans
// characters 6 to 11; these are character offsets, not byte offsets, which would be 7 to 13
// because of the two-byte letters. The unmatched "nope" citation is kept and spans the whole text,
// 0 to 11. The char and page citations, and the citation on the empty text, are dropped. A web
// search result whose tool_use_id differs from the held call gives a failed call with that
// result's id and no query.
const ContentCase kFromAnthropicContent[] = {
    {"consecutive text blocks form one message; a tool use closes it",
       R"([{"type":"text","text":"a"},{"type":"text","text":"b"},{"type":"tool_use","id":"tu_1","name":"f","in)"
       R"(put":{"b":1,"a":[2]}}])",
       R"([{"content":[{"annotations":[],"logprobs":[],"text":"a","type":"output_text"},{"annotations":[],"log)"
       R"(probs":[],"text":"b","type":"output_text"}],"id":"msg_dcbff6f423b41b33e855b372e9dcae32f402c151428768)"
       R"(9610","role":"assistant","status":"completed","type":"message"},{"arguments":"{\"a\":[2],\"b\":1}",")"
       R"(call_id":"tu_1","id":"fc_c065338b1549b9b53c74e135a58caa846215d020f83514bad6","name":"f","status":"co)"
       R"(mpleted","type":"function_call"}])",
       R"([])"},
    {"web search citations span their cited text in characters; others are dropped",
       R"([{"type":"text","text":"héllo wörld","citations":[{"type":"web_search_result_location","cited_text":)"
       R"("wörld","encrypted_index":"e","title":"T","url":"https://u"},{"type":"web_search_result_location","c)"
       R"(ited_text":"nope","encrypted_index":"e","title":"T2","url":"https://v"},{"type":"char_location","cit)"
       R"(ed_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1},{"type)"
       R"(":"page_location","cited_text":"x","document_index":0,"document_title":"d","start_page_number":1,"en)"
       R"(d_page_number":2}]},{"type":"text","text":"","citations":[{"type":"web_search_result_location","cite)"
       R"(d_text":"a","encrypted_index":"e","title":"T","url":"https://w"}]}])",
       R"([{"content":[{"annotations":[{"end_index":11,"start_index":6,"title":"T","type":"url_citation","url")"
       R"(:"https://u"},{"end_index":11,"start_index":0,"title":"T2","type":"url_citation","url":"https://v"}])"
       R"(,"logprobs":[],"text":"héllo wörld","type":"output_text"},{"annotations":[],"logprobs":[],"text":"",)"
       R"("type":"output_text"}],"id":"msg_dcbff6f423b41b33e855b372e9dcae32f402c1514287689610","role":"assista)"
       R"(nt","status":"completed","type":"message"}])",
       R"([{"action":"dropped","field":"content[0].citation","message":"non-URL citation type or cited text no)"
       R"(t found"},{"action":"dropped","field":"content[0].citation","message":"non-URL citation type or cite)"
       R"(d text not found"},{"action":"dropped","field":"content[1].citation","message":"non-URL citation typ)"
       R"(e or cited text not found"}])"},
    {"thinking and redacted thinking become reasoning items",
       R"([{"type":"thinking","thinking":"hmm","signature":"sig"},{"type":"redacted_thinking","data":"opaque"})"
       R"(,{"type":"text","text":"t"}])",
       R"([{"encrypted_content":"sig","id":"rs_045902c6238cb9b25ba77c610cfe304da5a96c8ff47ac08a68","summary":[)"
       R"({"text":"hmm","type":"summary_text"}],"type":"reasoning"},{"encrypted_content":"opaque","id":"rs_98d)"
       R"(2e9aab716ca2df2a8a1b5b8d3c5ec88d432f20133bab558","summary":[],"type":"reasoning"},{"content":[{"anno)"
       R"(tations":[],"logprobs":[],"text":"t","type":"output_text"}],"id":"msg_4f194fdba2c8b1fe9873bd8d4aa005)"
       R"(78c2da739912a54830fe","role":"assistant","status":"completed","type":"message"}])",
       R"([])"},
    {"a web search call takes its query and sources; result metadata is dropped",
       R"([{"type":"text","text":"x"},{"type":"server_tool_use","id":"srv_1","name":"web_search","input":{"que)"
       R"(ry":"q"}},{"type":"web_search_tool_result","tool_use_id":"srv_1","content":[{"type":"web_search_resu)"
       R"(lt","url":"https://a","title":"A","encrypted_content":"enc","page_age":"1d"},{"type":"web_search_res)"
       R"(ult","url":"https://b","title":"","encrypted_content":""}]},{"type":"text","text":"y"}])",
       R"([{"content":[{"annotations":[],"logprobs":[],"text":"x","type":"output_text"}],"id":"msg_dcbff6f423b)"
       R"(41b33e855b372e9dcae32f402c1514287689610","role":"assistant","status":"completed","type":"message"},{)"
       R"("action":{"query":"q","sources":[{"type":"url","url":"https://a"},{"type":"url","url":"https://b"}],)"
       R"("type":"search"},"id":"srv_1","status":"completed","type":"web_search_call"},{"content":[{"annotatio)"
       R"(ns":[],"logprobs":[],"text":"y","type":"output_text"}],"id":"msg_4f194fdba2c8b1fe9873bd8d4aa00578c2d)"
       R"(a739912a54830fe","role":"assistant","status":"completed","type":"message"}])",
       R"([{"action":"dropped","field":"content[2].web_search_result.title","message":"not supported in Open R)"
       R"(esponses"},{"action":"dropped","field":"content[2].web_search_result.encrypted_content","message":"n)"
       R"(ot supported in Open Responses"},{"action":"dropped","field":"content[2].web_search_result.page_age")"
       R"(,"message":"not supported in Open Responses"}])"},
    {"an error entry fails the call; a held call of another id gives no query",
       R"([{"type":"server_tool_use","id":"srv_1","name":"web_search","input":{"query":7}},{"type":"web_search)"
       R"(_tool_result","tool_use_id":"srv_2","content":[{"type":"web_search_result","url":"https://a","title")"
       R"(:"","encrypted_content":""},{"type":"web_search_tool_result_error","error_code":"max_uses_exceeded"})"
       R"(]}])",
       R"([{"action":{"type":"search"},"id":"srv_2","status":"failed","type":"web_search_call"}])",
       R"([])"},
    {"tool search calls with their outputs; an error gives an incomplete call",
       R"([{"type":"server_tool_use","id":"srv_t","name":"tool_search_tool_regex","input":{"query":"weather"}})"
       R"(,{"type":"tool_search_tool_result","tool_use_id":"srv_x","content":{"type":"tool_search_tool_search_)"
       R"(result","tool_references":[{"type":"tool_reference","tool_name":"get_weather"}]}},{"type":"tool_sear)"
       R"(ch_tool_result","tool_use_id":"srv_y","content":{"type":"tool_search_tool_result_error","error_code")"
       R"(:"unavailable"}}])",
       R"([{"arguments":{"query":"weather"},"execution":"server","id":"srv_t","status":"completed","type":"too)"
       R"(l_search_call"},{"call_id":"srv_x","execution":"server","id":"srv_x_output","status":"completed","to)"
       R"(ols":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},{"arguments":{},"execut)"
       R"(ion":"server","id":"srv_y","status":"incomplete","type":"tool_search_call"}])",
       R"([{"action":"changed","field":"content[2].tool_search_tool_result","message":"tool_search_tool_result)"
       R"( error: unavailable"}])"},
    {"unknown blocks and server tools are dropped; unanswered calls end the output",
       R"([{"type":"image","source":{}},{"type":"server_tool_use","id":"srv_c","name":"code_execution","input")"
       R"(:{}},{"type":"server_tool_use","id":"srv_1","name":"web_search","input":{}},{"type":"server_tool_use)"
       R"(","id":"srv_2","name":"tool_search_tool_bm25","input":{"q":1}},{"type":"text","text":"z"}])",
       R"([{"content":[{"annotations":[],"logprobs":[],"text":"z","type":"output_text"}],"id":"msg_dcbff6f423b)"
       R"(41b33e855b372e9dcae32f402c1514287689610","role":"assistant","status":"completed","type":"message"},{)"
       R"("action":{"type":"search"},"id":"srv_1","status":"in_progress","type":"web_search_call"},{"arguments)"
       R"(":{"q":1},"execution":"server","id":"srv_2","status":"in_progress","type":"tool_search_call"}])",
       R"([{"action":"dropped","field":"content[0].content_block","message":"unknown content block type"},{"ac)"
       R"(tion":"dropped","field":"content[1].server_tool_use","message":"unsupported server tool 'code_execut)"
       R"(ion'"}])"},
    {"no content, no output",
       R"([])",
       R"([])",
       R"([])"},
};
// Worked usage: input_tokens adds cache reads and writes to the Anthropic input count, so 10+3
// gives 13 and 10+7 gives 17, and totals add output to that (18 and 22). Thinking tokens become
// reasoning tokens. max_tokens maps to incomplete with max_output_tokens. stop_sequence and
// pause_turn become incomplete with their own reason, while refusal, tool_use and end_turn
// complete with null details. standard becomes default, priority, flex and default pass through,
// and batch is dropped with a warning. 2^64-1 plus one cached token saturates at 2^64-1, and
// created_at is always 0 here.
const WholeCase kFromAnthropicWhole[] = {
    {"max_tokens with cache reads: input sums them, no cache write",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"max_tokens)"
       R"(","usage":{"input_tokens":10,"output_tokens":5,"cache_read_input_tokens":3,"cache_creation_input_tok)"
       R"(ens":0}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":{"reason":"max_output_tokens)"
       R"("},"instructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_respons)"
       R"(e_id":null,"status":"incomplete","temperature":null,"top_p":null,"usage":{"input_tokens":13,"input_t)"
       R"(okens_details":{"cached_tokens":3},"output_tokens":5,"output_tokens_details":{"reasoning_tokens":0},)"
       R"("total_tokens":18}},"warnings":[]})"},
    {"stop_sequence with container and usage tier; cache creation and thinking tokens",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"stop_seque)"
       R"(nce","stop_sequence":"END","container":{"id":"c","expires_at":"e"},"usage":{"input_tokens":10,"outpu)"
       R"(t_tokens":5,"cache_creation_input_tokens":7,"output_tokens_details":{"thinking_tokens":4},"service_t)"
       R"(ier":"standard","server_tool_use":{"web_search_requests":1},"inference_geo":"us"}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":{"reason":"stop_sequence"},")"
       R"(instructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_response_id)"
       R"(":null,"service_tier":"default","status":"incomplete","temperature":null,"top_p":null,"usage":{"inpu)"
       R"(t_tokens":17,"input_tokens_details":{"cache_write_tokens":7,"cached_tokens":0},"output_tokens":5,"ou)"
       R"(tput_tokens_details":{"reasoning_tokens":4},"total_tokens":22}},"warnings":[{"action":"dropped","fie)"
       R"(ld":"container","message":"not supported in Open Responses"},{"action":"dropped","field":"stop_seque)"
       R"(nce","message":"not supported in Open Responses"}]})"},
    {"the response's tier wins over usage's",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"pause_turn)"
       R"(","service_tier":"priority","usage":{"input_tokens":1,"output_tokens":1,"service_tier":"standard"}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":{"reason":"pause_turn"},"ins)"
       R"(tructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_response_id":n)"
       R"(ull,"service_tier":"priority","status":"incomplete","temperature":null,"top_p":null,"usage":{"input_)"
       R"(tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":1,"output_tokens_details":{"rea)"
       R"(soning_tokens":0},"total_tokens":2}},"warnings":[]})"},
    {"a near-2^64 input count saturates; an unknown tier is dropped",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"refusal",")"
       R"(service_tier":"batch","usage":{"input_tokens":18446744073709551615,"output_tokens":1,"cache_read_inp)"
       R"(ut_tokens":1}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"me)"
       R"(tadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"status":"compl)"
       R"(eted","temperature":null,"top_p":null,"usage":{"input_tokens":18446744073709551615,"input_tokens_det)"
       R"(ails":{"cached_tokens":1},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_to)"
       R"(kens":18446744073709551615}},"warnings":[{"action":"dropped","field":"service_tier","message":"unkno)"
       R"(wn Anthropic service_tier 'batch'"}]})"},
    {"refusal and tool_use complete; the text flex is a tier",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"tool_use",)"
       R"("service_tier":"flex","usage":{"input_tokens":1,"output_tokens":1}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"me)"
       R"(tadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"service_tier":)"
       R"("flex","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_)"
       R"(details":{"cached_tokens":0},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total)"
       R"(_tokens":2}},"warnings":[]})"},
    {"end_turn; the text default is a tier",
       R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"usage":{"input_tokens":1)"
       R"(,"output_tokens":1,"service_tier":"default"}})",
       R"({"value":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"me)"
       R"(tadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"service_tier":)"
       R"("default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_toke)"
       R"(ns_details":{"cached_tokens":0},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"to)"
       R"(tal_tokens":2}},"warnings":[]})"},
};
// Worked usage: input_tokens subtracts cached and cache-write tokens, so 100-30-20 gives 50. 150
// cached against 100 input gives 0 rather than wrapping. Warning indices are output positions, so
// output[9] is r3, which has no summary and no encrypted content. r2's empty encrypted_content
// still yields redacted_thinking. Summaries join with a newline ("a\nb"). A failed search gets an
// error result, and open_page gets an empty query. flex and default map to standard, while auto
// and priority pass through. A function call as the last item stops for tool_use. Missing usage is
// synthesized as 0/0 with an "added" warning. failed, in_progress, queued and any error are
// refused.
const WholeCase kToAnthropic[] = {
    {"every item kind, with what Anthropic cannot hold",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"completed","model":"m","output":[{"type")"
       R"(:"message","id":"m1","status":"completed","role":"assistant","content":[{"type":"output_text","text")"
       R"(:"hi","annotations":[{"type":"url_citation","url":"https://u","title":"T","start_index":0,"end_index)"
       R"(":2}],"logprobs":[]},{"type":"refusal","refusal":"no"},{"type":"input_image","image_url":"https://i")"
       R"(},{"type":"summary_text","text":"s"}]},{"type":"message","id":"m2","status":"completed","role":"user)"
       R"(","content":[{"type":"input_text","text":"u"}]},{"type":"function_call","id":"fc1","call_id":"call_1)"
       R"(","name":"f","arguments":"{\"b\":1,\"a\":2}","status":"completed"},{"type":"function_call","id":"fc2)"
       R"(","call_id":"call_2","name":"g","arguments":"{not json","status":"completed"},{"type":"function_call)"
       R"(_output","id":"o1","call_id":"call_1","output":"r","status":"completed"},{"type":"custom_tool_call",)"
       R"("id":"c1","call_id":"cc","name":"x","input":"i","status":"completed"},{"type":"custom_tool_call_outp)"
       R"(ut","id":"c2","call_id":"cc","output":"o","status":"completed"},{"type":"reasoning","id":"r1","summa)"
       R"(ry":[{"type":"summary_text","text":"a"},{"type":"summary_text","text":"b"}]},{"type":"reasoning","id)"
       R"(":"r2","summary":[],"encrypted_content":""},{"type":"reasoning","id":"r3","summary":[]},{"type":"web)"
       R"(_search_call","id":"ws1","status":"completed","action":{"type":"search","query":"q","sources":[{"typ)"
       R"(e":"url","url":"https://s"}]}},{"type":"web_search_call","id":"ws2","status":"failed","action":{"typ)"
       R"(e":"search","query":"q2"}},{"type":"web_search_call","id":"ws3","status":"completed","action":{"type)"
       R"(":"open_page","url":"https://p"}},{"type":"tool_search_call","id":"ts1","arguments":{},"status":"com)"
       R"(pleted"},{"type":"tool_search_output","id":"ts2","tools":[],"status":"completed"},{"type":"mystery"})"
       R"(],"usage":{"input_tokens":100,"output_tokens":9,"total_tokens":109,"input_tokens_details":{"cached_t)"
       R"(okens":30,"cache_write_tokens":20},"output_tokens_details":{"reasoning_tokens":4}},"service_tier":"f)"
       R"(lex"})",
       R"({"value":{"content":[{"citations":[{"cited_text":"","encrypted_index":"","title":"T","type":"web_sea)"
       R"(rch_result_location","url":"https://u"}],"text":"hi","type":"text"},{"text":"no","type":"text"},{"te)"
       R"(xt":"s","type":"text"},{"id":"call_1","input":{"a":2,"b":1},"name":"f","type":"tool_use"},{"id":"cal)"
       R"(l_2","input":{},"name":"g","type":"tool_use"},{"signature":"","thinking":"a\nb","type":"thinking"},{)"
       R"("data":"","type":"redacted_thinking"},{"id":"ws1","input":{"query":"q"},"name":"web_search","type":")"
       R"(server_tool_use"},{"content":[{"encrypted_content":"","title":"","type":"web_search_result","url":"h)"
       R"(ttps://s"}],"tool_use_id":"ws1","type":"web_search_tool_result"},{"id":"ws2","input":{"query":"q2"},)"
       R"("name":"web_search","type":"server_tool_use"},{"content":[{"error_code":"unavailable","type":"web_se)"
       R"(arch_tool_result_error"}],"tool_use_id":"ws2","type":"web_search_tool_result"},{"id":"ws3","input":{)"
       R"("query":""},"name":"web_search","type":"server_tool_use"},{"content":[],"tool_use_id":"ws3","type":")"
       R"(web_search_tool_result"}],"id":"resp_1","model":"m","role":"assistant","service_tier":"standard","st)"
       R"(op_reason":"end_turn","type":"message","usage":{"cache_creation_input_tokens":20,"cache_read_input_t)"
       R"(okens":30,"input_tokens":50,"output_tokens":9,"output_tokens_details":{"thinking_tokens":4},"service)"
       R"(_tier":"standard"}},"warnings":[{"action":"dropped","field":"output[0].content[2].content_part","mes)"
       R"(sage":"input-type content in output"},{"action":"dropped","field":"output[1].role","message":"non-as)"
       R"(sistant output message role is not valid in Anthropic response"},{"action":"changed","field":"output)"
       R"([3].arguments","message":"malformed JSON arguments, replaced with empty object"},{"action":"dropped")"
       R"(,"field":"output[4].function_call_output","message":"not valid in Anthropic response output"},{"acti)"
       R"(on":"dropped","field":"output[5].custom_tool_call","message":"custom tool calls are not supported in)"
       R"( Anthropic"},{"action":"dropped","field":"output[6].custom_tool_call_output","message":"not valid in)"
       R"( Anthropic response output"},{"action":"dropped","field":"output[9].reasoning","message":"empty reas)"
       R"(oning item"},{"action":"dropped","field":"output[13].tool_search_call","message":"tool_search_call i)"
       R"(s not supported in Anthropic response"},{"action":"dropped","field":"output[14].tool_search_output",)"
       R"("message":"tool_search_output is not supported in Anthropic response"},{"action":"dropped","field":")"
       R"(output[15].type","message":"unknown Open Responses output item dropped"},{"action":"changed","field")"
       R"(:"service_tier","message":"service_tier=flex is not available in Anthropic and was mapped to standar)"
       R"(d"}]})"},
    {"an empty message adds nothing; a last function call stops for tool use; cached beyond input gives 0",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"completed","model":"m","output":[{"type")"
       R"(:"message","id":"m1","status":"completed","role":"assistant","content":[]},{"type":"function_call",")"
       R"(id":"fc1","call_id":"call_1","name":"f","arguments":"{}","status":"completed"}],"usage":{"input_toke)"
       R"(ns":100,"output_tokens":9,"total_tokens":109,"input_tokens_details":{"cached_tokens":150}},"service_)"
       R"(tier":"default"})",
       R"({"value":{"content":[{"id":"call_1","input":{},"name":"f","type":"tool_use"}],"id":"resp_1","model":)"
       R"("m","role":"assistant","service_tier":"standard","stop_reason":"tool_use","type":"message","usage":{)"
       R"("cache_read_input_tokens":150,"input_tokens":0,"output_tokens":9,"service_tier":"standard"}},"warnin)"
       R"(gs":[]})"},
    {"a function call followed by a message ends the turn; no usage is synthesized",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"completed","model":"m","output":[{"type")"
       R"(:"function_call","id":"fc1","call_id":"call_1","name":"f","arguments":"{}","status":"completed"},{"t)"
       R"(ype":"message","id":"m1","status":"completed","role":"assistant","content":[]}]})",
       R"({"value":{"content":[{"id":"call_1","input":{},"name":"f","type":"tool_use"}],"id":"resp_1","model":)"
       R"("m","role":"assistant","stop_reason":"end_turn","type":"message","usage":{"input_tokens":0,"output_t)"
       R"(okens":0}},"warnings":[{"action":"added","field":"usage","message":"Anthropic response requires usag)"
       R"(e; synthesized default usage"}]})"},
    {"incomplete with every unsupported field",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"incomplete","model":"m","output":[],"inc)"
       R"(omplete_details":{"reason":"max_output_tokens"},"tools":[],"tool_choice":"auto","truncation":"auto",)"
       R"("parallel_tool_calls":true,"text":{},"top_p":1.0,"presence_penalty":0.0,"frequency_penalty":0.0,"top)"
       R"(_logprobs":0,"temperature":1.0,"reasoning":{},"max_output_tokens":5,"max_tool_calls":1,"store":true,)"
       R"("background":false,"metadata":{},"previous_response_id":"p","instructions":"i","safety_identifier":")"
       R"(s","prompt_cache_key":"k","completed_at":3,"service_tier":"auto"})",
       R"({"value":{"content":[],"id":"resp_1","model":"m","role":"assistant","service_tier":"auto","stop_reas)"
       R"(on":"max_tokens","type":"message","usage":{"input_tokens":0,"output_tokens":0,"service_tier":"auto"})"
       R"(},"warnings":[{"action":"added","field":"usage","message":"Anthropic response requires usage; synthe)"
       R"(sized default usage"},{"action":"dropped","field":"incomplete_details","message":"not supported in A)"
       R"(nthropic"},{"action":"dropped","field":"tools","message":"not supported in Anthropic"},{"action":"dr)"
       R"(opped","field":"tool_choice","message":"not supported in Anthropic"},{"action":"dropped","field":"tr)"
       R"(uncation","message":"not supported in Anthropic"},{"action":"dropped","field":"parallel_tool_calls",)"
       R"("message":"not supported in Anthropic"},{"action":"dropped","field":"text","message":"not supported )"
       R"(in Anthropic"},{"action":"dropped","field":"top_p","message":"not supported in Anthropic"},{"action")"
       R"(:"dropped","field":"presence_penalty","message":"not supported in Anthropic"},{"action":"dropped","f)"
       R"(ield":"frequency_penalty","message":"not supported in Anthropic"},{"action":"dropped","field":"top_l)"
       R"(ogprobs","message":"not supported in Anthropic"},{"action":"dropped","field":"temperature","message")"
       R"(:"not supported in Anthropic"},{"action":"dropped","field":"reasoning","message":"not supported in A)"
       R"(nthropic"},{"action":"dropped","field":"max_output_tokens","message":"not supported in Anthropic"},{)"
       R"("action":"dropped","field":"max_tool_calls","message":"not supported in Anthropic"},{"action":"dropp)"
       R"(ed","field":"store","message":"not supported in Anthropic"},{"action":"dropped","field":"background")"
       R"(,"message":"not supported in Anthropic"},{"action":"dropped","field":"metadata","message":"not suppo)"
       R"(rted in Anthropic"}]})"},
    {"incomplete for pause_turn",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"incomplete","model":"m","output":[],"inc)"
       R"(omplete_details":{"reason":"pause_turn"},"service_tier":"priority"})",
       R"({"value":{"content":[],"id":"resp_1","model":"m","role":"assistant","service_tier":"priority","stop_)"
       R"(reason":"pause_turn","type":"message","usage":{"input_tokens":0,"output_tokens":0,"service_tier":"pr)"
       R"(iority"}},"warnings":[{"action":"added","field":"usage","message":"Anthropic response requires usage)"
       R"(; synthesized default usage"},{"action":"dropped","field":"incomplete_details","message":"not suppor)"
       R"(ted in Anthropic"}]})"},
    {"incomplete for stop_sequence",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"incomplete","model":"m","output":[],"inc)"
       R"(omplete_details":{"reason":"stop_sequence"}})",
       R"({"value":{"content":[],"id":"resp_1","model":"m","role":"assistant","stop_reason":"stop_sequence","t)"
       R"(ype":"message","usage":{"input_tokens":0,"output_tokens":0}},"warnings":[{"action":"added","field":")"
       R"(usage","message":"Anthropic response requires usage; synthesized default usage"},{"action":"dropped")"
       R"(,"field":"incomplete_details","message":"not supported in Anthropic"}]})"},
    {"incomplete without details: max_tokens",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"incomplete","model":"m","output":[]})",
       R"({"value":{"content":[],"id":"resp_1","model":"m","role":"assistant","stop_reason":"max_tokens","type)"
       R"(":"message","usage":{"input_tokens":0,"output_tokens":0}},"warnings":[{"action":"added","field":"usa)"
       R"(ge","message":"Anthropic response requires usage; synthesized default usage"}]})"},
    {"failed is refused",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"failed","model":"m","output":[]})",
       R"(InvalidInputError: failed Open Responses response cannot be converted to a non-streaming Anthropic r)"
       R"(esponse)"},
    {"in_progress is refused",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"in_progress","model":"m","output":[]})",
       R"(InvalidInputError: in-progress Open Responses response cannot be converted to a non-streaming Anthro)"
       R"(pic response)"},
    {"queued is refused",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"queued","model":"m","output":[]})",
       R"(InvalidInputError: queued Open Responses response cannot be converted to a non-streaming Anthropic r)"
       R"(esponse)"},
    {"an error is refused",
       R"({"id":"resp_1","object":"response","created_at":5,"status":"completed","model":"m","output":[],"erro)"
       R"(r":{"code":"x","message":"y"}})",
       R"(InvalidInputError: Open Responses response error cannot be converted to a non-streaming Anthropic re)"
       R"(sponse)"},
};

// Checks that each Anthropic content list converts to the expected Open Responses output items and
// warnings.
TEST(ConvertAnthropicResponse, ContentBlocksToOutputItems) {
  for (const auto& c : kFromAnthropicContent) {
    // ASSERT inside the loop returns from the whole test, so one unreadable content list stops all
    // later cases from running.
    auto parsed = parse_anthropic_response(anthropic_response_with(c.content));
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().message;
    auto out = convert_anthropic_response_to_open_responses(std::move(parsed->value));
    json::Array items;
    // Only the output items are written, each on its own, so a case's expected text is the item
    // array alone, free of the fixed envelope's id, usage and status.
    for (auto& item : out.value.output) items.push_back(write_output_item(item));
    // Streaming the case name labels the failure, since all cases share one test.
    EXPECT_EQ(json::to_string(json::Value(std::move(items))), c.output) << c.name;
    EXPECT_EQ(warnings_text(std::move(out.warnings)), c.warnings) << c.name;
  }
}

TEST(ConvertAnthropicResponse, WholeResponseFromAnthropic) {
  // from_anthropic folds parse failures into the compared string, so every case runs and each
  // mismatch is labelled with its case name.
  for (const auto& c : kFromAnthropicWhole) EXPECT_EQ(from_anthropic(c.payload), c.expected) << c.name;
}

TEST(ConvertAnthropicResponse, WholeResponseToAnthropic) {
  // Refusal rows compare the "InvalidInputError: " text that to_anthropic returns, so success and
  // refusal cases share this one loop.
  for (const auto& c : kToAnthropic) EXPECT_EQ(to_anthropic(c.payload), c.expected) << c.name;
}

// The derived IDs of the first table case: counters are output indices, the
// tool use ID is the function call's extra.
TEST(ConvertAnthropicResponse, DerivedItemIds) {
  // msg_1 and output index 0 are the seed and counter of the first content case's merged text
  // message. The expected string is that case's message id, so a change in id derivation fails
  // both this test and the table.
  EXPECT_EQ(derive_item_id("msg_1", ItemIdKind::Message, 0), "msg_dcbff6f423b41b33e855b372e9dcae32f402c1514287689610");
  // The function call sits at output index 1 because the two text blocks merged into one message
  // at index 0, and it takes the tool use id tu_1 as the extra input.
  EXPECT_EQ(derive_item_id("msg_1", ItemIdKind::FunctionCall, 1, "tu_1"),
            "fc_c065338b1549b9b53c74e135a58caa846215d020f83514bad6");
}

// Argument text nested far beyond the limit is malformed, and is found so
// without walking it all.
TEST(ConvertAnthropicResponse, DeeplyNestedArgumentsAreMalformed) {
  // 127 is the deepest accepted nesting, 128 is the first level refused, and 200000 is far enough
  // past the limit that walking every level would show in the time check.
  for (std::size_t depth : {127u, 128u, 200000u}) {
    // Builds depth opening brackets followed by as many closing ones, a well-formed array nested
    // depth levels deep.
    std::string args = std::string(depth, '[') + std::string(depth, ']');
    // Wrapping the text in a JSON string value makes to_string escape it into a string literal, so
    // the nesting lives inside the arguments text and not in the payload's own structure.
    json::Value escaped(args);
    std::string payload =
        R"({"id":"r","object":"response","created_at":0,"status":"completed","model":"m","output":[)"
        R"({"type":"function_call","id":"f","call_id":"c","name":"n","status":"completed","arguments":)" +
        json::to_string(escaped) + R"(}],"usage":{"input_tokens":1,"output_tokens":1,"total_tokens":2}})";
    // The timed span covers parsing the payload, converting, and writing the result, not only the
    // argument check.
    auto start = std::chrono::steady_clock::now();
    std::string got = to_anthropic(payload);
    // The bound is wall-clock time, so it also catches slow work outside the argument reader, such
    // as in payload parsing or writing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    if (depth < 128) {  // the reader takes 127 levels, as for payloads
      // At 127 levels only the absence of "malformed" is checked; the full converted output is not
      // compared.
      EXPECT_EQ(got.find("malformed"), std::string::npos) << depth;
    } else {
      // Past the limit the arguments become an empty object input with a "changed" warning. The
      // stop reason is tool_use because the function call is the last item, and the payload's own
      // usage of 1/1 passes through, so no synthesized-usage warning appears.
      EXPECT_EQ(got,
                R"({"value":{"content":[{"id":"c","input":{},"name":"n","type":"tool_use"}],"id":"r","model":"m",)"
                R"("role":"assistant","stop_reason":"tool_use","type":"message","usage":{"input_tokens":1,)"
                R"("output_tokens":1}},"warnings":[{"action":"changed","field":"output[0].arguments",)"
                R"("message":"malformed JSON arguments, replaced with empty object"}]})")
          << depth;
    }
  }
}

}  // namespace
}  // namespace qx
