"""Payloads the services send that the module refuses, small ones of each kind
the README's "What the module does not do" names, with the error it shows
there: a change that takes them, or that changes the error, must change the
README too."""

import json
import pathlib

import pytest

import _quorvintalex as qx

README = (pathlib.Path(__file__).resolve().parents[2] / "README.md").read_text(encoding="utf-8")
OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
TOOLS_ERROR = "unknown variant `{}`, expected one of `function`, `web_search*`, `custom`, `tool_search`"
ANNOTATION_ERROR = "unknown variant `{}`, expected `url_citation`"

TOOLS = {
    "file_search": {"type": "file_search", "vector_store_ids": ["vs_1"]},
    "code_interpreter": {"type": "code_interpreter", "container": {"type": "auto"}},
    "mcp": {"type": "mcp", "server_label": "s", "server_url": "https://example.com", "require_approval": "never"},
    "shell": {"type": "shell"},
    "apply_patch": {"type": "apply_patch"},
    "image_generation": {"type": "image_generation"},
    "namespace": {"type": "namespace", "name": "ns", "tools": []},
}
ANNOTATIONS = {
    "file_citation": {"type": "file_citation", "file_id": "file_1", "filename": "a.txt", "index": 0},
    "container_file_citation": {"type": "container_file_citation", "container_id": "c", "file_id": "file_1",
                                "filename": "a.txt", "start_index": 0, "end_index": 5},
}
FUNCTION = {"type": "function", "name": "f", "parameters": {}, "strict": True}


def part(annotations=()):
    return {"type": "output_text", "text": "hello", "annotations": list(annotations)}


def item(annotations=()):
    return {"type": "message", "id": "msg_1", "status": "completed", "role": "assistant",
            "content": [part(annotations)]}


def response(tools=(), annotations=(), status="completed", output=True):
    return {"id": "resp_1", "object": "response", "created_at": 1, "status": status, "model": "m",
            "tools": list(tools), "output": [item(annotations)] if output else []}


def error_of(call, *args):
    with pytest.raises(qx.ConversionError) as refused:
        call(*args)
    return f"{type(refused.value).__name__}: {refused.value}"


def without_position(text):
    return text.split(" at line ")[0]


@pytest.mark.parametrize("kind", TOOLS)
def test_response_and_request_with_a_tool_kind_outside_the_four(kind):
    want = "SchemaValidationError: " + TOOLS_ERROR.format(kind)
    text = json.dumps(response([FUNCTION, TOOLS[kind]]))
    for call, args in [(qx.convert_response_json_str, (text, OR, CC)),
                       (qx.decompose_response_to_stream_json_str, (text, OR)),
                       (qx.convert_request_json_str, (json.dumps({"model": "m", "input": "hi",
                                                                  "tools": [TOOLS[kind]]}), OR, AN))]:
        assert without_position(error_of(call, *args)) == want
    assert TOOLS_ERROR.format("file_search") in README


@pytest.mark.parametrize("kind", ANNOTATIONS)
def test_response_with_an_annotation_other_than_url_citation(kind):
    error = error_of(qx.convert_response_json_str, json.dumps(response(annotations=[ANNOTATIONS[kind]])), OR, AN)
    assert without_position(error) == "SchemaValidationError: " + ANNOTATION_ERROR.format(kind)
    assert ANNOTATION_ERROR.format("file_citation") in README


HEADERS = ["response.created", "response.queued", "response.in_progress", "response.completed",
           "response.incomplete", "response.failed"]


def events(tools=(), annotations=()):
    """A stream of one text message: header, item, part, text, annotations, ends."""
    ids = {"item_id": "msg_1", "output_index": 0, "content_index": 0}
    out = [{"type": "response.created", "response": response(tools, status="in_progress", output=False)},
           {"type": "response.output_item.added", "output_index": 0,
            "item": {"type": "message", "id": "msg_1", "status": "in_progress", "role": "assistant",
                     "content": []}},
           {"type": "response.content_part.added", **ids, "part": part()},
           {"type": "response.output_text.delta", **ids, "delta": "hello", "logprobs": []}]
    out += [{"type": "response.output_text.annotation.added", **ids, "annotation_index": i, "annotation": a}
            for i, a in enumerate(annotations)]
    out += [{"type": "response.output_text.done", **ids, "text": "hello", "logprobs": []},
            {"type": "response.content_part.done", **ids, "part": part(annotations)},
            {"type": "response.output_item.done", "output_index": 0, "item": item(annotations)},
            {"type": "response.completed", "response": response(tools, annotations)}]
    return [json.dumps({**e, "sequence_number": n}) for n, e in enumerate(out)]


def feed_all(obj_method, stream):
    """{event type: its error} of the events that fail, feeding the rest."""
    failed = {}
    for text in stream:
        try:
            obj_method(text)
        except qx.ConversionError as e:
            failed[json.loads(text)["type"]] = f"{type(e).__name__}: {e}"
    return failed


def test_stream_whose_tools_are_refused_has_no_header_and_cannot_be_collected():
    want = "SchemaValidationError: " + TOOLS_ERROR.format("file_search")
    tools = [FUNCTION, TOOLS["file_search"]]
    for header in HEADERS:
        event = json.dumps({"type": header, "sequence_number": 0, "response": response(tools)})
        assert error_of(qx.create_response_stream_converter(OR, CC).transform_json_str, event) == want
    stream = events(tools)
    headers = {"response.created": want, "response.completed": want}
    converter = qx.create_response_stream_converter(OR, CC)
    assert feed_all(converter.transform_json_str, stream) == headers
    collector = qx.create_response_collector(OR)
    assert feed_all(collector.feed_json_str, stream) == headers
    finalized = error_of(collector.finalize_json_str)
    assert finalized == "InvalidInputError: cannot collect stream: no response header or terminal event found"
    assert finalized in README
    # The text events converted without a header: chunks of no id or model,
    # Anthropic events without message_start.
    converter = qx.create_response_stream_converter(OR, CC)
    chunks = [c for text in stream[1:-1] for c in json.loads(converter.transform_json_str(text))]
    assert chunks and all((c["id"], c["model"]) == ("", "") for c in chunks)
    converter = qx.create_response_stream_converter(OR, AN)
    kinds = [e["type"] for text in stream[1:-1] for e in json.loads(converter.transform_json_str(text))]
    assert "content_block_delta" in kinds and "message_start" not in kinds


def test_stream_whose_annotation_is_refused_collects_an_incomplete_response_without_it():
    want = "SchemaValidationError: " + ANNOTATION_ERROR.format("file_citation")
    stream = events(annotations=[ANNOTATIONS["file_citation"]])
    collector = qx.create_response_collector(OR)
    assert feed_all(collector.feed_json_str, stream) == {
        kind: want for kind in ["response.output_text.annotation.added", "response.content_part.done",
                                "response.output_item.done", "response.completed"]}
    value = json.loads(collector.finalize_json_str())["value"]
    assert (value["status"], value["incomplete_details"], value["output"]) == (
        "incomplete", {"reason": "stream_ended_without_terminal_event"}, [])


def test_open_responses_event_without_sequence_number():
    want = "SchemaValidationError: missing field `sequence_number`"
    for text in events():
        event = json.loads(text)
        del event["sequence_number"]
        assert error_of(qx.create_response_stream_converter(OR, AN).transform_json_str, json.dumps(event)) == want
        assert error_of(qx.create_response_collector(OR).feed_json_str, json.dumps(event)) == want
    assert "``" + want + " ``" in README


def test_anthropic_message_delta_without_input_tokens():
    start = json.dumps({"type": "message_start", "message": {
        "id": "msg_1", "type": "message", "role": "assistant", "model": "m", "content": [], "stop_reason": None,
        "stop_sequence": None, "usage": {"input_tokens": 5, "output_tokens": 1}}})
    delta = json.dumps({"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                        "usage": {"output_tokens": 2}})
    want = "SchemaValidationError: missing field `input_tokens`"
    for target in (OR, CC):
        converter = qx.create_response_stream_converter(AN, target)
        converter.transform_json_str(start)
        assert error_of(converter.transform_json_str, delta) == want
    collector = qx.create_response_collector(AN)
    collector.feed_json_str(start)
    assert error_of(collector.feed_json_str, delta) == want
    assert "``" + want + " ``" in README
