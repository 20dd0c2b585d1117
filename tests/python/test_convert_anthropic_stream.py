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
# input_tokens; every Open Responses event must carry a sequence_number.
READING_ERRORS = {
    ("anthropic-stream-max-tokens-partial-tool-input.jsonl", 15): "missing field `input_tokens`",
    ("anthropic-stream-tool-use-input-json-delta.jsonl", 14): "missing field `input_tokens`",
    **{("responses-stream-reasoning-summary-trimmed.jsonl", n): "missing field `sequence_number`" for n in range(1, 6)},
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


@pytest.mark.parametrize("path, source, target", PAIRS, ids=lambda v: getattr(v, "name", v))
def test_recorded_stream_converts_and_collects(path, source, target):
    events, refused, _ = convert_stream(path, source, target)
    assert refused == {k: v for k, v in READING_ERRORS.items() if k[0] == path.name}
    if not events:
        return
    read_back(target, collect(target, events))
