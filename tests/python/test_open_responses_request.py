"""The Open Responses request read and written back through the module:
recorded payloads, unknown-member warnings with their paths, the masked input
error and the writer's rules."""

import json

import pytest

import _quorvintalex as qx
from conftest import FIXTURES, recorded_paths, recorded_text

DROPPED = "unknown Open Responses request field dropped"


def round_trip(payload):
    return qx.convert_request_json_str(payload, "open_responses", "open_responses")


def dropped(*fields):
    return [{"action": "dropped", "field": f, "message": DROPPED} for f in fields]


def result(value_text, warnings=()):
    return '{"value":' + value_text + ',"warnings":' + json.dumps(list(warnings), separators=(",", ":")) + "}"


@pytest.mark.parametrize(
    "name",
    [
        "responses-request-function-call-output-multiturn.json",
        "responses-request-image-url-input.json",
        "responses-request-structured-output-json-schema.json",
    ],
)
def test_recorded_payloads_read_and_write_back(name):
    text = recorded_text(name)
    out = json.loads(round_trip(text))
    assert out["warnings"] == []
    # Written back: messages carry their type, null members are gone.
    expected = json.loads(text)
    for item in expected["input"]:
        item.setdefault("type", "message")
    for tool in expected.get("tools", []):
        for k in [k for k, v in tool.items() if v is None]:
            del tool[k]
    assert out["value"] == expected
    # The written text is compact with sorted keys, and reads back to itself.
    value_text = json.dumps(expected, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
    assert round_trip(text) == result(value_text)
    assert round_trip(value_text) == result(value_text)


def test_unknown_members_become_warnings_with_their_paths():
    payload = (
        '{"model":"m","foo":1,"input":[{"role":"user","content":"hi","bar":1}],'
        '"text":{"foo":1,"format":{"type":"text","baz":1}},"reasoning":{"foo":null},'
        '"stream_options":{"foo":{}},"tools":[{"type":"web_search_2025","x":1}],'
        '"tool_choice":{"type":"function","x":1},"metadata":{"k":"v"},"foo":2}'
    )
    assert round_trip(payload) == result(
        '{"input":[{"content":"hi","role":"user","type":"message"}],"metadata":{"k":"v"},"model":"m",'
        '"reasoning":{},"stream_options":{},"text":{"format":{"type":"text"}},"tool_choice":{"type":"function"},'
        '"tools":[{"type":"web_search"}]}',
        dropped("foo", "text.?.foo", "reasoning.?.foo", "stream_options.?.foo", "foo"),
    )


def test_array_form_paths():
    payload = '["m","hi",null,null,null,null,null,null,{"foo":1}' + ",null" * 18 + "]"
    assert round_trip(payload) == result('{"input":"hi","model":"m","text":{}}', dropped("8.?.foo"))


@pytest.mark.parametrize(
    "payload, message",
    [
        (
            '{"model":"m","input":[{"type":"function_call","name":"f"}]}',
            "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 59",
        ),
        (
            '{"model":"m","input":null}',
            "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 26",
        ),
        ("{}", "missing field `model` at line 1 column 2"),
        ('{"model":"m","input":"hi","model":"n"}', "duplicate field `model` at line 1 column 33"),
        (
            '{"model":"m","input":"","tool_choice":"any"}',
            "data did not match any variant of untagged enum ToolChoice at line 1 column 44",
        ),
    ],
)
def test_reading_errors(payload, message):
    with pytest.raises(qx.SchemaValidationError) as info:
        round_trip(payload)
    assert str(info.value) == message


def test_writer_rules():
    payload = (
        '{"input":[{"role":{"user":null},"content":[{"type":0,"text":"a"},{"type":"output_text","text":"b"}],'
        '"id":null},["function_call","c","f","{}",null,null],{"type":"tool_search_call","arguments":null}],'
        '"model":"m","temperature":1,"include":["reasoning.encrypted_content","other"],"text":{},"instructions":null}'
    )
    assert round_trip(payload) == result(
        '{"include":["reasoning.encrypted_content","other"],"input":[{"content":[{"text":"a","type":"input_text"},'
        '{"annotations":[],"logprobs":[],"text":"b","type":"output_text"}],"role":"user","type":"message"},'
        '{"arguments":"{}","call_id":"c","name":"f","type":"function_call"},'
        '{"arguments":null,"type":"tool_search_call"}],"model":"m","temperature":1.0,"text":{}}'
    )
