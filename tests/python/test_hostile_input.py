"""Hostile input through every reader of the module: request and response
payloads of each format, and stream events of each format as a collector or a
stream converter reads them. Each shape (nesting far past the limit, objects of
many keys in descending order, a 10 MB string, 10**5 unknown members) must end
in a result or the specified error; which one is asserted exactly. Nothing is
timed: growth with size belongs to the benchmark."""

import itertools
import json

import pytest

import _quorvintalex as qx
from conftest import recorded_text
from json_text import outside_strings

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = [OR, CC, AN]
DISPLAY = {OR: "Open Responses", CC: "OpenAI Chat Completions", AN: "Anthropic Messages"}

N_DEEP = 100_000
N_UNKNOWN = 100_000
BIG_STRING = ('x' * 1021 + '"\\\né') * 10240  # 10 MB with escapes and a two-byte character
# An object's members are gathered and sorted once, so keys in descending
# order cost no more than keys in order.
N_DESCENDING = 100_000

# One small payload per reader, with a text place (TEXT) and a free-form JSON
# value that is kept and written back (FREE).
PAYLOADS = {
    ("request", OR): '{"model":"m","input":TEXT,"tools":[{"type":"function","name":"f","parameters":FREE}]}',
    ("request", CC): (
        '{"model":"m","messages":[{"role":"user","content":TEXT}],'
        '"tools":[{"type":"function","function":{"name":"f","parameters":FREE}}]}'
    ),
    ("request", AN): (
        '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":TEXT}],'
        '"tools":[{"name":"f","input_schema":FREE}]}'
    ),
    ("response", OR): (
        '{"id":"r","created_at":1,"model":"m","object":"response","status":"completed",'
        '"tools":[{"type":"function","name":"f","parameters":FREE}],'
        '"output":[{"type":"message","id":"m1","role":"assistant","status":"completed",'
        '"content":[{"type":"output_text","text":TEXT,"annotations":[]}]}]}'
    ),
    ("response", CC): (
        '{"id":"c","object":"chat.completion","created":1,"model":"m","choices":[{"index":0,'
        '"message":{"role":"assistant","content":TEXT},"logprobs":FREE,"finish_reason":"stop"}]}'
    ),
    ("response", AN): (
        '{"id":"msg","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":TEXT},'
        '{"type":"tool_use","id":"t","name":"f","input":FREE}],"stop_reason":"end_turn",'
        '"usage":{"input_tokens":1,"output_tokens":1}}'
    ),
}
MARK = "QXMARK"
SMALL_FREE = '{"QXFREE":1}'


def deep(n):
    return "[" * n + "]" * n


def keys_object(n, descending):
    order = range(n - 1, -1, -1) if descending else range(n)
    return "{" + ",".join(f'"k{i:07d}":{i}' for i in order) + "}"


def unknown_members(n):
    return ",".join(f'"u{i:06d}":{i}' for i in range(n))


def string_text(s):
    """The writer's spelling of a string of plain characters, quotes,
    backslashes, line feeds and non-ASCII characters."""
    return json.dumps(s, ensure_ascii=False)


def limit_column(text):
    """Column (1-based) of the bracket that opens the 128th level: reading
    fails there with the recursion limit."""
    depth = 0
    for i, c in outside_strings(text):
        if c in "[{":
            depth += 1
            if depth == 128:
                return i + 1
        elif c in "]}":
            depth -= 1
    raise AssertionError("text is not that deep")


def recursion_error(text):
    return (qx.SchemaValidationError, f"recursion limit exceeded at line 1 column {limit_column(text)}")


def outcome(call):
    try:
        return call()
    except qx.ConversionError as e:
        return (type(e), str(e))


# ---- request and response payloads ----


def convert(kind, fmt, payload):
    if kind == "request":
        return qx.convert_request_json_str(payload, fmt, fmt)
    return qx.convert_response_json_str(payload, fmt, fmt)


def payload(kind, fmt, text=f'"{MARK}"', free=SMALL_FREE):
    return PAYLOADS[kind, fmt].replace("TEXT", text).replace("FREE", free)


def with_warnings(envelope, warnings):
    assert envelope.endswith(',"warnings":[]}')
    return envelope[: -len("]}")] + ",".join(warnings) + "]}"


def dropped(field, kind, fmt):
    return f'{{"action":"dropped","field":"{field}","message":"unknown {DISPLAY[fmt]} {kind} field dropped"}}'


READERS = list(PAYLOADS)
READER_IDS = [f"{kind}-{fmt}" for kind, fmt in READERS]


@pytest.mark.parametrize("kind, fmt", READERS, ids=READER_IDS)
def test_payload_nesting_past_the_limit_in_a_kept_value_is_the_recursion_error(kind, fmt):
    text = payload(kind, fmt, free=deep(N_DEEP))
    assert outcome(lambda: convert(kind, fmt, text)) == recursion_error(text)


@pytest.mark.parametrize("kind, fmt", READERS, ids=READER_IDS)
def test_payload_nesting_past_the_limit_in_an_unknown_member_is_skipped(kind, fmt):
    # A member that is not read is skipped without building it, at any depth.
    base = payload(kind, fmt)
    text = base[:-1] + ',"zz":' + deep(N_DEEP) + "}"
    assert convert(kind, fmt, text) == with_warnings(convert(kind, fmt, base), [dropped("zz", kind, fmt)])


@pytest.mark.slow_bounded
@pytest.mark.parametrize("kind, fmt", READERS, ids=READER_IDS)
def test_payload_object_of_many_descending_keys_is_kept_sorted(kind, fmt):
    text = payload(kind, fmt, free=keys_object(N_DESCENDING, descending=True))
    expected = convert(kind, fmt, payload(kind, fmt)).replace(SMALL_FREE, keys_object(N_DESCENDING, descending=False))
    assert convert(kind, fmt, text) == expected


@pytest.mark.parametrize("kind, fmt", READERS, ids=READER_IDS)
def test_payload_ten_megabyte_string_is_carried_whole(kind, fmt):
    text = payload(kind, fmt, text=string_text(BIG_STRING))
    expected = convert(kind, fmt, payload(kind, fmt)).replace(f'"{MARK}"', string_text(BIG_STRING))
    assert convert(kind, fmt, text) == expected


@pytest.mark.parametrize("kind, fmt", READERS, ids=READER_IDS)
def test_payload_unknown_members_each_give_their_warning(kind, fmt):
    base = payload(kind, fmt)
    text = "{" + unknown_members(N_UNKNOWN) + "," + base[1:]
    warnings = [dropped(f"u{i:06d}", kind, fmt) for i in range(N_UNKNOWN)]
    assert convert(kind, fmt, text) == with_warnings(convert(kind, fmt, base), warnings)


# ---- stream events, through every collector and stream converter ----


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def recorded_events(fmt):
    """A stream of the format with one text delta, whose text is MARK."""
    if fmt == OR:
        decomposed = json.loads(
            qx.decompose_response_to_stream_json_str(recorded_text("responses-response-text-basic.json"), OR)
        )
        events = decomposed["value"]
    else:
        name = "chat-stream-text-include-usage.jsonl" if fmt == CC else "anthropic-stream-text-basic.jsonl"
        events = [json.loads(line) for line in recorded_text(name).splitlines() if line.strip()]
    for event in events:
        if fmt == OR and event.get("type") == "response.output_text.delta":
            event["delta"] = MARK
            break
        if fmt == CC and event.get("choices") and event["choices"][0]["delta"].get("content"):
            event["choices"][0]["delta"]["content"] = MARK
            break
        if fmt == AN and event.get("type") == "content_block_delta" and event["delta"].get("type") == "text_delta":
            event["delta"]["text"] = MARK
            break
    else:
        raise AssertionError(f"no text delta in the {fmt} stream")
    return [compact(e) for e in events]


def consumers():
    cases = [("collector", fmt, None) for fmt in FORMATS]
    cases += [("converter", s, t) for s, t in itertools.permutations(FORMATS, 2)]
    return cases


CONSUMERS = consumers()
CONSUMER_IDS = [f"collector-{s}" if kind == "collector" else f"converter-{s}-{t}" for kind, s, t in CONSUMERS]


def make(kind, source, target):
    """A fresh consumer, or skip while the library has none for the pair."""
    try:
        if kind == "collector":
            return qx.create_response_collector(source)
        return qx.create_response_stream_converter(source, target)
    except qx.UnsupportedConversionError as e:
        pytest.skip(str(e))


def send(obj, text):
    if isinstance(obj, qx.PyResponseCollector):
        return obj.feed_json_str(text)
    return obj.transform_json_str(text)


def run(obj, events):
    """Everything the consumer answers to the events and to the stream's end;
    a failing call is recorded and the stream goes on."""
    out = [outcome(lambda: send(obj, e)) for e in events]
    if isinstance(obj, qx.PyResponseCollector):
        out.append(outcome(obj.finalize_json_str))
    else:
        out.append(outcome(obj.flush_json_str))
        out.append(obj.take_warnings_json_str())
    return out


def marked_index(events):
    return next(i for i, e in enumerate(events) if MARK in e)


def with_member(event, member_text):
    assert event.endswith("}")
    return event[:-1] + "," + member_text + "}"


@pytest.mark.parametrize("kind, source, target", CONSUMERS, ids=CONSUMER_IDS)
def test_event_nesting_past_the_limit_is_the_recursion_error_and_changes_nothing(kind, source, target):
    obj = make(kind, source, target)
    events = recorded_events(source)
    text = with_member(events[0], '"zz":' + deep(N_DEEP))
    assert outcome(lambda: send(obj, text)) == recursion_error(text)
    assert run(obj, events) == run(make(kind, source, target), events)


@pytest.mark.slow_bounded
@pytest.mark.parametrize("kind, source, target", CONSUMERS, ids=CONSUMER_IDS)
def test_event_object_of_many_descending_keys_is_ignored_as_unknown(kind, source, target):
    obj = make(kind, source, target)
    events = recorded_events(source)
    hostile = list(events)
    i = marked_index(events)
    hostile[i] = with_member(events[i], '"zz":' + keys_object(N_DESCENDING, descending=True))
    assert run(obj, hostile) == run(make(kind, source, target), events)


@pytest.mark.parametrize("kind, source, target", CONSUMERS, ids=CONSUMER_IDS)
def test_event_ten_megabyte_string_is_carried_whole(kind, source, target):
    obj = make(kind, source, target)
    events = recorded_events(source)
    big = string_text(BIG_STRING)[1:-1]
    hostile = [e.replace(MARK, big) for e in events]
    expected = [r.replace(MARK, big) if isinstance(r, str) else r for r in run(make(kind, source, target), events)]
    assert run(obj, hostile) == expected


@pytest.mark.parametrize("kind, source, target", CONSUMERS, ids=CONSUMER_IDS)
def test_event_unknown_members_are_ignored(kind, source, target):
    obj = make(kind, source, target)
    events = recorded_events(source)
    hostile = [with_member(e, unknown_members(N_UNKNOWN)) if MARK in e else e for e in events]
    assert run(obj, hostile) == run(make(kind, source, target), events)
