"""The table of every operation over every format pair and every recorded
payload, shared by the pair table (test_all_pairs.py) and the SDK-type table
(test_sdk_types.py): which cases exist, how each is run through the module,
and which recorded events a reading rule of the system refuses."""

import itertools
import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths

OR = "open_responses"
CC = "openai_chat_completions"
AN = "anthropic_messages"
FORMATS = [OR, CC, AN]

# File-name prefix of each format's recorded payloads.
PREFIX = {OR: "responses", CC: "chat", AN: "anthropic"}
SHORT = {OR: "or", CC: "cc", AN: "an"}

# Operations whose pairs are not live on this branch yet, by the branch that
# brings them; marked xfail(strict=True), so that they fail loudly once live.
PENDING = {}

# Recorded stream events that a reading rule refuses, by file and line index,
# with the reader's message. Every other event must read.
# - An Anthropic message_delta whose usage lacks "input_tokens": the usage
#   record requires the member.
# - Open Responses events trimmed upstream: every event record requires
#   "sequence_number" and the response record requires "object" (among
#   others), so that no event of that recording reads.
TRIMMED = "responses-stream-reasoning-summary-trimmed.jsonl"
READING_ERRORS = {
    ("anthropic-stream-max-tokens-partial-tool-input.jsonl", 14): "missing field `input_tokens`",
    ("anthropic-stream-tool-use-input-json-delta.jsonl", 13): "missing field `input_tokens`",
    **{(TRIMMED, i): "missing field `sequence_number`" for i in range(4)},
    (TRIMMED, 4): "missing field `object`",
}


def unreadable(path):
    """Whether no event of a recorded stream reads."""
    return all((path.name, i) in READING_ERRORS for i, _ in events_of(path))


def dumps(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def paths(fmt, kind):
    ext = "jsonl" if kind == "stream" else "json"
    return recorded_paths(f"{PREFIX[fmt]}-{kind}-*.{ext}")


def events_of(path):
    """(line index, text) of every non-empty line of a recorded stream."""
    lines = path.read_text(encoding="utf-8").splitlines()
    return [(i, line) for i, line in enumerate(lines) if line.strip()]


def _param(op, source, target, path):
    marks = []
    branch = PENDING.get((op, source, target))
    if branch:
        marks.append(pytest.mark.xfail(strict=True, reason=f"arrives with branch {branch}"))
    pair = SHORT[source] if target is None else f"{SHORT[source]}-{SHORT[target]}"
    return pytest.param(source, target, path, id=f"{pair}:{path.stem}", marks=marks)


def cases(op):
    """pytest params (source, target, path) of one operation: "request" and
    "response" over all nine pairs, "stream" over the six pairs of different
    formats, "decompose" and "collect" per format (target None)."""
    out = []
    if op in ("request", "response"):
        for s, t in itertools.product(FORMATS, FORMATS):
            out += [_param(op, s, t, p) for p in paths(s, op)]
    elif op == "stream":
        for s, t in itertools.permutations(FORMATS, 2):
            out += [_param(op, s, t, p) for p in paths(s, "stream")]
    elif op == "decompose":
        for f in FORMATS:
            out += [_param(op, f, None, p) for p in paths(f, "response")]
    elif op == "collect":
        for f in FORMATS:
            out += [_param(op, f, None, p) for p in paths(f, "stream")]
    return out


def convert_request(path, source, target):
    return json.loads(qx.convert_request_json_str(path.read_text(encoding="utf-8"), source, target))


def convert_response(path, source, target):
    return json.loads(qx.convert_response_json_str(path.read_text(encoding="utf-8"), source, target))


def decompose(path, fmt):
    return json.loads(qx.decompose_response_to_stream_json_str(path.read_text(encoding="utf-8"), fmt))


def feed_recorded(path, call):
    """Calls `call(text)` for every event of a recorded stream; an event listed
    in READING_ERRORS must fail with its SchemaValidationError, every other
    event must pass."""
    for i, line in events_of(path):
        expected = READING_ERRORS.get((path.name, i))
        if expected is None:
            call(line)
            continue
        with pytest.raises(qx.SchemaValidationError) as info:
            call(line)
        assert str(info.value) == expected


def collect(path, fmt):
    """The envelope of a collector fed a recorded stream; None for a stream of
    which no event reads, whose collector has nothing to collect."""
    collector = qx.create_response_collector(fmt)
    feed_recorded(path, collector.feed_json_str)
    if unreadable(path):
        with pytest.raises(qx.InvalidInputError, match="^cannot collect stream: no events received$"):
            collector.finalize_json_str()
        return None
    return json.loads(collector.finalize_json_str())


def collect_events(events, fmt):
    """The envelope of a collector fed events given as JSON values."""
    collector = qx.create_response_collector(fmt)
    for event in events:
        collector.feed_json_str(dumps(event))
    return json.loads(collector.finalize_json_str())


def convert_stream(path, source, target):
    """(events, warnings) of a stream converter fed a recorded stream, then
    flushed."""
    converter = qx.create_response_stream_converter(source, target)
    events = []
    feed_recorded(path, lambda line: events.extend(json.loads(converter.transform_json_str(line))))
    events += json.loads(converter.flush_json_str())
    return events, json.loads(converter.take_warnings_json_str())
