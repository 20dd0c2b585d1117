"""Anthropic values held as text and looked into by the conversions: raw
tools (type, web search settings), server_tool_use inputs (the query) in
responses, request messages and streams (the block's input and the streamed
input text). The conversions read them in place; each row's whole outcome
(output with warnings, or the error; for a stream every event's output, the
flush and the warnings) is the one recorded when they were parsed into trees.
Then the peak memory of one call with a large value in those places, in a
fresh process."""

import json
import subprocess
import sys

import pytest

import _quorvintalex as qx
from child import PRELUDE, call
from tables import indexed, load

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"

# {"outcomes": [text, ...], "rows": [[kind, shape, target, outcome index], ...]}
TABLE = load("anthropic_raw_read_shapes.json")

REQUEST = '{"model":"m","max_tokens":8,"messages":[{"role":"user","content":"x"}],"tools":[%s]}'
RESPONSE = ('{"id":"msg_1","type":"message","role":"assistant","model":"m","content":[%s],'
            '"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}}')
STU = '{"type":"server_tool_use","id":"srv_1","name":"%s","input":%s}'
RESULT = ('{"type":"web_search_tool_result","tool_use_id":"srv_1","content":[{"type":"web_search_result",'
          '"url":"https://a.example","title":"A","encrypted_content":"e","page_age":null}]}')
SEARCH_RESULT = ('{"type":"tool_search_tool_result","tool_use_id":"srv_1","content":{"type":'
                 '"tool_search_tool_search_result","tool_references":[{"type":"tool_reference","tool_name":"f"}]}}')
MESSAGES = ('{"model":"m","max_tokens":8,"messages":[{"role":"user","content":"x"},'
            '{"role":"assistant","content":[%s]}]}')


def stream_events(name, start_input, deltas):
    events = ['{"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m",'
              '"content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":0}}}',
              '{"type":"content_block_start","index":0,"content_block":' + STU % (name, start_input) + '}']
    events += ['{"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":%s}}'
               % json.dumps(d) for d in deltas]
    result = RESULT if name == "web_search" else SEARCH_RESULT
    events += ['{"type":"content_block_stop","index":0}',
               '{"type":"content_block_start","index":1,"content_block":' + result + '}',
               '{"type":"content_block_stop","index":1}',
               '{"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},'
               '"usage":{"output_tokens":5}}',
               '{"type":"message_stop"}']
    return events


def stream(events, target):
    converter = qx.create_response_stream_converter(AN, target)
    out = [call(converter.transform_json_str, e) for e in events]
    out += [converter.flush_json_str(), converter.take_warnings_json_str()]
    return "\n".join(out)


def outcome(kind, shape, target):
    if kind == "tool":  # shape: the tool
        return call(qx.convert_request_json_str, REQUEST % shape, AN, target)
    if kind == "response":  # shape: "name|input|the blocks after it"
        name, given, follow = shape.split("|", 2)
        return call(qx.convert_response_json_str, RESPONSE % (STU % (name, given) + follow), AN, target)
    if kind == "messages":  # shape: "name|input", the result after it
        name, given = shape.split("|", 1)
        return call(qx.convert_request_json_str, MESSAGES % (STU % (name, given) + "," + RESULT), AN, target)
    name, given, deltas = json.loads(shape)  # stream
    return stream(stream_events(name, given, deltas), target)


def table():
    """The table written again: its rows with the outcomes of the module in
    use."""
    return indexed(((kind, shape, target), outcome(kind, shape, target)) for kind, shape, target, _ in TABLE["rows"])


@pytest.mark.parametrize("kind, shape, target, expected", TABLE["rows"],
                         ids=[f"{k}:{t}:{i}" for i, (k, _, t, _) in enumerate(TABLE["rows"])])
def test_values_held_as_text_convert_as_trees_did(kind, shape, target, expected):
    assert outcome(kind, shape, target) == TABLE["outcomes"][expected]


# ---- Peak memory ----

ARR = "__ARRAY__"
N = 10**6

# name: (operation, payload with ARR where the large array goes)
LARGE = {
    "tool_name": ("req", {"model": "m", "max_tokens": 8, "messages": [{"role": "user", "content": "x"}],
                          "tools": [{"name": ARR, "description": "d", "input_schema": {}}]}),
    "tool_description": ("req", {"model": "m", "max_tokens": 8, "messages": [{"role": "user", "content": "x"}],
                                 "tools": [{"name": "f", "description": ARR, "input_schema": {}}]}),
}
for member in ("allowed_domains", "blocked_domains", "max_uses"):
    LARGE["web_search_" + member] = ("req", {
        "model": "m", "max_tokens": 8, "messages": [{"role": "user", "content": "x"}],
        "tools": [{"type": "web_search_20250305", "name": "web_search", member: ARR}]})
LARGE["web_search_city"] = ("req", {
    "model": "m", "max_tokens": 8, "messages": [{"role": "user", "content": "x"}],
    "tools": [{"type": "web_search_20250305", "name": "web_search", "user_location": {"city": ARR}}]})
for place, given in (("input", ARR), ("query", {"query": ARR}), ("other", {"query": "q", "x": ARR})):
    blocks = [{"type": "server_tool_use", "id": "s", "name": "web_search", "input": given},
              json.loads(RESULT), {"type": "text", "text": "t"}]
    LARGE["response_" + place] = ("resp", {
        "id": "msg_1", "type": "message", "role": "assistant", "model": "m", "content": blocks,
        "stop_reason": "end_turn", "stop_sequence": None, "usage": {"input_tokens": 1, "output_tokens": 2}})
    LARGE["messages_" + place] = ("req", {
        "model": "m", "max_tokens": 8,
        "messages": [{"role": "user", "content": "x"}, {"role": "assistant", "content": blocks[:2]}]})

# The peak resident set from reading the payload to the end of one call,
# above the one before it, per byte of input and output. A small call of the
# same kind goes first, so that what the library sets up once per process
# (code paged in, the digest that item IDs use) is not counted as the large
# call's. The peak is the kernel's high water mark, reset just before (a
# child's ru_maxrss starts at its parent's size, which would hide the call's
# peak).
PEAK = PRELUDE + r"""
op, target, small = sys.argv[1], sys.argv[2], sys.argv[3]
f = qx.convert_request_json_str if op == "req" else qx.convert_response_json_str
f(small, "anthropic_messages", target)
open("/proc/self/clear_refs", "w").write("5")  # the peak starts again from here
base = status("VmRSS:")
text = sys.stdin.read()
out = f(text, "anthropic_messages", target)
print(json.dumps([status("VmHWM:") - base, len(text) + len(out)]))
"""


def payload(obj, value):
    return json.dumps(obj, separators=(",", ":")).replace(json.dumps(ARR), value)


@pytest.mark.parametrize("target", [OR, CC])
@pytest.mark.parametrize("name", sorted(LARGE))
def test_large_value_converts_within_four_bytes_a_byte(name, target):
    op, obj = LARGE[name]
    text = payload(obj, "[" + ",".join(["0"] * N) + "]")
    run = subprocess.run([sys.executable, "-c", PEAK, op, target, payload(obj, "[0]")], input=text,
                         capture_output=True, text=True, check=True)
    peak, size = json.loads(run.stdout)
    assert peak <= 4 * size


# A web search streamed with a large input: given whole at the block's start,
# or streamed as input text. The peak from reading the events that carry it
# and the block's end to their conversion, per byte of those events and their
# outputs.
STREAM_PEAK = PRELUDE + r"""
target, first = sys.argv[1], sys.argv[2]
converter = qx.create_response_stream_converter("anthropic_messages", target)
converter.transform_json_str(first)
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
events = sys.stdin.read().split("\n")
size = sum(len(e) + len(converter.transform_json_str(e)) for e in events)
print(json.dumps([status("VmHWM:") - base, size]))
"""


@pytest.mark.parametrize("target", [OR, CC])
@pytest.mark.parametrize("where", ["start", "streamed"])
def test_large_streamed_input_converts_within_four_bytes_a_byte(where, target):
    given = '{"query":"q","x":[' + ",".join(["0"] * N) + "]}"
    if where == "start":
        events = stream_events("web_search", given, [])
    else:
        events = stream_events("web_search", "{}", [given])
    events = events[:-4]  # up to the server tool block's end
    run = subprocess.run([sys.executable, "-c", STREAM_PEAK, target, events[0]], input="\n".join(events[1:]),
                         capture_output=True, text=True, check=True)
    peak, size = json.loads(run.stdout)
    assert peak <= 4 * size
