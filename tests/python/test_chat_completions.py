"""Chat Completions payloads read and written back in their own format."""

import pytest

import _quorvintalex as qx

FMT = "openai_chat_completions"


def _dropped(field, kind):
    return (
        '{"action":"dropped","field":"%s","message":"unknown OpenAI Chat Completions %s field dropped"}'
        % (field, kind)
    )


def test_request_round_trip_reports_only_request_level_members():
    payload = (
        '{"model":"gpt-4o","messages":[{"role":"system","content":"Be brief.","x":1},'
        '{"role":"user","content":[{"type":"text","text":"hi","cache_control":{"type":"ephemeral","y":2}}]},'
        '{"role":"assistant","content":null,"tool_calls":[{"id":"c1","type":"function",'
        '"function":{"name":"f","arguments":"{}"}}]},{"role":"tool","tool_call_id":"c1","content":"42"}],'
        '"temperature":1,"foo":true,"stream_options":{"include_usage":true,"bar":0},'
        '"metadata":{"z":1,"a":null},"foo":false}'
    )
    value = (
        '{"messages":[{"content":"Be brief.","role":"system"},'
        '{"content":[{"cache_control":{"type":"ephemeral"},"text":"hi","type":"text"}],"role":"user"},'
        '{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"c1","type":"function"}]},'
        '{"content":"42","role":"tool","tool_call_id":"c1"}],"metadata":{"a":null,"z":1},"model":"gpt-4o",'
        '"stream_options":{"include_usage":true},"temperature":1.0}'
    )
    warnings = ",".join(
        [_dropped("foo", "request"), _dropped("stream_options.?.bar", "request"), _dropped("foo", "request")]
    )
    expected = '{"value":%s,"warnings":[%s]}' % (value, warnings)
    assert qx.convert_request_json_str(payload, FMT, FMT) == expected


def test_request_reading_error():
    with pytest.raises(qx.SchemaValidationError) as e:
        qx.convert_request_json_str('{"model":"m","messages":[{"role":"user"}]}', FMT, FMT)
    assert str(e.value) == "missing field `content` at line 1 column 41"


def test_response_round_trip_writes_null_members_and_reports_paths():
    payload = (
        '{"id":"r","object":"chat.completion","created":7,"model":"m","choices":['
        '{"index":0,"message":{"role":"assistant","content":"a"}},'
        '{"index":1,"message":{"role":"assistant","x":1,"annotations":[]},"finish_reason":"stop",'
        '"logprobs":{"content":[]}}],'
        '"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,'
        '"prompt_tokens_details":{"cached_tokens":0,"x":1}},"service_tier":"default"}'
    )
    value = (
        '{"choices":[{"finish_reason":null,"index":0,"logprobs":null,'
        '"message":{"content":"a","refusal":null,"role":"assistant"}},'
        '{"finish_reason":"stop","index":1,"logprobs":{"content":[]},"message":{"refusal":null,"role":"assistant"}}],'
        '"created":7,"id":"r","model":"m","object":"chat.completion","service_tier":"default",'
        '"system_fingerprint":null,"usage":{"completion_tokens":2,"prompt_tokens":1,'
        '"prompt_tokens_details":{"cached_tokens":0},"total_tokens":3}}'
    )
    warnings = ",".join(
        [_dropped("choices.1.message.x", "response"), _dropped("usage.?.prompt_tokens_details.?.x", "response")]
    )
    expected = '{"value":%s,"warnings":[%s]}' % (value, warnings)
    assert qx.convert_response_json_str(payload, FMT, FMT) == expected


def test_response_reading_error():
    with pytest.raises(qx.SchemaValidationError) as e:
        qx.convert_response_json_str('{"id":"r","object":"chat.completion","created":-1}', FMT, FMT)
    assert str(e.value) == "invalid value: integer `-1`, expected u64 at line 1 column 49"
