"""Anthropic Messages streams converted to and from the other formats, over
the recorded streams: every event converts (except the recorded events that
the stream event readers refuse, listed below), the converted events collect
into a response of the target format that its own reader accepts, and that
response matches converting the collected source response, up to what the
stream conversions leave out."""

import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths

OR = "open_responses"
CC = "openai_chat_completions"
AN = "anthropic_messages"

FORMAT_OF_PREFIX = {"responses": OR, "chat": CC, "anthropic": AN}

# Recorded events that the source format's event reader refuses, by file and
# line (1-based). The Anthropic usage of a message_delta must carry
# input_tokens; every Open Responses event must carry a sequence_number, and
# a response its object (the trimmed recording has neither).
READING_ERRORS = {
    ("anthropic-stream-max-tokens-partial-tool-input.jsonl", 15): "missing field `input_tokens`",
    ("anthropic-stream-tool-use-input-json-delta.jsonl", 14): "missing field `input_tokens`",
    **{("responses-stream-reasoning-summary-trimmed.jsonl", n): "missing field `sequence_number`" for n in range(1, 5)},
    ("responses-stream-reasoning-summary-trimmed.jsonl", 5): "missing field `object`",
}


def stream_paths(prefix):
    return recorded_paths(prefix + "-stream-*.jsonl")


def lines(path):
    return [(n, line) for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1) if line.strip()]


def convert_stream(path, source, target):
    """The converted events in order and the refused source lines."""
    converter = qx.create_response_stream_converter(source, target)
    events, refused = [], {}
    for n, line in lines(path):
        try:
            events.extend(json.loads(converter.transform_json_str(line)))
        except qx.SchemaValidationError as e:
            refused[(path.name, n)] = str(e)
    events.extend(json.loads(converter.flush_json_str()))
    return events, refused, json.loads(converter.take_warnings_json_str())


def collect(fmt, events):
    collector = qx.create_response_collector(fmt)
    for e in events:
        collector.feed_json_str(e if isinstance(e, str) else json.dumps(e))
    return json.loads(collector.finalize_json_str())["value"]


def source_events(path):
    return [line for n, line in lines(path) if (path.name, n) not in READING_ERRORS]


def read_back(fmt, response):
    """The response through the format's own payload reader, unchanged."""
    envelope = json.loads(qx.convert_response_json_str(json.dumps(response), fmt, fmt))
    assert envelope["warnings"] == []
    return envelope["value"]


ALL_STREAMS = [(p, FORMAT_OF_PREFIX[p.name.split("-")[0]]) for prefix in FORMAT_OF_PREFIX for p in stream_paths(prefix)]
PAIRS = [
    (path, source, target)
    for path, source in ALL_STREAMS
    for target in (OR, CC, AN)
    if target != source and AN in (source, target)
]


# Streams whose collected result is not compared with the converted
# collected source, and why.
NOT_COMPARED = {
    # Every event is refused: nothing to collect.
    "responses-stream-reasoning-summary-trimmed.jsonl",
    # Four responses in one stream: the Open Responses collector keeps the
    # last, the Anthropic collector gathers the blocks of every message.
    "responses-stream-reasoning-encrypted-multistep.jsonl",
    # Cut off by max_tokens inside the tool input: the tool_use block never
    # stops, so the streamed terminal response has no function call, while
    # the collector keeps the unfinished block.
    "anthropic-stream-max-tokens-partial-tool-input.jsonl",
}


def converted_response(response, source, target):
    """A complete response converted by the module (through the hub)."""
    return json.loads(qx.convert_response_json_str(json.dumps(response), source, target))["value"]


def comparable(response, drop_usage):
    """What the stream conversions carry of a response. They take the service
    tier from the stream's header only, never from the usage or the final
    response, and the usage of a stream whose usage event was refused is
    lost; tool arguments are compared as JSON, since a stream keeps the text
    it received and a response conversion writes it compactly."""
    response = dict(response)
    response.pop("service_tier", None)
    if drop_usage:
        response.pop("usage", None)
    elif isinstance(response.get("usage"), dict):
        response["usage"] = {k: v for k, v in response["usage"].items() if k != "service_tier"}

    def arguments(value):
        if isinstance(value, dict):
            return {k: (json.loads(v) if k == "arguments" and isinstance(v, str) else arguments(v)) for k, v in value.items()}
        if isinstance(value, list):
            return [arguments(v) for v in value]
        return value

    return arguments(response)


@pytest.mark.parametrize("path, source, target", PAIRS, ids=lambda v: getattr(v, "name", v))
def test_recorded_stream_converts_and_collects(path, source, target):
    events, refused, _ = convert_stream(path, source, target)
    assert refused == {k: v for k, v in READING_ERRORS.items() if k[0] == path.name}
    if path.name in NOT_COMPARED and not events:
        return
    collected = read_back(target, collect(target, events))
    if path.name in NOT_COMPARED:
        return
    expected = converted_response(collect(source, source_events(path)), source, target)
    assert comparable(collected, bool(refused)) == comparable(expected, bool(refused))


@pytest.mark.parametrize("source, target", [(OR, AN), (AN, OR), (CC, AN), (AN, CC)])
def test_bad_event_leaves_the_stream_going(source, target):
    converter = qx.create_response_stream_converter(source, target)
    with pytest.raises(qx.SchemaValidationError):
        converter.transform_json_str("5")
    with pytest.raises(qx.SchemaValidationError):
        converter.transform_json_str("")
    assert converter.flush_json_str() == "[]"
    assert converter.take_warnings_json_str() == "[]"


@pytest.mark.parametrize("target", [OR, CC])
def test_anthropic_error_before_message_start(target):
    converter = qx.create_response_stream_converter(AN, target)
    with pytest.raises(qx.InvalidInputError, match="^Anthropic error before response started: Overloaded$"):
        converter.transform_json_str('{"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}')
    assert converter.transform_json_str('{"type":"ping"}') == (
        '[{"sequence_number":0,"type":"keepalive"}]' if target == OR else "[]"
    )
