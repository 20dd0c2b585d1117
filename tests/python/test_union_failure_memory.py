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
from child import PRELUDE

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
    "or_message_role": (OR, {"model": "m", "input": [{"role": ARR, "content": "x"}]},
                        "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 2000048"),
    "or_image_detail": (OR, {"model": "m", "input": [{"role": "user", "content": [
        {"type": "input_image", "image_url": "u", "detail": ARR}]}]},
        "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 2000101"),
    "cc_image_url": (CC, {"model": "m", "messages": [{"role": "user", "content": [
        {"type": "image_url", "image_url": {"url": ARR}}]}]},
        "data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 2000096"),
    "cc_tool_call_name": (CC, {"model": "m", "messages": [{"role": "assistant", "tool_calls": [
        {"id": "c", "type": "function", "function": {"name": ARR, "arguments": "{}"}}]}]},
        "invalid type: sequence, expected a string at line 1 column 2000129"),
    "cc_tool_function_name": (CC, {"model": "m", "messages": [], "tools": [
        {"type": "function", "function": {"name": ARR}}]},
        "invalid type: sequence, expected a string at line 1 column 2000078"),
    "cc_json_schema_name": (CC, {"model": "m", "messages": [], "response_format": {
        "type": "json_schema", "json_schema": {"name": ARR, "schema": {}}}},
        "invalid type: sequence, expected a string at line 1 column 2000105"),
}

# The paths that fail without holding the value.
UNBUFFERED = [
    "or_function_call_arguments", "or_message_content", "or_input", "an_system", "an_message_content",
    "an_text_block", "an_tool_choice_member", "an_tool_choice_unknown", "an_tool_choice_late_tag", "cc_stop",
    # a member that a union's variant (or a looked-up tool) surely fails on is held as a small stand-in
    "or_tool_user_location", "or_tool_context_size", "cc_message_content", "cc_tool_function", "or_message_role",
    "or_image_detail", "cc_image_url", "cc_tool_call_name", "cc_tool_function_name", "cc_json_schema_name",
]

MESSAGE = {"type": "message", "id": "m1", "status": "completed", "role": "assistant",
           "content": [{"type": "output_text", "text": "hi", "annotations": []}]}


def response_with(item):
    return {"id": "r", "object": "response", "created_at": 1, "model": "m", "status": "completed", "output": [item]}


# Responses, each failing without holding the value: name: (format, payload, the whole error text)
RESPONSE_CASES = {
    "or_output_status": (OR, response_with({**MESSAGE, "status": ARR}),
                         "invalid type: sequence, expected string or map at line 1 column 2000211"),
    "or_output_content": (OR, response_with({**MESSAGE, "content": ARR}),
                          "invalid type: integer `0`, expected internally tagged enum ContentPart"
                          " at line 1 column 2000169"),
    "or_output_text": (OR, response_with({**MESSAGE, "content": [
        {"type": "output_text", "text": ARR, "annotations": []}]}),
        "invalid type: sequence, expected a string at line 1 column 2000218"),
    "or_output_part": (OR, response_with({**MESSAGE, "content": [ARR]}),
                       "invalid type: integer `0`, expected a string at line 1 column 2000171"),
    "or_reasoning_summary": (OR, response_with({"type": "reasoning", "id": "rs", "summary": [
        {"type": "summary_text", "text": ARR}]}),
        "invalid type: sequence, expected a string at line 1 column 2000164"),
    "or_web_search_action": (OR, response_with({"type": "web_search_call", "id": "w", "status": "completed",
                                                "action": {"type": "search", "query": ARR}}),
                             "invalid type: sequence, expected a string at line 1 column 2000182"),
    # a tool entry read whole as its value's text, which is held once
    "or_tool_entry": (OR, {**response_with(MESSAGE), "tools": [ARR]},
                      "missing field `type` at line 1 column 2000233"),
    "or_tool_type": (OR, {**response_with(MESSAGE), "tools": [{"type": ARR, "name": "f", "parameters": {}}]},
                     "missing field `type` at line 1 column 2000269"),
    "or_tool_name": (OR, {**response_with(MESSAGE), "tools": [{"type": "function", "name": ARR, "parameters": {}}]},
                     "missing field `name` at line 1 column 2000276"),
    "cc_response_tool_call": (CC, {"id": "c", "object": "chat.completion", "created": 1, "model": "m", "choices": [
        {"index": 0, "finish_reason": "tool_calls", "message": {"role": "assistant", "content": None, "tool_calls": [
            {"id": "t", "type": "function", "function": {"name": "f", "arguments": ARR}}]}}]},
        "invalid type: sequence, expected a string at line 1 column 2000238"),
}


def payload(obj):
    arr = "[" + ",".join(["0"] * N) + "]"
    return json.dumps(obj, separators=(",", ":")).replace(json.dumps(ARR), arr)


@pytest.mark.parametrize("name", sorted(CASES))
def test_hostile_union_value_keeps_its_error(name):
    fmt, obj, error = CASES[name]
    with pytest.raises(qx.SchemaValidationError) as e:
        qx.convert_request_json_str(payload(obj), fmt, fmt)
    assert str(e.value) == error


# The peak resident set of one call above the one before it: the kernel's
# high water mark, reset just before the call (a child's ru_maxrss starts at
# its parent's size, which would hide the call's peak).
PEAK = PRELUDE + r"""
fmt, text = sys.argv[1], sys.stdin.read()
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
try:
    qx.convert_request_json_str(text, fmt, fmt)
except qx.SchemaValidationError:
    pass
print(status("VmHWM:") - base)
"""


@pytest.mark.parametrize("name", UNBUFFERED)
def test_hostile_union_value_fails_within_four_bytes_a_byte(name):
    fmt, obj, _ = CASES[name]
    text = payload(obj)
    run = subprocess.run([sys.executable, "-c", PEAK, fmt], input=text, capture_output=True, text=True, check=True)
    assert int(run.stdout) <= 4 * len(text)


@pytest.mark.parametrize("name", sorted(RESPONSE_CASES))
def test_hostile_response_value_keeps_its_error(name):
    fmt, obj, error = RESPONSE_CASES[name]
    for convert in (lambda t: qx.convert_response_json_str(t, fmt, fmt),
                    lambda t: qx.decompose_response_to_stream_json_str(t, fmt)):
        with pytest.raises(qx.SchemaValidationError) as e:
            convert(payload(obj))
        assert str(e.value) == error


PEAK_RESPONSE = PEAK.replace("convert_request_json_str(text, fmt, fmt)", "convert_response_json_str(text, fmt, fmt)")


@pytest.mark.parametrize("name", sorted(RESPONSE_CASES))
def test_hostile_response_value_fails_within_four_bytes_a_byte(name):
    fmt, obj, _ = RESPONSE_CASES[name]
    text = payload(obj)
    run = subprocess.run([sys.executable, "-c", PEAK_RESPONSE, fmt], input=text, capture_output=True, text=True,
                         check=True)
    assert int(run.stdout) <= 4 * len(text)
