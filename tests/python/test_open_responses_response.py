"""An Open Responses response read and written back through the module:
nullable members, number kinds, unknown-member warnings, the output item
catch-all and reading errors."""

import json

import pytest

import _quorvintalex as qx

OR = "open_responses"
DROPPED = "unknown Open Responses response field dropped"

MINIMAL = '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[]'
MINIMAL_WRITTEN = (
    '{"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,'
    '"model":"m","object":"response","output":[],"previous_response_id":null,"status":"completed",'
    '"temperature":null,"top_p":null}'
)


def convert(payload):
    return qx.convert_response_json_str(payload, OR, OR)


def result(value, *fields):
    warnings = ",".join(
        '{"action":"dropped","field":' + json.dumps(f) + ',"message":"' + DROPPED + '"}' for f in fields
    )
    return '{"value":' + value + ',"warnings":[' + warnings + "]}"


@pytest.mark.parametrize(
    "payload, expected",
    [
        # The seven nullable members are written as null when absent.
        (MINIMAL + "}", result(MINIMAL_WRITTEN)),
        # Members written only when present, given as null, are dropped; so is
        # an unknown member, with a warning naming its path.
        (MINIMAL + ',"usage":null,"max_output_tokens":null,"user":null}', result(MINIMAL_WRITTEN, "user")),
        # A float member given an integer comes back as a float.
        (
            MINIMAL + ',"top_p":1,"temperature":0,"top_logprobs":0}',
            result(MINIMAL_WRITTEN.replace('"temperature":null', '"temperature":0.0')
                   .replace('"top_p":null', '"top_logprobs":0,"top_p":1.0')),
        ),
        # The array form: 31 members by position.
        ('["r","response",1,"completed","m",[]' + ",null" * 25 + "]", result(MINIMAL_WRITTEN)),
    ],
)
def test_round_trip(payload, expected):
    assert convert(payload) == expected


def test_unknown_member_paths_and_output_item_catch_all():
    payload = (
        '{"x":1,"id":"r","object":"response","created_at":1,"status":"completed","model":"m",'
        '"output":[{"type":"item_reference","id":"i","x":1},["mystery"]],'
        '"usage":{"input_tokens":1,"output_tokens":2,"total_tokens":3,"x":1,'
        '"input_tokens_details":{"cached_tokens":0,"x":1}},'
        '"reasoning":{"effort":"low","x":1},"error":{"code":"c","message":"m","x":1}}'
    )
    value = (
        '{"created_at":1,"error":{"code":"c","message":"m"},"id":"r","incomplete_details":null,'
        '"instructions":null,"metadata":null,"model":"m","object":"response",'
        '"output":[{"type":"Unknown"},{"type":"Unknown"}],"previous_response_id":null,'
        '"reasoning":{"effort":"low","summary":null},"status":"completed","temperature":null,"top_p":null,'
        '"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":2,'
        '"output_tokens_details":null,"total_tokens":3}}'
    )
    assert convert(payload) == result(
        value, "x", "usage.?.x", "usage.?.input_tokens_details.?.x", "reasoning.?.x", "error.?.x"
    )


@pytest.mark.parametrize(
    "payload, message",
    [
        ("{}", "missing field `id` at line 1 column 2"),
        (MINIMAL + ',"usage":null,"usage":null}', "duplicate field `usage` at line 1 column 110"),
        (MINIMAL + ',"created_at":1}', "duplicate field `created_at` at line 1 column 102"),
        ('["r","response",1,"completed","m",[]' + ",null" * 24 + "]",
         "invalid length 30, expected struct OpenResponsesResponse with 31 elements at line 1 column 157"),
        (
            MINIMAL[:-1] + '["item_reference",1]]}',
            "invalid length 1, expected 0 elements in sequence at line 1 column 109",
        ),
    ],
)
def test_reading_errors(payload, message):
    with pytest.raises(qx.SchemaValidationError) as info:
        convert(payload)
    assert str(info.value) == message
