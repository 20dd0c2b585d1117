"""Open Responses streams through the module: a response decomposed into its
events, the events collected back into the response, and the collector's
warnings and failures."""

import json

import pytest

import _quorvintalex as qx

OR = "open_responses"

PAYLOAD = (
    '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":['
    '{"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"{}","status":"completed"}]}'
)


def written(status, output="", incomplete_details="null"):
    return (
        '{"created_at":1,"error":null,"id":"r","incomplete_details":' + incomplete_details + ',"instructions":null,'
        '"metadata":null,"model":"m","object":"response","output":[' + output + '],"previous_response_id":null,'
        '"status":"' + status + '","temperature":null,"top_p":null}'
    )


ITEM_DONE = (
    '{"arguments":"{}","call_id":"call_1","id":"fc_1","name":"f","status":"completed","type":"function_call"}'
)


def test_decompose_announces_the_call_with_empty_arguments():
    events = [
        '{"response":' + written("in_progress") + ',"sequence_number":0,"type":"response.created"}',
        '{"response":' + written("in_progress") + ',"sequence_number":1,"type":"response.in_progress"}',
        '{"item":{"arguments":"","call_id":"call_1","id":"fc_1","name":"f","status":"in_progress",'
        '"type":"function_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}',
        '{"delta":"{}","item_id":"fc_1","output_index":0,"sequence_number":3,'
        '"type":"response.function_call_arguments.delta"}',
        '{"arguments":"{}","item_id":"fc_1","output_index":0,"sequence_number":4,'
        '"type":"response.function_call_arguments.done"}',
        '{"item":' + ITEM_DONE + ',"output_index":0,"sequence_number":5,"type":"response.output_item.done"}',
        '{"response":' + written("completed", ITEM_DONE) + ',"sequence_number":6,"type":"response.completed"}',
    ]
    assert qx.decompose_response_to_stream_json_str(PAYLOAD, OR) == (
        '{"value":[' + ",".join(events) + '],"warnings":[]}'
    )


def test_decompose_then_collect_gives_the_response_back():
    events = json.loads(qx.decompose_response_to_stream_json_str(PAYLOAD.replace("completed", "queued", 1), OR))
    assert events["warnings"] == [
        {"action": "changed", "field": "status",
         "message": "non-terminal status 'Queued' decomposed as response.completed"}
    ]
    collector = qx.create_response_collector(OR)
    for event in events["value"]:
        assert collector.feed_json_str(json.dumps(event)) is None
    assert collector.finalize_json_str() == '{"value":' + written("completed", ITEM_DONE) + ',"warnings":[]}'


def test_collector_without_terminal_event():
    collector = qx.create_response_collector(OR)
    collector.feed_json_str('{"type":"response.created","sequence_number":0,"response":' + written("in_progress") + "}")
    collector.feed_json_str('{"type":"response.mcp_call.in_progress","sequence_number":1}')
    collector.feed_json_str('{"type":"keepalive","sequence_number":2}')
    assert collector.finalize_json_str() == (
        '{"value":' + written("incomplete", incomplete_details='{"reason":"stream_ended_without_terminal_event"}')
        + ',"warnings":[{"action":"dropped","field":"type","message":"unknown Open Responses stream event dropped"},'
        '{"action":"changed","field":"response","message":"stream ended without a terminal event '
        "(response.completed / response.incomplete / response.failed); response was reconstructed from the last "
        'header event and marked incomplete"}]}'
    )


def test_collector_failures():
    collector = qx.create_response_collector(OR)
    with pytest.raises(qx.SchemaValidationError, match=r"^missing field `sequence_number`$"):
        collector.feed_json_str('{"type":"keepalive"}')
    with pytest.raises(qx.InvalidInputError, match=r"^cannot collect stream: no events received$"):
        collector.finalize_json_str()
    with pytest.raises(qx.InvalidInputError, match=r"^collector has already been finalized$"):
        collector.finalize_json_str()
    with pytest.raises(qx.InvalidInputError, match=r"^cannot feed events after finalize$"):
        collector.feed_json_str('{"type":"keepalive","sequence_number":1}')
