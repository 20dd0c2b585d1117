"""Stream events and responses whose one member holds a long array of zeros:
the rows that once cost the most memory per byte (the member read as a tree,
every event held as a tree). Each row's whole outcome (the output texts and
warnings, or the error's kind and text) must be the one the trees gave; the
fixture holds each outcome's length and SHA-256."""

import hashlib
import json

import pytest

import _quorvintalex as qx
from conftest import recorded_text
from child import error_text
from tables import load

FORMATS = {"anthropic": "anthropic_messages", "chat": "openai_chat_completions", "responses": "open_responses"}
ZEROS = 10**4


def fmt_of(name):
    return FORMATS[name.split("-")[0]]


def replaced(text, path, n):
    """The JSON text of `text` with the member at `path` (keys and indexes)
    replaced by n zeros, written compactly in the member order it had."""
    value = json.loads(text)
    at = value
    for step in path[:-1]:
        at = at[step]
    at[path[-1]] = [0] * n
    return json.dumps(value, separators=(",", ":"))


def outcome(kind, name, index, path, target, n=ZEROS):
    """The whole outcome of one row as one text."""
    if kind == "decompose":
        text = replaced(recorded_text(name), path, n)
        try:
            return qx.decompose_response_to_stream_json_str(text, fmt_of(name))
        except Exception as e:  # the error's kind and text are compared
            return error_text(e)
    events = [line for line in recorded_text(name).splitlines() if line.strip()]
    text = replaced(events[index], path, n)
    source = fmt_of(name)
    parts = []
    if target == "collect":
        collector = qx.create_response_collector(source)
        for e in events[:index]:
            collector.feed_json_str(e)
        try:
            collector.feed_json_str(text)
            for e in events[index + 1 :]:
                collector.feed_json_str(e)
            parts.append(collector.finalize_json_str())
        except Exception as e:  # the error's kind and text are compared
            parts.append(error_text(e))
        return "\n".join(parts)
    converter = qx.create_response_stream_converter(source, target)
    for e in events[:index]:
        converter.transform_json_str(e)
    try:
        parts.append(converter.transform_json_str(text))
        for e in events[index + 1 :]:
            parts.append(converter.transform_json_str(e))
        parts.append(converter.flush_json_str())
    except Exception as e:  # the error's kind and text are compared
        parts.append(error_text(e))
    parts.append(converter.take_warnings_json_str())
    return "\n".join(parts)


def fingerprint(text):
    """What a row records of its outcome: the length and the SHA-256."""
    return len(text), hashlib.sha256(text.encode()).hexdigest()


# [kind, name, index, path, target, length, digest]
ROWS = load("hostile_stream_rows.json")


def table():
    """The table written again: its rows with the outcomes of the module in
    use."""
    return [[*row[:5], *fingerprint(outcome(*row[:5]))] for row in ROWS]


@pytest.mark.parametrize(
    "kind, name, index, path, target, length, digest",
    ROWS,
    ids=[f"{r[0]}:{r[1]}:{r[2]}:{'.'.join(map(str, r[3]))}:{r[4]}" for r in ROWS],
)
def test_hostile_member_outcome_is_the_trees(kind, name, index, path, target, length, digest):
    got = outcome(kind, name, index, path, target)
    assert fingerprint(got) == (length, digest), got[:300]
