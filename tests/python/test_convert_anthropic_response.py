"""Anthropic Messages responses through the module: conversion both ways with
Open Responses, decomposition into events and collection of streams, over the
recorded payloads; the refusals and collector failures as Python exceptions."""

import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths

AN = "anthropic_messages"
OR = "open_responses"

# Recorded streams with a message_delta event whose usage lacks
# "input_tokens": the usage record requires it, so that event does not read.
UNREADABLE_MESSAGE_DELTA = {
    "anthropic-stream-max-tokens-partial-tool-input.jsonl",
    "anthropic-stream-tool-use-input-json-delta.jsonl",
}


def envelope(text):
    return json.loads(text)


def dumps(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def collect(events):
    collector = qx.create_response_collector(AN)
    for event in events:
        collector.feed_json_str(event if isinstance(event, str) else dumps(event))
    return envelope(collector.finalize_json_str())


def empty_input_warnings(response):
    """What decompose then collect changes: a tool input of {} streams no
    delta, and the collector replaces the missing input with {} and says so."""
    out = []
    for block in response["content"]:
        if block.get("type") in ("tool_use", "server_tool_use") and block.get("input") == {}:
            out.append(
                {
                    "action": "changed",
                    "field": block["type"] + ".input",
                    "message": "failed to parse " + block["type"] + " input JSON (EOF while parsing a value at line 1 "
                    "column 0), replaced with empty object; input_json: ",
                }
            )
    return out


def assert_round_trip(response):
    """Decomposing a response and collecting its events gives it back."""
    events = envelope(qx.decompose_response_to_stream_json_str(dumps(response), AN))
    assert events["warnings"] == []
    collected = collect(events["value"])
    assert collected == {"value": response, "warnings": empty_input_warnings(response)}


@pytest.mark.parametrize("path", recorded_paths("anthropic-response-*.json"), ids=lambda p: p.name)
def test_recorded_response(path):
    text = path.read_text(encoding="utf-8")
    written = envelope(qx.convert_response_json_str(text, AN, AN))

    converted = envelope(qx.convert_response_json_str(text, AN, OR))
    # The unknown members of the payload come first, as in the equal-format trip.
    assert converted["warnings"][: len(written["warnings"])] == written["warnings"]
    assert envelope(qx.convert_response_json_str(dumps(converted["value"]), OR, OR))["warnings"] == []

    back = envelope(qx.convert_response_json_str(dumps(converted["value"]), OR, AN))
    assert envelope(qx.convert_response_json_str(dumps(back["value"]), AN, AN))["warnings"] == []

    assert_round_trip(written["value"])


@pytest.mark.parametrize("path", recorded_paths("responses-response-*.json"), ids=lambda p: p.name)
def test_recorded_open_responses_response_to_anthropic(path):
    converted = envelope(qx.convert_response_json_str(path.read_text(encoding="utf-8"), OR, AN))
    assert envelope(qx.convert_response_json_str(dumps(converted["value"]), AN, AN))["warnings"] == []
    assert_round_trip(converted["value"])


@pytest.mark.parametrize("path", recorded_paths("anthropic-stream-*.jsonl"), ids=lambda p: p.name)
def test_recorded_stream_collects(path):
    collector = qx.create_response_collector(AN)
    failed = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        try:
            collector.feed_json_str(line)
        except qx.SchemaValidationError as e:
            assert str(e) == "missing field `input_tokens`"
            failed.append(line)
    assert [json.loads(line)["type"] for line in failed] == (
        ["message_delta"] if path.name in UNREADABLE_MESSAGE_DELTA else []
    )
    collected = envelope(collector.finalize_json_str())
    response = collected["value"]
    # What was collected is a response: it reads back unchanged and converts.
    assert envelope(qx.convert_response_json_str(dumps(response), AN, AN)) == {"value": response, "warnings": []}
    converted = envelope(qx.convert_response_json_str(dumps(response), AN, OR))
    assert envelope(qx.convert_response_json_str(dumps(converted["value"]), OR, OR))["warnings"] == []
    assert_round_trip(response)


def test_collected_partial_tool_input_is_replaced():
    """A stream cut off inside a tool input keeps the block with {} and quotes the text."""
    path = recorded_paths("anthropic-stream-max-tokens-partial-tool-input.jsonl")[0]
    collector = qx.create_response_collector(AN)
    for line in path.read_text(encoding="utf-8").splitlines():
        try:
            collector.feed_json_str(line)
        except qx.SchemaValidationError:
            pass
    collected = envelope(collector.finalize_json_str())
    tool = collected["value"]["content"][-1]
    assert tool["type"] == "tool_use" and tool["input"] == {}
    [warning] = collected["warnings"]
    assert warning["field"] == "tool_use.input"
    assert warning["message"].startswith(
        'failed to parse tool_use input JSON (EOF while parsing a string at line 6 column 13), replaced with empty '
        'object; input_json: {"filename": "taxes.txt"'
    )


@pytest.mark.parametrize(
    "status, extra, message",
    [
        ("failed", "", "failed Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("in_progress", "", "in-progress Open Responses response cannot be converted to a non-streaming Anthropic "
         "response"),
        ("queued", "", "queued Open Responses response cannot be converted to a non-streaming Anthropic response"),
        ("incomplete", ',"error":{"code":"c","message":"m"}',
         "Open Responses response error cannot be converted to a non-streaming Anthropic response"),
    ],
)
def test_unfinished_responses_are_refused(status, extra, message):
    payload = '{"id":"r","object":"response","created_at":0,"status":"%s","model":"m","output":[]%s}' % (status, extra)
    with pytest.raises(qx.InvalidInputError) as e:
        qx.convert_response_json_str(payload, OR, AN)
    assert str(e.value) == message


def test_near_2_64_usage_saturates():
    payload = (
        '{"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"usage":'
        '{"input_tokens":18446744073709551000,"output_tokens":18446744073709551000,"cache_read_input_tokens":1000,'
        '"cache_creation_input_tokens":5}}'
    )
    usage = envelope(qx.convert_response_json_str(payload, AN, OR))["value"]["usage"]
    assert usage == {
        "input_tokens": 18446744073709551615,
        "input_tokens_details": {"cache_write_tokens": 5, "cached_tokens": 1000},
        "output_tokens": 18446744073709551000,
        "output_tokens_details": {"reasoning_tokens": 0},
        "total_tokens": 18446744073709551615,
    }


def test_collector_failures_are_python_exceptions():
    collector = qx.create_response_collector(AN)
    with pytest.raises(qx.InvalidInputError, match="^Anthropic stream error: api_error: boom$"):
        collector.feed_json_str('{"type":"error","error":{"type":"api_error","message":"boom"}}')
    with pytest.raises(qx.InvalidInputError, match="^cannot collect stream: no message_start event received$"):
        collector.finalize_json_str()
    with pytest.raises(qx.InvalidInputError, match="^cannot feed events after finalize$"):
        collector.feed_json_str('{"type":"ping"}')
