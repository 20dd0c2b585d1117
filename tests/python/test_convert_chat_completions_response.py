"""Complete responses between Chat Completions and Open Responses through the
module, and Chat Completions streams collected and responses decomposed:
warning order with the payload's unknown members, the failures and their
exception types, and every recorded payload of either format."""

import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths, recorded_text

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"


def cc_response(choices, **extra):
    body = {"id": "r", "object": "chat.completion", "created": 5, "model": "m", **extra, "choices": choices}
    return json.dumps(body, separators=(",", ":"))


def test_parse_warnings_come_before_the_conversion_warnings():
    payload = cc_response(
        [{"index": 0, "message": {"role": "assistant", "content": "hi", "x": 1}, "finish_reason": "stop"}],
        system_fingerprint="fp",
        service_tier="scale",
        zz=True,
    )
    out = json.loads(qx.convert_response_json_str(payload, CC, OR))
    assert out["warnings"] == [
        {"action": "dropped", "field": "zz", "message": "unknown OpenAI Chat Completions response field dropped"},
        {"action": "dropped", "field": "choices.0.message.x",
         "message": "unknown OpenAI Chat Completions response field dropped"},
        {"action": "changed", "field": "service_tier",
         "message": "service_tier=scale is not available in Open Responses and was mapped to priority"},
        {"action": "dropped", "field": "system_fingerprint", "message": "not supported in Open Responses"},
    ]
    assert out["value"]["service_tier"] == "priority"
    assert [item["type"] for item in out["value"]["output"]] == ["message"]


def test_open_responses_to_chat_completions_whole_output():
    payload = (
        '{"id":"r","object":"response","created_at":5,"model":"m","status":"completed","top_p":1,"extra":0,'
        '"output":[{"type":"message","id":"a","status":"completed","role":"assistant","content":['
        '{"type":"output_text","text":"Hello","annotations":[]}]},'
        '{"type":"message","id":"b","status":"completed","role":"assistant","content":['
        '{"type":"output_text","text":"world","annotations":[{"type":"url_citation","url":"u","title":"t",'
        '"start_index":0,"end_index":5}]}]}]}'
    )
    item = '{"action":"dropped","field":"output[%d].%s","message":"not supported in Chat Completions response"}'
    expected = (
        '{"value":{"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"annotations":['
        '{"type":"url_citation","url_citation":{"end_index":11,"start_index":6,"title":"t","url":"u"}}],'
        '"content":"Hello\\nworld","refusal":null,"role":"assistant"}}],"created":5,"id":"r","model":"m",'
        '"object":"chat.completion","system_fingerprint":null},"warnings":['
        '{"action":"dropped","field":"extra","message":"unknown Open Responses response field dropped"},'
        + ",".join([item % (0, "id"), item % (0, "status"), item % (1, "id"), item % (1, "status")])
        + ',{"action":"dropped","field":"top_p","message":"not supported in Chat Completions"}]}'
    )
    assert qx.convert_response_json_str(payload, OR, CC) == expected


def test_failures():
    empty = cc_response([])
    with pytest.raises(qx.InvalidInputError, match="^chat completions response has no choices$"):
        qx.convert_response_json_str(empty, CC, OR)
    with pytest.raises(qx.InvalidInputError, match="^cannot decompose response with no choices$"):
        qx.decompose_response_to_stream_json_str(empty, CC)
    with pytest.raises(qx.SchemaValidationError, match="^missing field `choices` at line 1 column 47$"):
        qx.convert_response_json_str('{"id":"r","object":"o","created":1,"model":"m"}', CC, OR)

    collector = qx.create_response_collector(CC)
    with pytest.raises(qx.SchemaValidationError, match="^missing field `id`$"):
        collector.feed_json_str("{}")
    with pytest.raises(qx.InvalidInputError, match="^cannot collect stream: no events received$"):
        collector.finalize_json_str()
    with pytest.raises(qx.InvalidInputError, match="^collector has already been finalized$"):
        collector.finalize_json_str()
    chunk = '{"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[]}'
    with pytest.raises(qx.InvalidInputError, match="^cannot feed events after finalize$"):
        collector.feed_json_str(chunk)


def collect(chunks):
    collector = qx.create_response_collector(CC)
    for chunk in chunks:
        assert collector.feed_json_str(chunk if isinstance(chunk, str) else json.dumps(chunk)) is None
    return json.loads(collector.finalize_json_str())


def read_back(value, fmt):
    """The value as its own format reads and writes it; no warnings allowed."""
    text = json.dumps(value)
    out = json.loads(qx.convert_response_json_str(text, fmt, fmt))
    assert out["warnings"] == []
    return out["value"]


@pytest.mark.parametrize("path", recorded_paths("chat-response-*.json"), ids=lambda p: p.name)
def test_recorded_chat_response_converts_and_reads_back(path):
    text = path.read_text(encoding="utf-8")
    converted = json.loads(qx.convert_response_json_str(text, CC, OR))["value"]
    assert read_back(converted, OR) == converted


def without_what_a_stream_drops(response):
    """Extra choices, the choice's index and logprobs, annotations, audio and
    empty texts have no stream form (or are not collected); the collector
    writes the object as "chat.completion"."""
    response = dict(response, object="chat.completion", choices=[dict(response["choices"][0])])
    choice = response["choices"][0]
    choice.update(index=0, logprobs=None)
    message = choice["message"] = dict(choice["message"])
    message.pop("annotations", None)
    message.pop("audio", None)
    for key in ("content", "reasoning_content"):
        if message.get(key) == "":
            del message[key]
    if message.get("refusal") == "":
        message["refusal"] = None
    return response


@pytest.mark.parametrize("path", recorded_paths("chat-response-*.json"), ids=lambda p: p.name)
def test_recorded_chat_response_decomposes_and_collects_back(path):
    original = json.loads(qx.convert_response_json_str(path.read_text(encoding="utf-8"), CC, CC))["value"]
    decomposed = json.loads(qx.decompose_response_to_stream_json_str(json.dumps(original), CC))
    collected = collect(decomposed["value"])
    assert collected["warnings"] == []
    assert collected["value"] == without_what_a_stream_drops(original)
    expected = []
    if len(original["choices"]) > 1:
        expected.append("choices")
    if original["choices"][0]["message"].get("annotations"):
        expected.append("annotations")
    if original["choices"][0]["logprobs"] is not None:
        expected.append("logprobs")
    assert [w["field"] for w in decomposed["warnings"]] == expected


@pytest.mark.parametrize("path", recorded_paths("chat-stream-*.jsonl"), ids=lambda p: p.name)
def test_recorded_chat_stream_collects(path):
    lines = [line for line in path.read_text(encoding="utf-8").splitlines() if line]
    collected = collect(lines)
    assert collected["warnings"] == []
    assert read_back(collected["value"], CC) == collected["value"]
    # The collected response converts on to the hub as any other.
    json.loads(qx.convert_response_json_str(json.dumps(collected["value"]), CC, OR))


@pytest.mark.parametrize("path", recorded_paths("responses-response-*.json"), ids=lambda p: p.name)
def test_recorded_open_responses_response_converts_and_reads_back(path):
    converted = json.loads(qx.convert_response_json_str(path.read_text(encoding="utf-8"), OR, CC))["value"]
    assert read_back(converted, CC) == converted
    assert len(converted["choices"]) == 1


def test_recorded_parallel_tool_call_stream_whole_message():
    lines = [line for line in recorded_text("chat-stream-parallel-tool-calls.jsonl").splitlines() if line]
    collected = collect(lines)
    assert collected["value"]["choices"] == [
        {
            "finish_reason": "tool_calls",
            "index": 0,
            "logprobs": None,
            "message": {
                "refusal": None,
                "role": "assistant",
                "tool_calls": [
                    {"function": {"arguments": '{"city": "Edinburgh", "country": "UK", "units": "c"}',
                                  "name": "GetWeatherArgs"},
                     "id": "call_lQnnsesjFMWMQ5IeWPHzR4th", "type": "function"},
                    {"function": {"arguments": '{"ticker": "AAPL", "exchange": "NASDAQ"}', "name": "get_stock_price"},
                     "id": "call_2xjOUgaCdiwAcl9ZBL9LyMUU", "type": "function"},
                ],
            },
        }
    ]
    assert collected["value"]["usage"] == {"completion_tokens": 60, "prompt_tokens": 149, "total_tokens": 209}
