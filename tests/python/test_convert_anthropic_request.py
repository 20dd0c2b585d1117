"""Requests between Open Responses and Anthropic Messages through the module:
every recorded request converts and reads back through the target format's
own parser without unknown members, the Anthropic round trip that strips
encrypted reasoning goes through the hub, and tool-call arguments nested far
too deep are malformed text, handled quickly."""

import json
import time

import pytest

import _quorvintalex as qx
from conftest import recorded_paths, recorded_text

OR = "open_responses"
AN = "anthropic_messages"
STRIP = '{"strip_encrypted_reasoning":true}'


def reads_back_cleanly(value, fmt):
    """The converted value, read by the target format's parser, has no member
    that parser does not know."""
    back = json.loads(qx.convert_request_json_str(json.dumps(value), fmt, fmt))
    assert back["warnings"] == []
    return back["value"]


@pytest.mark.parametrize(
    "path, source, target",
    [(p, OR, AN) for p in recorded_paths("responses-request-*.json")]
    + [(p, AN, OR) for p in recorded_paths("anthropic-request-*.json")]
    + [(p, AN, AN) for p in recorded_paths("anthropic-request-*.json")],
    ids=lambda x: getattr(x, "name", x),
)
def test_recorded_requests_convert_and_read_back(path, source, target):
    config = STRIP if source == target else None
    result = json.loads(qx.convert_request_json_str(path.read_text(encoding="utf-8"), source, target, config))
    assert reads_back_cleanly(result["value"], target) == result["value"]
    for w in result["warnings"]:
        assert not w["message"].startswith("unknown "), w


def test_recorded_open_responses_request_in_full():
    text = recorded_text("responses-request-function-call-output-multiturn.json")
    result = json.loads(qx.convert_request_json_str(text, OR, AN))
    value = result["value"]
    assert value["messages"] == [
        {"content": "What is the capital of PotatoLand?", "role": "user"},
        {
            "content": [
                {"text": "", "type": "text"},
                {
                    "id": "call_61cRAI5gleGxCN89umufHn2a",
                    "input": {"country": "PotatoLand"},
                    "name": "get_capital",
                    "type": "tool_use",
                },
            ],
            "role": "assistant",
        },
        {
            "content": [
                {"content": "Potato City", "tool_use_id": "call_61cRAI5gleGxCN89umufHn2a", "type": "tool_result"}
            ],
            "role": "user",
        },
    ]
    assert value["tool_choice"] == {"type": "auto"}
    assert value["max_tokens"] == 32000
    assert result["warnings"][-1] == {"action": "dropped", "field": "instructions", "message": "not supported in Anthropic"}


THINKING = (
    '{"model":"m","max_tokens":100,"zz":1,"messages":[{"role":"user","content":"q"},{"role":"assistant","content":['
    '{"type":"thinking","thinking":"hmm","signature":"sig"},{"type":"redacted_thinking","data":"red"},'
    '{"type":"text","text":"a"}]}],"thinking":{"type":"enabled","budget_tokens":50},"top_k":2}'
)


def test_stripping_goes_through_the_hub_and_back():
    # the parse's warning, then those of the step to the hub, then those of the step back
    assert qx.convert_request_json_str(THINKING, AN, AN, STRIP) == (
        '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":100,"messages":[{"content":"q","role":"user"},'
        '{"content":"a","role":"assistant"}],"model":"m","output_config":{"effort":"high"},'
        '"thinking":{"display":"summarized","type":"adaptive"}},'
        '"warnings":[{"action":"dropped","field":"zz","message":"unknown Anthropic Messages request field dropped"},'
        '{"action":"dropped","field":"top_k","message":"not supported in Open Responses"}]}'
    )


@pytest.mark.parametrize("config", [None, "{}", '{"strip_encrypted_reasoning":false}'])
def test_without_stripping_the_request_is_read_and_written_back(config):
    result = json.loads(qx.convert_request_json_str(THINKING, AN, AN, config))
    assert result["value"] == {k: v for k, v in json.loads(THINKING).items() if k != "zz"}
    assert [w["field"] for w in result["warnings"]] == ["zz"]


def test_stripping_keeps_reading_errors():
    with pytest.raises(qx.SchemaValidationError, match="^missing field `max_tokens` at line 1 column 27$"):
        qx.convert_request_json_str('{"model":"m","messages":[]}', AN, AN, STRIP)


def test_max_output_tokens_zero_fails():
    with pytest.raises(qx.InvalidInputError, match="^max_output_tokens must be at least 1$"):
        qx.convert_request_json_str('{"model":"m","input":"hi","max_output_tokens":0}', OR, AN)


def deep_call(depth):
    item = {"type": "function_call", "call_id": "c", "name": "f", "arguments": "[" * depth + "]" * depth}
    return json.dumps({"model": "m", "input": [item]})


def test_arguments_nested_too_deep_are_malformed_quickly():
    start = time.perf_counter()
    result = json.loads(qx.convert_request_json_str(deep_call(10**6), OR, AN))
    assert time.perf_counter() - start < 2.0
    assert result["value"]["messages"] == [
        {"content": [{"id": "c", "input": {}, "name": "f", "type": "tool_use"}], "role": "assistant"}
    ]
    assert result["warnings"] == [
        {
            "action": "changed",
            "field": "input[0].function_call.arguments",
            "message": "malformed JSON arguments, replaced with empty object",
        }
    ]
    # one level inside the limit still parses
    shallow = json.loads(qx.convert_request_json_str(deep_call(127), OR, AN))
    assert shallow["warnings"] == []


def test_anthropic_request_to_open_responses_in_full():
    payload = (
        '{"model":"claude","max_tokens":1000,"system":"Be brief.","messages":[{"role":"user","content":"hi"},'
        '{"role":"assistant","content":[{"type":"tool_use","id":"t","name":"f","input":{"b":[1],"a":"x"}}]},'
        '{"role":"user","content":[{"type":"tool_result","tool_use_id":"t","content":"done"}]}],'
        '"tools":[{"name":"f","input_schema":{"type":"object"}}],"tool_choice":{"type":"any"},'
        '"thinking":{"type":"enabled","budget_tokens":100},"service_tier":"standard"}'
    )
    assert qx.convert_request_json_str(payload, AN, OR) == (
        '{"value":{"input":[{"content":"Be brief.","role":"developer","type":"message"},'
        '{"content":"hi","role":"user","type":"message"},'
        '{"arguments":"{\\"a\\":\\"x\\",\\"b\\":[1]}","call_id":"t","name":"f","type":"function_call"},'
        '{"call_id":"t","output":"done","type":"function_call_output"}],"max_output_tokens":1000,"model":"claude",'
        '"reasoning":{"effort":"low","summary":"auto"},"service_tier":"default","tool_choice":"required",'
        '"tools":[{"name":"f","parameters":{"type":"object"},"type":"function"}]},"warnings":[]}'
    )


CC = "openai_chat_completions"


@pytest.mark.parametrize(
    "path, source, target",
    [(p, CC, AN) for p in recorded_paths("chat-request-*.json")]
    + [(p, AN, CC) for p in recorded_paths("anthropic-request-*.json")],
    ids=lambda x: getattr(x, "name", x),
)
def test_recorded_requests_cross_the_hub_in_two_steps(path, source, target):
    result = json.loads(qx.convert_request_json_str(path.read_text(encoding="utf-8"), source, target))
    assert reads_back_cleanly(result["value"], target) == result["value"]


def test_two_steps_list_the_parse_then_each_step():
    payload = (
        '{"model":"m","zz":1,"messages":[{"role":"user","content":"hi"}],"n":2,"service_tier":"flex",'
        '"presence_penalty":0.5,"tool_choice":"required","reasoning_effort":"high"}'
    )
    assert qx.convert_request_json_str(payload, CC, AN) == (
        '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"hi","role":"user"}],'
        '"model":"m","output_config":{"effort":"high"},"service_tier":"standard",'
        '"thinking":{"display":"omitted","type":"adaptive"},"tool_choice":{"type":"auto"}},"warnings":['
        '{"action":"dropped","field":"zz","message":"unknown OpenAI Chat Completions request field dropped"},'
        '{"action":"dropped","field":"n","message":"not supported in Open Responses"},'
        '{"action":"changed","field":"tool_choice","message":"Anthropic extended thinking is not compatible with '
        'tool_choice any/tool; mapped to auto"},'
        '{"action":"changed","field":"service_tier","message":"service_tier=flex is not available in Anthropic and was '
        'mapped to standard"},'
        '{"action":"dropped","field":"presence_penalty","message":"not supported in Anthropic"}]}'
    )


def test_many_misplaced_system_messages_are_hoisted_quickly():
    n = 50_000
    items = []
    for i in range(n):
        items += [{"role": "user", "content": f"u{i}"}, {"role": "system", "content": f"s{i}"}]
    items.append({"role": "user", "content": "end"})
    payload = json.dumps({"model": "claude-opus-4-8", "input": items})
    start = time.perf_counter()
    result = json.loads(qx.convert_request_json_str(payload, OR, AN))
    assert time.perf_counter() - start < 5.0
    value = result["value"]
    assert value["messages"] == [
        {"content": [{"text": f"u{i}", "type": "text"} for i in range(n)] + [{"text": "end", "type": "text"}], "role": "user"}
    ]
    assert value["system"] == [{"text": f"s{i}", "type": "text"} for i in range(n)]
    assert len(result["warnings"]) == n
