"""Hostile failure paths where a union sits: a large array (10**6 zeros) put
where a union reads ends in the same error text as before, and the paths that
fail without buffering the value stay within 4 bytes of peak memory per byte
of input (one call in a fresh process, the peak resident set above the one
after import)."""

import json
import subprocess
import sys

import pytest

import _quorvintalex as qx

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
ARR = "__ARRAY__"
N = 10**6

# name: (format, payload with ARR where the array goes, the whole error text)
CASES = {
    "or_function_call_arguments": (OR, {"model": "m", "input": [
        {"type": "function_call", "call_id": "c", "name": "f", "arguments": ARR}]},
        "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 2000087"),
    "or_message_content": (OR, {"model": "m", "input": [{"role": "user", "content": ARR}]},
                           "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 2000051"),
    "or_input": (OR, {"model": "m", "input": ARR},
                 "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 2000023"),
    "or_tool_user_location": (OR, {"model": "m", "input": "x", "tools": [
        {"type": "web_search", "user_location": ARR}]},
        "invalid type: integer `0`, expected a string at line 1 column 2000074"),
    "or_tool_context_size": (OR, {"model": "m", "input": "x", "tools": [
        {"type": "web_search", "search_context_size": ARR}]},
        "invalid type: sequence, expected string or map at line 1 column 2000080"),
    "an_system": (AN, {"model": "m", "max_tokens": 1, "messages": [], "system": ARR},
                  "data did not match any variant of untagged enum AnthropicSystem at line 1 column 2000053"),
    "an_message_content": (AN, {"model": "m", "max_tokens": 1, "messages": [{"role": "user", "content": ARR}]},
                           "data did not match any variant of untagged enum AnthropicMessageContent"
                           " at line 1 column 2000067"),
    "an_text_block": (AN, {"model": "m", "max_tokens": 1, "messages": [
        {"role": "user", "content": [{"type": "text", "text": ARR}]}]},
        "data did not match any variant of untagged enum AnthropicMessageContent at line 1 column 2000092"),
    "an_tool_choice_member": (AN, {"model": "m", "max_tokens": 1, "messages": [],
                                   "tool_choice": {"type": "tool", "name": ARR}},
                              "invalid type: sequence, expected a string at line 1 column 2000081"),
    "an_tool_choice_unknown": (AN, {"model": "m", "max_tokens": 1, "messages": [],
                                    "tool_choice": {"type": "tool", "x": ARR}},
                               "missing field `name` at line 1 column 2000078"),
    "an_tool_choice_late_tag": (AN, {"model": "m", "max_tokens": 1, "messages": [],
                                     "tool_choice": {"x": ARR, "name": 5, "type": "tool"}},
                                "invalid type: integer `5`, expected a string at line 1 column 2000087"),
    "cc_stop": (CC, {"model": "m", "messages": [], "stop": ARR},
                "data did not match any variant of untagged enum ChatCompletionsStop at line 1 column 2000036"),
    "cc_message_content": (CC, {"model": "m", "messages": [{"role": "user", "content": ARR}]},
                           "data did not match any variant of untagged enum ChatCompletionsContent"
                           " at line 1 column 2000053"),
    "cc_tool_function": (CC, {"model": "m", "messages": [], "tools": [{"type": "function", "function": ARR}]},
                         "invalid type: integer `0`, expected a string at line 1 column 2000069"),
}

# The paths that fail without holding the value.
UNBUFFERED = [
    "or_function_call_arguments", "or_message_content", "or_input", "an_system", "an_message_content",
    "an_text_block", "an_tool_choice_member", "an_tool_choice_unknown", "an_tool_choice_late_tag", "cc_stop",
]


def payload(obj):
    arr = "[" + ",".join(["0"] * N) + "]"
    return json.dumps(obj, separators=(",", ":")).replace(json.dumps(ARR), arr)


@pytest.mark.parametrize("name", sorted(CASES))
def test_hostile_union_value_keeps_its_error(name):
    fmt, obj, error = CASES[name]
    with pytest.raises(qx.SchemaValidationError) as e:
        qx.convert_request_json_str(payload(obj), fmt, fmt)
    assert str(e.value) == error


PEAK = r"""
import resource, sys
import _quorvintalex as qx
fmt, text = sys.argv[1], sys.stdin.read()
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
try:
    qx.convert_request_json_str(text, fmt, fmt)
except qx.SchemaValidationError:
    pass
print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base) * 1024)
"""


@pytest.mark.parametrize("name", UNBUFFERED)
def test_hostile_union_value_fails_within_four_bytes_a_byte(name):
    fmt, obj, _ = CASES[name]
    text = payload(obj)
    run = subprocess.run([sys.executable, "-c", PEAK, fmt], input=text, capture_output=True, text=True, check=True)
    assert int(run.stdout) <= 4 * len(text)
