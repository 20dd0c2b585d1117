"""Lists whose elements may be kept whole as read: the tools of an Anthropic
request and the content of an Anthropic response (also inside a
message_start event). Consecutive elements kept whole that are no objects are
held together as one run; a run must give every output byte, warning (with its
element index) and error (with its position) that one element each gave.

The fixture raw_run_rows.json holds the whole outcome of every row as the
element-by-element lists gave it; regenerate_tables.py writes it again from
the rows below (tests/TABLES.md says how)."""

import json
import subprocess
import sys

import pytest

import _quorvintalex as qx
from child import PRELUDE, call
from tables import load

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"

DEEP = "[" * 130 + "]" * 130

# Elements no known form reads: scalars of every kind and spelling, arrays.
SCALARS = [
    "0", "-1", "1.5", "1e2", "-0.0", "1E-7", "18446744073709551615", "-9223372036854775808", "12345678901234567890123",
    "true", "false", "null", '"s"', '"\\u00e9\\n\\"x\\u0001"', '"\\ud83d\\ude00"', '""',
]
ARRAYS = ["[]", '[1,{"b":1,"a":2},"x"]', "[[[]]]"]

# Known tools, tools kept whole as objects, and arrays that read as a tool.
TOOL = '{"name":"f","description":"d","input_schema":{"type":"object"}}'
TOOL_LISTS = {
    "empty": "[]",
    "one_zero": "[0]",
    "scalars": "[" + ",".join(SCALARS) + "]",
    "arrays": "[" + ",".join(ARRAYS) + "]",
    "spaced": '[ 0 ,\n\t1.0 , "a" ,\r\n [ 1 , 2 ] , null ]',
    "mixed": "[" + ",".join([
        "0", "1", TOOL, '"x"', "null", '{"type":"web_search_20250305","name":"web_search","max_uses":2}',
        "[]", "true", "{}", '{"type":"tool_search_tool_regex_20251119","name":"s"}', "2", "3", TOOL, "4",
        '["g",null,{},null,null,null,null]', "5", '{"name":"h","input_schema":{}}', '"tail"', "[1]"]) + "]",
    "objects_only": "[" + ",".join([TOOL, "{}", '{"type":"web_search_20250305","name":"web_search"}']) + "]",
    "error_ident": "[0,1,tru]",
    "error_surrogate": '[0,"a","\\udc00"]',
    "error_cut": "[0,1,",
    "error_cut_number": "[0,1",
    "error_deep": "[0,1," + DEEP + "]",
    "error_trailing_comma": "[0,1,]",
    "error_missing_comma": "[0 1]",
    "error_number_range": "[0,\n1e999]",
    "error_in_tool_after_run": "[0,1,{\"name\":\"f\",\"input_schema\":{\"a\":tru}}]",
    "error_not_a_list": "0",
    "null_list": "null",
}

TEXT = '{"type":"text","text":"hi"}'
USE = '{"type":"tool_use","id":"t1","name":"f","input":{"b":1,"a":[2]}}'
THINK = '{"type":"thinking","thinking":"hm","signature":"sig"}'
CONTENT_LISTS = {
    "empty": "[]",
    "one_zero": "[0]",
    "scalars": "[" + ",".join(SCALARS) + "]",
    "arrays": "[" + ",".join(ARRAYS + ['["text","a",[],1]']) + "]",
    "spaced": '[ 0 ,\n\t1.0 , "a" ,\r\n [ 1 , 2 ] , null ]',
    "mixed": "[" + ",".join([
        "0", "1", TEXT, '"x"', "null", '{"type":"image","source":{"type":"url","url":"u"}}', "[]", "true",
        USE, "{}", "2", "3", THINK, "4", '["text","arr"]', "5", '{"type":"redacted_thinking","data":"d"}',
        '"tail"', "[1]", TEXT, '["tool_use","t2","g",{}]', "6"]) + "]",
    "server_tools": "[" + ",".join([
        '{"type":"server_tool_use","id":"s1","name":"web_search","input":{"query":"q"}}', "0", "1",
        '{"type":"web_search_tool_result","tool_use_id":"s1","content":[]}', "[]", TEXT]) + "]",
    "objects_only": "[" + ",".join([TEXT, "{}", '{"type":"image"}']) + "]",
    "error_ident": "[0,1,tru]",
    "error_surrogate": '[0,"a","\\udc00"]',
    "error_cut": "[0,1,",
    "error_deep": "[0,1," + DEEP + "]",
    "error_trailing_comma": "[0,1,]",
    "error_missing_comma": "[0 1]",
    "error_number_range": "[0,\n1e999]",
    "error_in_block_after_run": '[0,1,{"type":"text","text":tru}]',
    "error_not_a_list": "0",
}


def request_text(tools):
    return ('{"model":"m","max_tokens":5,"messages":[{"role":"user","content":"hi"}],"tools":' + tools +
            ',"tool_choice":{"type":"auto"}}')


def response_text(content):
    return ('{"id":"msg_1","type":"message","role":"assistant","model":"m","content":' + content +
            ',"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":3,"output_tokens":4}}')


def stream_events(content):
    """A stream whose message_start message holds the content list."""
    return [
        '{"type":"message_start","message":' + response_text(content) + "}",
        '{"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}}',
        '{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"yo"}}',
        '{"type":"content_block_stop","index":0}',
        '{"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},'
        '"usage":{"input_tokens":3,"output_tokens":9}}',
        '{"type":"message_stop"}',
    ]


def stream_outcome(content, target):
    events = stream_events(content)
    parts = []
    if target == "collect":
        collector = qx.create_response_collector(AN)
        for e in events:
            parts.append(call(lambda: collector.feed_json_str(e) or ""))
        parts.append(call(collector.finalize_json_str))
        return "\n".join(parts)
    converter = qx.create_response_stream_converter(AN, target)
    for e in events:
        parts.append(call(lambda: converter.transform_json_str(e)))
    parts.append(call(converter.flush_json_str))
    parts.append(call(converter.take_warnings_json_str))
    return "\n".join(parts)


TRUNCATED = {"truncated_in_string": '[0,1,"ab', "truncated_after_number": "[0,1,22",
             "truncated_after_comma": "[0,1,", "truncated_after_bracket": "[0,null"}

STRIP = '{"strip_encrypted_reasoning":true}'


def rows():
    """(row name, a function giving its whole outcome as one text)."""
    out = []
    for name, tools in TOOL_LISTS.items():
        text = request_text(tools)
        for target in (AN, OR, CC):
            out.append((f"tools/{name}/{target}", lambda t=text, g=target: qx.convert_request_json_str(t, AN, g)))
        out.append((f"tools/{name}/strip", lambda t=text: qx.convert_request_json_str(t, AN, AN, STRIP)))
    # Texts that end inside the list.
    for name, part in TRUNCATED.items():
        text = request_text("@")[: request_text("@").index("@")] + part
        out.append((f"tools/{name}/{AN}", lambda t=text: qx.convert_request_json_str(t, AN, AN)))
        text = response_text("@")[: response_text("@").index("@")] + part
        out.append((f"content/{name}/{AN}", lambda t=text: qx.convert_response_json_str(t, AN, AN)))
    for name, content in CONTENT_LISTS.items():
        text = response_text(content)
        for target in (AN, OR, CC):
            out.append((f"content/{name}/{target}", lambda t=text, g=target: qx.convert_response_json_str(t, AN, g)))
        out.append((f"content/{name}/decompose", lambda t=text: qx.decompose_response_to_stream_json_str(t, AN)))
        for target in ("collect", OR, CC):
            out.append((f"stream/{name}/{target}", lambda c=content, g=target: stream_outcome(c, g)))
    return out


ROWS = rows()
RECORDED = load("raw_run_rows.json", {})


def table():
    """The table written again: every row's outcome from the module in use,
    by row name."""
    return {name: call(outcome) for name, outcome in ROWS}


def test_every_row_is_recorded():
    assert sorted(RECORDED) == sorted(name for name, _ in ROWS)


@pytest.mark.parametrize("name,outcome", ROWS, ids=[name for name, _ in ROWS])
def test_run_outcome_is_the_elementwise_outcome(name, outcome):
    assert call(outcome) == RECORDED[name]


# Peak memory of one call in a fresh process (the peak resident set above the
# one before the call): a member holding 10**6 zeros (2 bytes of input each)
# costs at most 4 bytes per byte of input and output.
N = 10**6
ZEROS = "[" + ",".join(["0"] * N) + "]"
PEAK = PRELUDE + r"""
op, src, tgt = sys.argv[1:4]
text = sys.stdin.read()
events = text.split("\n")
open("/proc/self/clear_refs", "w").write("5")  # the peak starts again from the resident size
base = status("VmRSS:")
out = ""
try:
    if op == "req":
        out = qx.convert_request_json_str(text, src, tgt)
    elif op == "resp":
        out = qx.convert_response_json_str(text, src, tgt)
    elif op == "dec":
        out = qx.decompose_response_to_stream_json_str(text, src)
    else:
        if tgt == "collect":
            c = qx.create_response_collector(src)
            for e in events:
                c.feed_json_str(e)
            out = c.finalize_json_str()
        else:
            c = qx.create_response_stream_converter(src, tgt)
            out = "".join(c.transform_json_str(e) for e in events) + c.flush_json_str()
except qx.SchemaValidationError as e:
    out = str(e)
print(status("VmHWM:") - base, len(out.encode()))
"""

MEMORY_ROWS = {
    "tools_same_format": ("req", AN, request_text(ZEROS)),
    "tools_to_hub": ("req", OR, request_text(ZEROS)),
    "tools_to_chat": ("req", CC, request_text(ZEROS)),
    "content_same_format": ("resp", AN, response_text(ZEROS)),
    "content_to_hub": ("resp", OR, response_text(ZEROS)),
    "content_decomposed": ("dec", AN, response_text(ZEROS)),
    "message_start_collected": ("stream", "collect", "\n".join(stream_events(ZEROS))),
    "message_start_to_hub": ("stream", OR, "\n".join(stream_events(ZEROS))),
    "message_start_to_chat": ("stream", CC, "\n".join(stream_events(ZEROS))),
}


@pytest.mark.parametrize("name", sorted(MEMORY_ROWS))
def test_run_of_zeros_within_four_bytes_a_byte(name):
    op, target, text = MEMORY_ROWS[name]
    run = subprocess.run([sys.executable, "-c", PEAK, op, AN, target], input=text, capture_output=True, text=True,
                         check=True)
    peak, out_len = map(int, run.stdout.split())
    assert peak <= 4 * (len(text) + out_len)
