"""The Anthropic Messages response through the module's equal-format path:
read, written back with sorted keys, unknown members reported by path."""

import json

import pytest

import _quorvintalex as qx
from conftest import FIXTURES, recorded_paths, recorded_text

FMT = "anthropic_messages"
DROPPED = "unknown Anthropic Messages response field dropped"

HEAD = '{"id":"msg_1","type":"message","role":"assistant","model":"m",'
USAGE = '"usage":{"input_tokens":1,"output_tokens":2}'
OUT_USAGE = '"usage":{"input_tokens":1,"output_tokens":2}'


def convert(payload):
    return qx.convert_response_json_str(payload, FMT, FMT)


def dropped(*fields):
    return ",".join('{"action":"dropped","field":"%s","message":"%s"}' % (f, DROPPED) for f in fields)


@pytest.mark.parametrize(
    "payload, expected",
    [
        # Null optional members are absent and not written.
        (
            HEAD + '"content":[],"stop_reason":null,"stop_sequence":null,"container":null,' + USAGE + "}",
            '{"value":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message",'
            + OUT_USAGE
            + '},"warnings":[]}',
        ),
        # Unknown members at every reporting level, nothing from inside a block.
        (
            HEAD + '"x":1,"content":[{"type":"text","text":"t","y":1}],"usage":{"input_tokens":1,"output_tokens":2,'
            '"x":1,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":0,"x":1}},'
            '"container":{"id":"c","expires_at":"e","x":1}}',
            '{"value":{"container":{"expires_at":"e","id":"c"},"content":[{"text":"t","type":"text"}],"id":"msg_1",'
            '"model":"m","role":"assistant","type":"message","usage":{"cache_creation":{"ephemeral_1h_input_tokens":0,'
            '"ephemeral_5m_input_tokens":0},"input_tokens":1,"output_tokens":2}},"warnings":['
            + dropped("x", "usage.x", "usage.cache_creation.?.x", "container.?.x")
            + "]}",
        ),
        # Blocks of an unknown type, or that do not read as their type, pass through whole.
        (
            HEAD + '"content":[{"type":"image","source":{"url":"u","type":"url"}},{"type":"text","text":"a",'
            '"citations":null},{"type":0,"text":"b","z":1}],' + USAGE + "}",
            '{"value":{"content":[{"source":{"type":"url","url":"u"},"type":"image"},{"citations":null,"text":"a",'
            '"type":"text"},{"text":"b","type":"text"}],"id":"msg_1","model":"m","role":"assistant",'
            '"type":"message",' + OUT_USAGE + '},"warnings":[]}',
        ),
    ],
)
def test_round_trip(payload, expected):
    assert convert(payload) == expected


def test_recorded_fixture_with_unknown_members():
    text = recorded_text("anthropic-response-thinking-tool-use.json")
    source = json.loads(text)
    result = json.loads(convert(text))
    for key in ("stop_details", "diagnostics", "container", "stop_sequence"):
        del source[key]
    del source["content"][1]["caller"]
    assert result == {
        "value": source,
        "warnings": [
            {"action": "dropped", "field": "stop_details", "message": DROPPED},
            {"action": "dropped", "field": "diagnostics", "message": DROPPED},
        ],
    }


@pytest.mark.parametrize(
    "payload, message",
    [
        (
            '{"id":"i","role":"assistant","model":"m","content":[],' + USAGE + "}",
            "missing field `type` at line 1 column 99",
        ),
        (
            HEAD + '"content":[],"usage":{"output_tokens":2}}',
            "missing field `input_tokens` at line 1 column 102",
        ),
        (
            '{"id":"i","type":"message","role":"developer","model":"m","content":[],' + USAGE + "}",
            "unknown variant `developer`, expected one of `user`, `assistant`, `system` at line 1 column 45",
        ),
        (HEAD + '"content":[],"usage":null}', "invalid type: null, expected struct AnthropicUsage at line 1 column 87"),
    ],
)
def test_reading_errors(payload, message):
    with pytest.raises(qx.SchemaValidationError) as info:
        convert(payload)
    assert str(info.value) == message
