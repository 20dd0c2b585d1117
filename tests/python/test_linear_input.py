"""Free-form objects whose keys arrive in descending order read in O(n log n):
a size that took seconds when each member was inserted into a sorted list
now finishes at once, with the same output. No timing is asserted."""

import json

import pytest

import _quorvintalex as qx

OR, AN = "open_responses", "anthropic_messages"
N = 100_000


def descending(n, value="1"):
    return "{" + ",".join(f'"k{i:07d}":{value}' for i in range(n - 1, -1, -1)) + "}"


def ascending_text(n, value="1"):
    return "{" + ",".join(f'"k{i:07d}":{value}' for i in range(n)) + "}"


def test_request_tool_parameters_in_descending_order():
    payload = '{"model":"m","input":"hi","tools":[{"type":"function","name":"f","parameters":' + descending(N) + "}]}"
    out = qx.convert_request_json_str(payload, OR, OR)
    assert out == (
        '{"value":{"input":"hi","model":"m","tools":[{"name":"f","parameters":'
        + ascending_text(N)
        + ',"type":"function"}]},"warnings":[]}'
    )


def test_repeated_keys_in_descending_order_last_stands():
    members = ",".join(f'"k{i % 1000:07d}":{i}' for i in range(2 * N - 1, -1, -1))
    payload = '{"model":"m","input":"hi","tools":[{"type":"function","name":"f","parameters":{' + members + "}}]}"
    parameters = json.loads(qx.convert_request_json_str(payload, OR, OR))["value"]["tools"][0]["parameters"]
    assert list(parameters.items()) == [(f"k{i:07d}", i) for i in range(1000)]


def test_anthropic_tool_input_in_descending_order():
    payload = (
        '{"model":"m","max_tokens":5,"messages":[{"role":"user","content":"x"},'
        '{"role":"assistant","content":[{"type":"tool_use","id":"t","name":"f","input":' + descending(N) + "}]}]}"
    )
    out = json.loads(qx.convert_request_json_str(payload, AN, OR))
    call = out["value"]["input"][1]
    assert call["type"] == "function_call"
    assert call["arguments"] == ascending_text(N)


def test_collector_event_with_descending_metadata():
    response = (
        '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[],"metadata":'
        + descending(N, '"v"')
        + "}"
    )
    collector = qx.create_response_collector(OR)
    assert collector.feed_json_str('{"type":"response.completed","sequence_number":0,"response":' + response + "}") is None
    value = json.loads(collector.finalize_json_str())["value"]
    assert list(value["metadata"]) == [f"k{i:07d}" for i in range(N)]


# A million tiny elements in a free-form value (kept as text, not as a node
# per element): read, written back in order, and carried into each format.
TINY_ELEMENTS = [("zeros", "0"), ("empty_lists", "[]"), ("short_strings", '"ab"')]
TINY_TARGETS = [
    (OR, '{"value":{"input":"x","model":"m","tools":[{"name":"f","parameters":%s,"type":"function"}]},"warnings":[]}'),
    (
        "openai_chat_completions",
        '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m",'
        '"tools":[{"function":{"name":"f","parameters":%s},"type":"function"}]},"warnings":[]}',
    ),
    (
        AN,
        '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,'
        '"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"input_schema":%s,"name":"f"}]},"warnings":[]}',
    ),
]


@pytest.mark.parametrize("element", [e for _, e in TINY_ELEMENTS], ids=[n for n, _ in TINY_ELEMENTS])
@pytest.mark.parametrize("target, expected", TINY_TARGETS, ids=[t for t, _ in TINY_TARGETS])
def test_million_tiny_elements_in_tool_parameters(element, target, expected):
    spaced = "{ \"enum\" : [ " + " , ".join([element] * 1_000_000) + " ] }"
    compact = '{"enum":[' + ",".join([element] * 1_000_000) + "]}"
    payload = '{"model":"m","input":"x","tools":[{"type":"function","name":"f","parameters":' + spaced + "}]}"
    assert qx.convert_request_json_str(payload, OR, target) == expected % compact
