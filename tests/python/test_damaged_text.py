"""Damaged JSON through every reader of the module: the recorded payloads, the
events of the recorded streams, a settings text, and payloads and events that
write records of union variants in their array form, each damaged one way at a
time (a comma before a closing bracket or brace, a comma doubled, a comma
dropped, a colon doubled). Every damaged text that a strict JSON reader
(json.loads) refuses must be refused, as a schema validation error, by every
entry point that reads it: conversions to each target, the decomposition of a
response, the collector and each stream converter (fed the stream, with each
event tried damaged before it is sent whole). The damages are drawn with a
fixed seed, a bounded number of each kind per text."""

import json
import pathlib
import random

import pytest

import _quorvintalex as qx
from conftest import recorded_paths
from json_text import outside_strings

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = [OR, CC, AN]
PREFIX = {"responses": OR, "chat": CC, "anthropic": AN}
STREAMS = pathlib.Path(__file__).resolve().parents[1] / "data" / "streams"

SEED = 20261214
# Damages of each kind drawn per text: every recorded text keeps the run
# within a few seconds.
PER_KIND = 40

HEADER = '{"id":"r","created_at":1,"model":"m","object":"response","status":"completed","output":%s}'
ITEM = '{"type":"message","id":"m","status":"completed","role":"assistant","content":%s}'
# Payloads whose unions' variants are records in their array form (and an
# enumeration's object form with a blank before its value).
ARRAY_FORMS = [
    ("request", OR, '{"model":"m","input":"x","text":{"format":["text"]}}'),
    ("request", OR, '{"model":"m","input":[{"type":"message","role":"user","content":[["input_text","x"]]}]}'),
    ("response", OR, HEADER % (ITEM % '[["output_text","x",[],[]]]').join("[]")),
    ("response", OR, HEADER % (ITEM % '[{"type":"output_text","text":"x","annotations":[],'
                               '"logprobs":[["a",-1,[97],[]]]}]').join("[]")),
    ("response", OR, HEADER % '[["message","m","completed","assistant",[]]]'),
    ("response", OR, HEADER % '[{"type":"message","id":"m","status":{"completed": null},"role":"assistant",'
                              '"content":[]}]'),
    ("request", CC, '{"model":"m","messages":[{"role":"user","content":[{"type":"image_url","image_url":["u","auto"]}]}]}'),
    ("request", CC, '{"model":"m","messages":[{"role":"assistant","tool_calls":[["function","id1",["f","{}"]]]}]}'),
    ("response", AN, '{"id":"msg","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":"x",'
                     '"citations":[["char_location","c",0,"d",0,1]]}],"stop_reason":"end_turn",'
                     '"usage":{"input_tokens":1,"output_tokens":1}}'),
]
# An Anthropic stream whose text delta is in its array form.
ARRAY_FORM_STREAM = [
    '{"type":"message_start","message":{"id":"m","type":"message","role":"assistant","model":"x","content":[],'
    '"stop_reason":null,"usage":{"input_tokens":1,"output_tokens":1}}}',
    '{"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}}',
    '{"type":"content_block_delta","index":0,"delta":["text_delta","x"]}',
    '{"type":"content_block_stop","index":0}',
    '{"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":1}}',
    '{"type":"message_stop"}',
]
CONFIG = '{"strip_encrypted_reasoning":true}'


def places(text):
    """The offsets of the commas, colons and closing brackets outside strings."""
    found = {",": [], ":": [], "]": [], "}": []}
    for i, c in outside_strings(text):
        if c in found:
            found[c].append(i)
    return found


def damaged(text, rng):
    """Up to PER_KIND texts of each damage that the strict reader refuses."""
    at = places(text)
    kinds = [
        (at["]"] + at["}"], lambda i: text[:i] + "," + text[i:]),  # a comma before a close
        (at[","], lambda i: text[:i] + "," + text[i:]),  # a comma doubled
        (at[","], lambda i: text[:i] + text[i + 1 :]),  # a comma dropped
        (at[":"], lambda i: text[:i] + ":" + text[i:]),  # a colon doubled
    ]
    out = []
    for offsets, damage in kinds:
        for i in sorted(rng.sample(offsets, min(PER_KIND, len(offsets)))):
            d = damage(i)
            try:
                json.loads(d)
            except ValueError:
                out.append(d)
    return out


def refused(call, *args):
    """None when the call raises the schema validation error; else what it did."""
    try:
        result = call(*args)
    except qx.SchemaValidationError:
        return None
    except Exception as e:  # noqa: BLE001 - any other outcome is reported
        return f"{type(e).__name__}: {e}"
    return f"accepted: {result[:200] if isinstance(result, str) else result}"


def supported(call, *args):
    try:
        call(*args)
    except qx.UnsupportedConversionError:
        return False
    return True


def readers(kind, fmt, text):
    """Every entry point that reads a payload of this kind and format, as
    (name, call, leading arguments); pairs the library does not convert are
    left out."""
    out = []
    convert = qx.convert_request_json_str if kind == "request" else qx.convert_response_json_str
    for target in FORMATS:
        if supported(convert, text, fmt, target):
            out.append((f"convert to {target}", lambda d, t=target: convert(d, fmt, t)))
    if kind == "response":
        out.append(("decompose", lambda d: qx.decompose_response_to_stream_json_str(d, fmt)))
    return out


def payloads():
    cases = []
    for path in recorded_paths("*.json"):
        prefix, kind = path.name.split("-")[:2]
        cases.append((path.name, kind, PREFIX[prefix], path.read_text(encoding="utf-8")))
    for n, (kind, fmt, text) in enumerate(ARRAY_FORMS):
        cases.append((f"array-form-{n}", kind, fmt, text))
    return cases


PAYLOADS = payloads()


@pytest.mark.parametrize("name, kind, fmt, text", PAYLOADS, ids=[p[0] for p in PAYLOADS])
def test_damaged_payload_is_refused_by_every_reader(name, kind, fmt, text):
    rng = random.Random(f"{SEED}/{name}")
    calls = readers(kind, fmt, text)
    for label, call in calls:
        assert refused(call, text) is not None, f"{label}: the whole payload is refused"
    failures = []
    for d in damaged(text, rng):
        for label, call in calls:
            if (why := refused(call, d)) is not None:
                failures.append(f"{label}: {why}\n  {d[:300]}")
    assert not failures, "\n".join(failures[:10])


def test_damaged_settings_are_refused():
    rng = random.Random(f"{SEED}/settings")
    request = '{"model":"m","input":"x"}'
    assert refused(qx.convert_request_json_str, request, OR, OR, CONFIG) is not None
    texts = damaged(CONFIG, rng)
    assert texts
    for d in texts:
        assert refused(qx.convert_request_json_str, request, OR, OR, d) is None, d


def streams():
    cases = []
    for path in recorded_paths("*.jsonl") + sorted(STREAMS.glob("*.jsonl")):
        events = [line for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]
        cases.append((path.name, PREFIX[path.name.split("-")[0]], events))
    cases.append(("array-form-stream", AN, ARRAY_FORM_STREAM))
    return cases


STREAM_CASES = streams()


def consumers(fmt):
    out = [("collector", qx.create_response_collector(fmt), lambda c, e: c.feed_json_str(e))]
    for target in FORMATS:
        try:
            converter = qx.create_response_stream_converter(fmt, target)
        except qx.UnsupportedConversionError:
            continue
        out.append((f"converter to {target}", converter, lambda c, e: c.transform_json_str(e)))
    return out


@pytest.mark.parametrize("name, fmt, events", STREAM_CASES, ids=[s[0] for s in STREAM_CASES])
def test_damaged_event_is_refused_by_every_reader(name, fmt, events):
    failures = []
    for label, consumer, send in consumers(fmt):
        # The same damages for every consumer: a failed call leaves it as it
        # was, so each event is then sent whole and the stream goes on.
        rng = random.Random(f"{SEED}/{name}")
        for i, event in enumerate(events):
            for d in damaged(event, rng):
                if (why := refused(send, consumer, d)) is not None:
                    failures.append(f"{label}, event {i}: {why}\n  {d[:300]}")
            # Sent whole, it is taken or refused as the stream has it.
            refused(send, consumer, event)
    assert not failures, "\n".join(failures[:10])
