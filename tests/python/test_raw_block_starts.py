"""Blocks announced by content_block_start that do not read as their kind
are kept as read (raw) and passed on: the collector puts them in the content
as they came, the stream converters drop them with a warning. Each row is one
stream whose block start holds a block of every kind with one member replaced
by a value of every kind, missing, or repeated, followed by deltas of the
block's kind and a second block start; its whole outcome (every event's
output or error, the flush and the warnings, or the collected response) is
compared with the one recorded when the raw block was read through a tree.

Then the peak memory of one call whose raw block holds a long array, in a
fresh process.

The fixture raw_block_start_rows.json is written again from the rows below by
regenerate_tables.py (tests/TABLES.md says how)."""

import json
import subprocess
import sys

import pytest

import _quorvintalex as qx
from child import PRELUDE, call
from tables import indexed, load

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
TARGETS = ("collect", OR, CC)

# Each kind of block as a list of members (repeats are made by listing a name
# twice), the member text spelled as it goes on the wire.
KINDS = {
    "text": [("type", '"text"'), ("text", '""'), ("citations", "[]")],
    "tool_use": [("type", '"tool_use"'), ("id", '"t1"'), ("name", '"f"'), ("input", "{}")],
    "thinking": [("type", '"thinking"'), ("thinking", '""'), ("signature", '""')],
    "redacted_thinking": [("type", '"redacted_thinking"'), ("data", '"d"')],
    "web_search_tool_result": [("type", '"web_search_tool_result"'), ("tool_use_id", '"s1"'), ("content", "[]")],
    "server_tool_use": [("type", '"server_tool_use"'), ("id", '"s1"'), ("name", '"web_search"'),
                        ("input", "{}"), ("caller", '{"type":"direct"}')],
    "tool_search_tool_result": [
        ("type", '"tool_search_tool_result"'), ("tool_use_id", '"s2"'),
        ("content", '{"type":"tool_search_tool_search_result","tool_references":[]}'), ("cache_control", "null")],
    "unknown": [("type", '"image"'), ("source", '{"type":"url","url":"u"}')],
}

# Values of every kind a member may be replaced by.
VALUES = {
    "null": "null", "true": "true", "zero": "0", "negative": "-1", "float": "1.5", "big": "18446744073709551616",
    "string": '"s"', "escaped": '"\\u00e9\\ud83d\\ude00\\n"', "empty_string": '""', "empty_array": "[]",
    "zeros": "[0,0,0]", "nested": '[[1,{"b":2,"a":1}],"x"]', "empty_object": "{}",
    "object": '{"z":1,"a":[true,null],"a":2}', "text_block": '{"type":"text","text":"x"}',
}

# Values the event's text cannot hold: each fails with its text and position.
MALFORMED = {
    "ident": "[0,tru]", "cut_string": '"ab', "surrogate": '["\\udc00"]', "missing_comma": "[0 1]",
    "trailing_comma": "[0,]", "number_range": "[0,\n1e999]", "deep": "[" * 130 + "]" * 130,
}

# The block itself in forms other than an object of members.
WHOLE = {
    "array_text": '["text","hi"]', "array_text_raw": '["text",[0,1]]', "array_thinking": '["thinking","a",[1]]',
    "array_empty": "[]", "array_zeros": "[0,0]", "array_long": "[" + ",".join(['"text"'] + ["0"] * 20) + "]",
    "object_empty": "{}", "no_type": '{"text":[0]}', "type_last_raw": '{"text":[0],"type":"text"}',
    "type_twice_last_known": '{"type":[0],"text":"a","type":"text"}',
    "type_twice_last_raw": '{"type":"text","text":"a","type":[0]}',
    "type_index": '{"type":0,"text":[0]}', "scalar": "0", "string": '"text"', "null": "null",
}

DELTAS = {
    "text": ['{"type":"text_delta","text":"yo"}'],
    "tool_use": ['{"type":"input_json_delta","partial_json":"{\\"a\\":"}',
                 '{"type":"input_json_delta","partial_json":"1}"}'],
    "thinking": ['{"type":"thinking_delta","thinking":"hm"}', '{"type":"signature_delta","signature":"sig"}'],
    "server_tool_use": ['{"type":"input_json_delta","partial_json":"{\\"query\\":\\"q\\"}"}'],
}


def block_text(members):
    return "{" + ",".join(f'"{name}":{value}' for name, value in members) + "}"


def blocks():
    """(shape name, kind, the block's text)."""
    out = []
    for kind, members in KINDS.items():
        for i, (name, _) in enumerate(members):
            for vname, value in VALUES.items():
                replaced = list(members)
                replaced[i] = (name, value)
                out.append((f"{kind}/{name}={vname}", kind, block_text(replaced)))
                # Repeated: the replaced value first or last (the last counts).
                out.append((f"{kind}/{name}={vname},good", kind, block_text(replaced + [members[i]])))
                out.append((f"{kind}/{name}=good,{vname}", kind, block_text(members + [(name, value)])))
            out.append((f"{kind}/{name}=missing", kind, block_text(members[:i] + members[i + 1:])))
        out.append((f"{kind}/extra", kind, block_text(members + [("zz", "[0]")])))
        out.append((f"{kind}/spaced", kind, " { " + " , ".join(f'"{n}" :\n {v}' for n, v in members) + " } "))
    for vname, value in MALFORMED.items():
        out.append((f"malformed/text={vname}", "text", block_text([("type", '"text"'), ("text", value)])))
    for name, text in WHOLE.items():
        out.append((f"whole/{name}", "text", text))
    return out


def stream_events(kind, block, second=None):
    """The stream around the block; a second block start holds `second`
    (by default an array whose first element is not the block's tag, then the
    block)."""
    deltas = DELTAS.get(kind, [])
    second = "[0," + block + "]" if second is None else second
    return ([
        '{"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m",'
        '"content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":0}}}',
        '{"type":"content_block_start","index":0,"content_block":' + block + "}",
    ] + ['{"type":"content_block_delta","index":0,"delta":' + d + "}" for d in deltas] + [
        '{"type":"content_block_stop","index":0}',
        '{"type":"content_block_start","index":1,"content_block":' + second + "}",
        '{"type":"content_block_stop","index":1}',
        '{"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},'
        '"usage":{"input_tokens":1,"output_tokens":5}}',
        '{"type":"message_stop"}',
    ])


def outcome(events, target):
    parts = []
    if target == "collect":
        collector = qx.create_response_collector(AN)
        for e in events:
            parts.append(call(collector.feed_json_str, e) or "")
        parts.append(call(collector.finalize_json_str))
    else:
        converter = qx.create_response_stream_converter(AN, target)
        for e in events:
            parts.append(call(converter.transform_json_str, e))
        parts.append(call(converter.flush_json_str))
        parts.append(call(converter.take_warnings_json_str))
    return "\n".join(parts)


ROWS = [(shape, target, stream_events(kind, block)) for shape, kind, block in blocks() for target in TARGETS]


def table():
    """The table written again: every row with the outcome of the module in
    use."""
    return indexed(((shape, target), outcome(events, target)) for shape, target, events in ROWS)


def load_table():
    recorded = load("raw_block_start_rows.json", {"outcomes": [], "rows": []})
    return {(shape, target): recorded["outcomes"][i] for shape, target, i in recorded["rows"]}


RECORDED = load_table()


def test_every_row_is_recorded():
    assert sorted(RECORDED) == sorted((shape, target) for shape, target, _ in ROWS)


# The rows grouped by the kind of block (the shape's first part), a test each.
GROUPS = sorted({shape.split("/")[0] for shape, _, _ in ROWS})


@pytest.mark.parametrize("group", GROUPS)
def test_raw_block_outcomes_are_the_recorded_ones(group):
    rows = [(shape, target, events) for shape, target, events in ROWS if shape.split("/")[0] == group]
    assert rows
    for shape, target, events in rows:
        assert outcome(events, target) == RECORDED[(shape, target)], f"{shape}/{target}"


# The peak resident set of the call above the one before it, in a fresh
# process: the kernel's high water mark, reset just before the call.
PEAK = PRELUDE + r"""
target, index = sys.argv[1], int(sys.argv[2])
events = json.loads(sys.stdin.read())
if target == "collect":
    obj = qx.create_response_collector("anthropic_messages")
    feed = obj.feed_json_str
else:
    obj = qx.create_response_stream_converter("anthropic_messages", target)
    feed = obj.transform_json_str
for e in events[:index]:
    feed(e)
text = events[index]
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
out = feed(text) or ""
if target == "collect":
    for e in events[index + 1:]:
        feed(e)
    out = obj.finalize_json_str()
peak = status("VmHWM:") - base
print(json.dumps([peak, len(text) + len(out)]))
"""

N = 10**6
ZEROS = "[" + ",".join(["0"] * N) + "]"
# (kind, member holding the long array); the recorded streams' text,
# thinking and redacted blocks are in test_stream_failure_memory.py.
MEMORY_ROWS = [("tool_use", "id"), ("server_tool_use", "name"), ("unknown", "source")]


@pytest.mark.parametrize("kind,member", MEMORY_ROWS, ids=[f"{k}.{m}" for k, m in MEMORY_ROWS])
@pytest.mark.parametrize("target", TARGETS)
def test_raw_block_with_long_array_within_four_bytes_a_byte(kind, member, target):
    members = [(n, ZEROS if n == member else v) for n, v in KINDS[kind]]
    events = stream_events(kind, block_text(members), second="[0]")
    run = subprocess.run([sys.executable, "-c", PEAK, target, "1"], input=json.dumps(events), capture_output=True,
                         text=True, check=True)
    peak, size = json.loads(run.stdout)
    assert peak <= 4 * size, peak / size


# Many block starts, each a block kept as read that is no object, collected:
# the collector holds them as runs of their texts, about the bytes of the
# text, rather than an element apiece.
MANY = PRELUDE + r"""
events = json.loads(sys.stdin.read())
obj = qx.create_response_collector("anthropic_messages")
obj.feed_json_str(events[0])
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
for e in events[1:]:
    obj.feed_json_str(e)
out = obj.finalize_json_str()
print(json.dumps([status("VmHWM:") - base, sum(map(len, events[1:])) + len(out)]))
"""


@pytest.mark.parametrize("block", ["0", "[0]", '"x"'])
def test_many_raw_block_starts_collected_within_four_bytes_a_byte(block):
    events = stream_events("text", "{}")[:1] + [
        '{"type":"content_block_start","index":%d,"content_block":%s}' % (i, block) for i in range(5 * 10**4)]
    run = subprocess.run([sys.executable, "-c", MANY], input=json.dumps(events), capture_output=True, text=True,
                         check=True)
    peak, size = json.loads(run.stdout)
    assert peak <= 4 * size, peak / size
