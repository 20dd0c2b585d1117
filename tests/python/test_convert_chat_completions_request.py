"""Chat Completions requests converted to Open Responses and back through the
module: recorded payloads of both formats, the round trip, and the envelope
(the parse's unknown-field warnings before the conversion's)."""

import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths

CC = "openai_chat_completions"
OR = "open_responses"

INCLUDE_USAGE = {
    "action": "dropped",
    "field": "stream_options.include_usage",
    "message": "not supported in Open Responses request (usage included by default)",
}

# The warnings each recorded request gives on its way to the other format.
RECORDED_WARNINGS = {
    "chat-request-stream-include-usage-tools.json": [INCLUDE_USAGE],
    "chat-request-structured-output-tool-message.json": [],
    "chat-request-tool-result-image-url.json": [],
    "responses-request-function-call-output-multiturn.json": [],
    "responses-request-image-url-input.json": [],
    "responses-request-structured-output-json-schema.json": [],
}


def convert(payload, source, target):
    return json.loads(qx.convert_request_json_str(payload, source, target))


def read_back(value, fmt):
    """The value written as text and read by the format's own parser: it must
    read with no unknown-field warning and write back unchanged."""
    text = json.dumps(value, separators=(",", ":"), sort_keys=True)
    again = json.loads(qx.convert_request_json_str(text, fmt, fmt))
    assert again["warnings"] == []
    assert again["value"] == value


@pytest.mark.parametrize(
    "path", recorded_paths("chat-request-*.json") + recorded_paths("responses-request-*.json"), ids=lambda p: p.name
)
def test_recorded_requests_convert_and_read_back(path):
    source, target = (CC, OR) if path.name.startswith("chat-") else (OR, CC)
    out = convert(path.read_text(encoding="utf-8"), source, target)
    assert out["warnings"] == RECORDED_WARNINGS[path.name]
    read_back(out["value"], target)


@pytest.mark.parametrize("path", recorded_paths("chat-request-*.json"), ids=lambda p: p.name)
def test_recorded_chat_requests_survive_the_round_trip(path):
    # The only member of these requests that the trip touches is
    # stream_options.include_usage: dropped on the way in (the hub always
    # reports usage), and written back as true on the way out whenever the
    # request streams. The recorded streaming request asked for usage, so it
    # comes back equal; nothing else may change.
    text = path.read_text(encoding="utf-8")
    hub = convert(text, CC, OR)
    back = convert(json.dumps(hub["value"]), OR, CC)
    assert back["warnings"] == []
    assert back["value"] == convert(text, CC, CC)["value"]


def test_round_trip_lists_every_member_that_changes():
    payload = (
        '{"model":"gpt-4o","messages":[{"role":"system","content":"s","name":"boss"},'
        '{"role":"user","content":[{"type":"text","text":"hi","cache_control":{"type":"ephemeral"}},'
        '{"type":"file","file":{"file_id":"f1","file_data":"ZGF0YQ==","filename":"a.pdf"}}]},'
        '{"role":"assistant","content":"A","refusal":"no","tool_calls":[{"id":"c1","type":"function",'
        '"function":{"name":"f","arguments":"{}"}}]},{"role":"tool","tool_call_id":"c1","content":"42"}],'
        '"max_tokens":50,"n":1,"stream":false,"stream_options":{"include_usage":false},"reasoning":{"effort":"low"},'
        '"metadata":{"user":"x","tag":"t","n":1},"user":"u","service_tier":"scale","logprobs":false,"top_logprobs":2,'
        '"tools":[{"type":"function","function":{"name":"f"}},{"type":"web_search"}],'
        '"tool_choice":{"type":"function","function":{"name":"f"}}}'
    )
    hub = json.loads(qx.convert_request_json_str(payload, CC, OR))
    back = qx.convert_request_json_str(json.dumps(hub["value"]), OR, CC)
    # What changes, and why:
    # - messages[0].name, the text part's cache_control and the file part's
    #   file_id have no hub counterpart and are gone;
    # - the assistant message splits in three: its content, its refusal as
    #   more assistant text, and its tool calls in a message of their own;
    # - max_tokens comes back as max_completion_tokens, reasoning {effort} as
    #   reasoning_effort, logprobs false with top_logprobs set as true;
    # - n is dropped; service_tier scale comes back as priority;
    # - metadata keeps only its text members, and user wins over metadata.user
    #   (which the way back moves out into user);
    # - stream_options comes back asking for usage (the hub has no such flag);
    # - the web_search tool is carried to the hub but has no Chat Completions
    #   form on the way back.
    assert back == (
        '{"value":{"logprobs":true,"max_completion_tokens":50,"messages":[{"content":"s","role":"system"},'
        '{"content":[{"text":"hi","type":"text"},{"file":{"file_data":"ZGF0YQ==","filename":"a.pdf"},"type":"file"}],'
        '"role":"user"},{"content":"A","role":"assistant"},{"content":"no","role":"assistant"},'
        '{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"c1","type":"function"}]},'
        '{"content":"42","role":"tool","tool_call_id":"c1"}],"metadata":{"tag":"t"},"model":"gpt-4o",'
        '"reasoning_effort":"low","service_tier":"priority","stream":false,"stream_options":{"include_usage":true},'
        '"tool_choice":{"function":{"name":"f"},"type":"function"},"tools":[{"function":{"name":"f"},"type":"function"}],'
        '"top_logprobs":2,"user":"u"},"warnings":[{"action":"dropped","field":"tools[1]",'
        '"message":"web_search is not supported in Chat Completions request"}]}'
    )
    assert hub["warnings"] == [
        {
            "action": "dropped",
            "field": "messages[1].content[1].file.file_id",
            "message": "file_id has no Open Responses request equivalent",
        },
        {
            "action": "changed",
            "field": "messages[2].messages.assistant.refusal",
            "message": "refusal has no dedicated Open Responses input type and was converted to assistant text",
        },
        {
            "action": "dropped",
            "field": "metadata",
            "message": "non-string metadata value dropped (Open Responses metadata values must be strings)",
        },
        {
            "action": "changed",
            "field": "user",
            "message": "user conflicts with metadata.user; user field takes precedence",
        },
        {
            "action": "changed",
            "field": "logprobs",
            "message": "logprobs=false with top_logprobs set; normalized to include logprobs",
        },
        {
            "action": "changed",
            "field": "service_tier",
            "message": "service_tier=scale is not available in Open Responses and was mapped to priority",
        },
        {"action": "dropped", "field": "n", "message": "not supported in Open Responses"},
        INCLUDE_USAGE,
    ]


def test_unknown_fields_come_before_the_conversion_warnings():
    chat = '{"model":"m","messages":[],"zzz":1,"n":2,"stream_options":{"include_usage":true,"x":0}}'
    assert qx.convert_request_json_str(chat, CC, OR) == (
        '{"value":{"input":[],"model":"m","stream_options":{}},"warnings":['
        '{"action":"dropped","field":"zzz","message":"unknown OpenAI Chat Completions request field dropped"},'
        '{"action":"dropped","field":"stream_options.?.x",'
        '"message":"unknown OpenAI Chat Completions request field dropped"},'
        '{"action":"dropped","field":"n","message":"not supported in Open Responses"},'
        '{"action":"dropped","field":"stream_options.include_usage",'
        '"message":"not supported in Open Responses request (usage included by default)"}]}'
    )
    hub = '{"model":"m","input":[{"type":"item_reference","id":"r"}],"zzz":1,"background":true}'
    assert qx.convert_request_json_str(hub, OR, CC) == (
        '{"value":{"messages":[],"model":"m"},"warnings":['
        '{"action":"dropped","field":"zzz","message":"unknown Open Responses request field dropped"},'
        '{"action":"dropped","field":"input[0].item_reference",'
        '"message":"item_reference is not supported in Chat Completions request"},'
        '{"action":"dropped","field":"background","message":"not supported in Chat Completions"}]}'
    )


@pytest.mark.parametrize(
    "payload, source, target, message",
    [
        ('{"model":"m"}', CC, OR, "missing field `messages` at line 1 column 13"),
        ('{"model":"m","input":"x"} x', OR, CC, "trailing characters at line 1 column 27"),
    ],
)
def test_unreadable_payload_fails_with_the_reader_error(payload, source, target, message):
    with pytest.raises(qx.SchemaValidationError) as e:
        qx.convert_request_json_str(payload, source, target)
    assert str(e.value) == message
