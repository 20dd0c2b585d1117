"""Anthropic Messages requests through the module's equal-format path: read,
written back with sorted keys, unknown members of the plain records reported,
and the reader's error texts."""

import json

import pytest

import _quorvintalex as qx
from conftest import FIXTURES, recorded_paths, recorded_text

FMT = "anthropic_messages"
DROPPED = "unknown Anthropic Messages request field dropped"


def convert(payload):
    return qx.convert_request_json_str(payload, FMT, FMT)


def compact(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False)


def envelope(value_text, fields=()):
    warnings = ",".join(
        '{"action":"dropped","field":%s,"message":"%s"}' % (json.dumps(f), DROPPED) for f in fields
    )
    return '{"value":%s,"warnings":[%s]}' % (value_text, warnings)


@pytest.mark.parametrize("path", recorded_paths("anthropic-request-*.json"), ids=lambda p: p.name)
def test_recorded_requests_round_trip(path):
    text = path.read_text(encoding="utf-8")
    assert convert(text) == envelope(compact(json.loads(text)))


@pytest.mark.parametrize(
    "payload, written",
    [
        ('{"model":"m","max_tokens":1,"messages":[]}', '{"max_tokens":1,"messages":[],"model":"m"}'),
        # a float member given as an integer comes back as a float; null is absence and is not written
        (
            '{"model":"m","max_tokens":1,"messages":[],"temperature":1,"top_p":null,"system":null,"metadata":{}}',
            '{"max_tokens":1,"messages":[],"metadata":{},"model":"m","temperature":1.0}',
        ),
        (
            '{"model":"m","max_tokens":1,"messages":[{"role":{"assistant":null},"content":[{"type":2,"id":"a",'
            '"name":"f","input":null},["text","hi",null,[]]]}],"service_tier":{"priority":null},'
            '"tool_choice":{"type":"none","name":"x"}}',
            '{"max_tokens":1,"messages":[{"content":[{"id":"a","input":null,"name":"f","type":"tool_use"},'
            '{"citations":[],"text":"hi","type":"text"}],"role":"assistant"}],"model":"m",'
            '"service_tier":"priority","tool_choice":{"type":"none"}}',
        ),
    ],
)
def test_requests_written_back(payload, written):
    assert convert(payload) == envelope(written)


def test_unknown_members_of_the_plain_records_become_warnings():
    payload = (
        '{"foo":1,"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"type":"text","text":"t",'
        '"q":1}],"x":1}],"metadata":{"x":1},"cache_control":{"type":"ephemeral","x":1},'
        '"output_config":{"x":1},"tool_choice":{"type":"auto","x":1},"foo":2}'
    )
    written = (
        '{"cache_control":{"type":"ephemeral"},"max_tokens":1,"messages":[{"content":[{"text":"t","type":"text"}],'
        '"role":"user"}],"metadata":{},"model":"m","output_config":{},"tool_choice":{"type":"auto"}}'
    )
    fields = ["foo", "messages.0.x", "metadata.?.x", "cache_control.?.x", "output_config.?.x", "foo"]
    assert convert(payload) == envelope(written, fields)


@pytest.mark.parametrize(
    "payload, message",
    [
        ("{}", "missing field `model` at line 1 column 2"),
        (
            '{"model":"m","max_tokens":-1,"messages":[]}',
            "invalid value: integer `-1`, expected u64 at line 1 column 28",
        ),
        (
            '{"model":"m","max_tokens":1,"messages":[],"stream":null,"stream":false}',
            "duplicate field `stream` at line 1 column 64",
        ),
        ("[]", "invalid length 0, expected struct AnthropicRequest with 18 elements at line 1 column 2"),
        (
            '{"model":"m","max_tokens":1,"messages":[],"tool_choice":"auto"}',
            'invalid type: string "auto", expected internally tagged enum AnthropicToolChoice at line 1 column 62',
        ),
        (
            '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"type":"text"}]}]}',
            "data did not match any variant of untagged enum AnthropicMessageContent at line 1 column 83",
        ),
    ],
)
def test_reading_errors(payload, message):
    with pytest.raises(qx.SchemaValidationError) as info:
        convert(payload)
    assert str(info.value) == message
