"""Chat Completions streams through the module, both ways: the recorded
streams converted and collected on the other side, decompose -> convert ->
collect against the direct response conversion, and the converter objects'
failures and warnings."""

import json

import pytest

import _quorvintalex as qx
from conftest import recorded_paths, recorded_text

OR = "open_responses"
CC = "openai_chat_completions"

ONCE_PER_STREAM = {
    field: {"action": "dropped", "field": field, "message": "not supported in Open Responses streaming"}
    for field in ["system_fingerprint", "service_tier", "obfuscation"]
}


def events_of(path):
    return [line for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]


def run(converter, events):
    """Every produced event of the stream, flush included, as JSON values."""
    out = []
    for event in events:
        out += json.loads(converter.transform_json_str(event))
    return out + json.loads(converter.flush_json_str())


def collect(fmt, events):
    collector = qx.create_response_collector(fmt)
    for event in events:
        assert collector.feed_json_str(json.dumps(event)) is None
    return json.loads(collector.finalize_json_str())


def message_status_follows_response(response):
    """The response conversion always completes its message item; the stream
    closes it incomplete when the response did not complete."""
    if response["status"] in ("failed", "incomplete"):
        for item in response["output"]:
            if item["type"] == "message":
                item["status"] = "incomplete"
    return response


@pytest.mark.parametrize("path", recorded_paths("chat-stream-*.jsonl"), ids=lambda p: p.name)
def test_recorded_chat_stream_agrees_with_the_collected_response(path):
    chunks = events_of(path)
    converter = qx.create_response_stream_converter(CC, OR)
    events = run(converter, chunks)
    assert [e["sequence_number"] for e in events] == list(range(len(events)))
    assert [e["type"] for e in events[:2]] == ["response.created", "response.in_progress"]
    assert events[-1]["type"] in ("response.completed", "response.incomplete")

    # Only the once-per-stream warnings, each at most once, in their order.
    present = [f for f in ONCE_PER_STREAM if any(f in json.loads(c) for c in chunks)]
    warnings = json.loads(converter.take_warnings_json_str())
    assert [w["field"] for w in warnings] == [f for f in present if ONCE_PER_STREAM[f] in warnings]
    assert all(ONCE_PER_STREAM[w["field"]] == w for w in warnings)

    streamed = collect(OR, events)
    assert streamed["warnings"] == []

    chat = qx.create_response_collector(CC)
    for chunk in chunks:
        chat.feed_json_str(chunk)
    collected = json.loads(chat.finalize_json_str())["value"]
    direct = json.loads(qx.convert_response_json_str(json.dumps(collected), CC, OR))["value"]
    direct.pop("service_tier", None)  # dropped by the stream, with its warning
    assert streamed["value"] == message_status_follows_response(direct)


@pytest.mark.parametrize("path", recorded_paths("chat-response-*.json"), ids=lambda p: p.name)
def test_decomposed_chat_response_streams_into_the_direct_conversion(path):
    text = path.read_text(encoding="utf-8")
    chunks = json.loads(qx.decompose_response_to_stream_json_str(text, CC))["value"]
    converter = qx.create_response_stream_converter(CC, OR)
    streamed = collect(OR, run(converter, [json.dumps(c) for c in chunks]))["value"]
    direct = json.loads(qx.convert_response_json_str(text, CC, OR))["value"]
    direct.pop("service_tier", None)  # dropped by the stream, with its warning
    assert streamed == message_status_follows_response(direct)


@pytest.mark.parametrize("path", recorded_paths("responses-stream-*.jsonl"), ids=lambda p: p.name)
def test_recorded_open_responses_stream_gives_chunks_the_chat_collector_takes(path):
    events = events_of(path)
    converter = qx.create_response_stream_converter(OR, CC)
    if path.name == "responses-stream-reasoning-summary-trimmed.jsonl":
        # Trimmed upstream: no event carries a sequence number.
        with pytest.raises(qx.SchemaValidationError, match="^missing field `sequence_number`$"):
            converter.transform_json_str(events[0])
        return
    chunks = run(converter, events)
    assert json.loads(converter.take_warnings_json_str()) == []
    assert chunks[0]["choices"] == [{"delta": {"role": "assistant"}, "finish_reason": None, "index": 0}]
    collected = collect(CC, chunks)
    assert collected["warnings"] == []
    assert collected["value"]["choices"][0]["finish_reason"] == chunks[-2]["choices"][0]["finish_reason"]

    if path.name != "responses-stream-reasoning-encrypted-multistep.jsonl":  # four streams back to back
        terminal = json.loads(events[-1])["response"]
        direct = json.loads(qx.convert_response_json_str(json.dumps(terminal), OR, CC))["value"]
        # Chunks carry the latest tier seen; the collector keeps the first chunk's.
        assert collected["value"].pop("service_tier") == json.loads(events[0])["response"]["service_tier"]
        direct.pop("service_tier")
        assert collected["value"] == direct


@pytest.mark.parametrize("path", recorded_paths("responses-response-*.json"), ids=lambda p: p.name)
def test_decompose_convert_collect_agrees_with_the_direct_conversion(path):
    """Each tool call's arguments arrive once: the decomposer announces a call
    with empty arguments and streams them as one delta."""
    text = path.read_text(encoding="utf-8")
    events = json.loads(qx.decompose_response_to_stream_json_str(text, OR))["value"]
    converter = qx.create_response_stream_converter(OR, CC)
    collected = collect(CC, run(converter, [json.dumps(e) for e in events]))
    assert collected["warnings"] == []
    direct = json.loads(qx.convert_response_json_str(text, OR, CC))["value"]
    # The stream drops annotations, each with a warning.
    annotations = direct["choices"][0]["message"].pop("annotations", [])
    warnings = json.loads(converter.take_warnings_json_str())
    assert [w for w in warnings if w["field"] == "annotation"] == [
        {"action": "dropped", "field": "annotation", "message": "not supported in Chat Completions streaming"}
    ] * len(annotations)
    assert collected["value"] == direct


def test_tool_call_arguments_arrive_once_through_decompose_and_stream():
    response = (
        '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":['
        '{"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"{\\"a\\":1}",'
        '"status":"completed"},'
        '{"type":"custom_tool_call","id":"ct_1","call_id":"call_2","name":"t","input":"x y","status":"completed"}]}'
    )
    events = json.loads(qx.decompose_response_to_stream_json_str(response, OR))["value"]
    converter = qx.create_response_stream_converter(OR, CC)
    collected = collect(CC, run(converter, [json.dumps(e) for e in events]))
    assert collected["value"]["choices"][0]["message"]["tool_calls"] == [
        {"function": {"arguments": '{"a":1}', "name": "f"}, "id": "call_1", "type": "function"},
        {"custom": {"input": "x y", "name": "t"}, "id": "call_2", "type": "custom"},
    ]
    assert collected["value"]["choices"][0]["finish_reason"] == "tool_calls"


@pytest.mark.parametrize("source,target", [(CC, OR), (OR, CC)])
def test_a_bad_event_changes_nothing(source, target):
    converter = qx.create_response_stream_converter(source, target)
    with pytest.raises(qx.SchemaValidationError, match="^EOF while parsing a value at line 1 column 0$"):
        converter.transform_json_str("")
    with pytest.raises(qx.SchemaValidationError, match="^invalid type: integer `5`, expected "):
        converter.transform_json_str("5")
    with pytest.raises(qx.SchemaValidationError, match="^missing field `"):
        converter.transform_json_str('{"type":"response.created"}' if source == OR else "{}")
    assert converter.take_warnings_json_str() == "[]"
    first = (
        '{"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[]}'
        if source == CC
        else '{"type":"response.output_text.delta","sequence_number":0,"item_id":"m","output_index":0,'
        '"content_index":0,"delta":"A"}'
    )
    out = json.loads(converter.transform_json_str(first))
    if source == CC:
        assert [(e["type"], e["sequence_number"]) for e in out] == [
            ("response.created", 0),
            ("response.in_progress", 1),
        ]
    else:
        assert [c["choices"][0]["delta"] for c in out] == [{"role": "assistant"}, {"content": "A"}]


def test_warnings_are_handed_over_once_and_flush_of_chat_output_is_empty():
    converter = qx.create_response_stream_converter(OR, CC)
    assert converter.transform_json_str('{"type":"response.mystery"}') == "[]"
    assert converter.flush_json_str() == "[]"
    assert converter.take_warnings_json_str() == (
        '[{"action":"dropped","field":"type","message":"unknown Open Responses stream event dropped"}]'
    )
    assert converter.take_warnings_json_str() == "[]"
    assert converter.transform_json_str('{"type":"keepalive","sequence_number":3}') == "[]"
    assert converter.flush_json_str() == "[]"
    assert converter.flush_json_str() == "[]"
    warning = (
        '{"action":"dropped","field":"response","message":"stream ended without terminal Open Responses event; '
        'final Chat Completions finish_reason was not emitted"}'
    )
    assert converter.take_warnings_json_str() == "[" + warning + "," + warning + "]"


def test_chunks_and_events_are_compact_and_sorted():
    converter = qx.create_response_stream_converter(CC, OR)
    out = converter.transform_json_str(recorded_text("chat-stream-refusal.jsonl").splitlines()[0])
    assert out == json.dumps(json.loads(out), separators=(",", ":"), sort_keys=True, ensure_ascii=False)
