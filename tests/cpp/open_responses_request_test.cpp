// The Open Responses request: payload parse with unknown-member warnings,
// the reading errors of its parts, and the writer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/request.hpp"

namespace qx {
namespace {

struct Case {
  const char* in;
  const char* out;  // written JSON, or the error text
};

struct Parsed {
  std::string text;  // written request, or the error text
  std::vector<std::string> fields;
};

Parsed parse(std::string_view text) {
  auto r = parse_open_responses_request(text);
  if (!r) {
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return {r.error().message, {}};
  }
  Parsed p{json::to_string(write_open_responses_request(r->value)), {}};
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.message, "unknown Open Responses request field dropped");
    EXPECT_EQ(w.action, WarningAction::Dropped);
    p.fields.push_back(w.field);
  }
  return p;
}

// Reads a T from content buffered from the text (repeats kept), or from the
// text's JSON value (the value road).
template <class T>
std::string content_round_trip(std::string_view text, schema::Road road = schema::Road::Buffered) {
  json::Result<T> r;
  if (road == schema::Road::Buffered) {
    json::Scanner sc(text);
    auto c = sc.read_content();
    EXPECT_TRUE(c.has_value()) << text;
    r = schema::read_from_content<T>(*c);
  } else {
    auto v = json::parse_value(text);
    EXPECT_TRUE(v.has_value()) << text;
    r = schema::read_from_value<T>(*v);
  }
  return r ? json::to_string(schema::write_value(*r)) : r.error().text();
}

template <class T, std::size_t N>
void check_content(const Case (&cases)[N], schema::Road road = schema::Road::Buffered) {
  for (auto& c : cases) EXPECT_EQ(content_round_trip<T>(c.in, road), c.out) << c.in;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(OpenResponsesRequest, RecordedPayloadsReadAndWriteBack) {
  const Case cases[] = {
      {"responses-request-function-call-output-multiturn.json",
       R"({"input":[{"content":"What is the capital of PotatoLand?","role":"user","type":"message"},)"
       R"({"content":"","role":"assistant","type":"message"},)"
       R"({"arguments":"{\"country\":\"PotatoLand\"}","call_id":"call_61cRAI5gleGxCN89umufHn2a","name":"get_capital","type":"function_call"},)"
       R"({"call_id":"call_61cRAI5gleGxCN89umufHn2a","output":"Potato City","type":"function_call_output"}],)"
       R"("instructions":"","model":"gpt-4o","tool_choice":"auto","tools":[{"description":"","name":"get_capital",)"
       R"("parameters":{"additionalProperties":false,"properties":{"country":{"type":"string"}},"required":["country"],"type":"object"},)"
       R"("strict":true,"type":"function"}]})"},
      {"responses-request-image-url-input.json",
       R"({"input":[{"content":[{"text":"hello","type":"input_text"},{"detail":"auto","image_url":)"
       R"("https://t3.ftcdn.net/jpg/00/85/79/92/360_F_85799278_0BBGV9OAdQDTLnKwAPBCcg1J7QtiieJY.jpg","type":"input_image"}],)"
       R"("role":"user","type":"message"}],"model":"gpt-4o","stream":false})"},
      {"responses-request-structured-output-json-schema.json",
       R"({"input":[{"content":"What is the largest city in the user country?","role":"user","type":"message"},)"
       R"({"arguments":"{}","call_id":"call_Uog29U6F8U0yDj7TKqzN9Zkm","name":"get_user_country","type":"function_call"},)"
       R"({"call_id":"call_Uog29U6F8U0yDj7TKqzN9Zkm","output":"Mexico","type":"function_call_output"}],)"
       R"("model":"gpt-4o","stream":false,"text":{"format":{"description":"A city and its country.","name":"CityLocation",)"
       R"("schema":{"additionalProperties":false,"properties":{"city":{"type":"string"},"country":{"type":"string"}},)"
       R"("required":["city","country"],"type":"object"},"strict":true,"type":"json_schema"}},"tool_choice":"auto",)"
       R"("tools":[{"name":"get_user_country","parameters":{"additionalProperties":false,"properties":{},"type":"object"},)"
       R"("strict":false,"type":"function"}]})"},
  };
  for (auto& c : cases) {
    auto p = parse(read_file(std::string(QX_FIXTURES_DIR) + "/" + c.in));
    EXPECT_EQ(p.text, c.out) << c.in;
    EXPECT_TRUE(p.fields.empty()) << c.in;
    // What was written reads back to itself.
    EXPECT_EQ(parse(p.text).text, p.text) << c.in;
  }
}

}  // namespace
}  // namespace qx
