"""Times the module's equal-format conversions against the JSON floor.

For every recorded request and response payload (and two built requests of
known size), it times convert_request_json_str / convert_response_json_str
with equal source and target formats (read, then write back) against
orjson.loads + orjson.dumps(OPT_SORT_KEYS) of the same text, in the same run,
and prints the ratio module / orjson. Payloads whose conversion is not built
yet are reported as skipped. A benchmark, not a test.

    python bench/bench.py [--fixtures DIR] [--min-time SECONDS]
"""

import argparse
import json
import pathlib
import time

import orjson

import _quorvintalex as qx

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_FIXTURES = ROOT / "tests" / "data" / "recorded"

FORMAT_BY_PREFIX = {"responses": "open_responses", "chat": "openai_chat_completions", "anthropic": "anthropic_messages"}


def per_call_seconds(fn, min_time):
    """Best per-call time over 5 rounds, each running at least min_time / 5."""
    n = 1
    while True:
        start = time.perf_counter()
        for _ in range(n):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= min_time / 5:
            break
        n *= 2
    best = elapsed / n
    for _ in range(4):
        start = time.perf_counter()
        for _ in range(n):
            fn()
        best = min(best, (time.perf_counter() - start) / n)
    return best


def built_request(messages, tools):
    """An Open Responses request with the given numbers of messages and tools."""
    return json.dumps(
        {
            "model": "gpt-4o",
            "instructions": "You are a helpful assistant.",
            "input": [
                {"role": ("user", "assistant")[i % 2], "content": f"Message number {i}: " + "lorem ipsum " * 20}
                for i in range(messages)
            ],
            "tools": [
                {
                    "type": "function",
                    "name": f"tool_{i}",
                    "description": f"Tool number {i}.",
                    "parameters": {
                        "type": "object",
                        "properties": {"city": {"type": "string"}, "days": {"type": "integer"}},
                        "required": ["city"],
                    },
                    "strict": True,
                }
                for i in range(tools)
            ],
            "temperature": 0.5,
        }
    )


def cases(fixtures):
    yield "built: small request", "request", "open_responses", built_request(1, 0)
    yield "built: 100 messages, 20 tools", "request", "open_responses", built_request(100, 20)
    for path in sorted(fixtures.glob("*.json")):
        prefix, kind = path.stem.split("-")[:2]
        if prefix in FORMAT_BY_PREFIX and kind in ("request", "response"):
            yield path.name, kind, FORMAT_BY_PREFIX[prefix], path.read_text(encoding="utf-8")


def chat_request_pair_cases(fixtures):
    """Requests between Chat Completions and Open Responses, both ways: every
    recorded request of the source format, and the built 100-message request
    (its Chat Completions form made by the module itself)."""
    cc, hub = "openai_chat_completions", "open_responses"
    built = built_request(100, 20)
    built_cc = json.dumps(json.loads(qx.convert_request_json_str(built, hub, cc))["value"])
    yield "built: 100 messages, 20 tools", cc, hub, built_cc
    yield "built: 100 messages, 20 tools", hub, cc, built
    for source, target, pattern in ((cc, hub, "chat-request-*.json"), (hub, cc, "responses-request-*.json")):
        for path in sorted(fixtures.glob(pattern)):
            yield path.name, source, target, path.read_text(encoding="utf-8")


def built_chat_completions_response(tool_calls):
    """A Chat Completions response with long content and the given number of tool calls."""
    return json.dumps(
        {
            "id": "chatcmpl-built",
            "object": "chat.completion",
            "created": 1723024757,
            "model": "gpt-4o",
            "choices": [
                {
                    "index": 0,
                    "message": {
                        "role": "assistant",
                        "content": "lorem ipsum " * 400,
                        "tool_calls": [
                            {"id": f"call_{i}", "type": "function",
                             "function": {"name": f"tool_{i}", "arguments": '{"city":"Paris","days":3}'}}
                            for i in range(tool_calls)
                        ],
                    },
                    "finish_reason": "tool_calls",
                }
            ],
            "usage": {"prompt_tokens": 100, "completion_tokens": 50, "total_tokens": 150},
        }
    )


def chat_response_pair_cases(fixtures):
    """Responses between Chat Completions and Open Responses, both ways: every
    recorded response of the source format, and a built Chat Completions
    response with 20 tool calls."""
    cc, hub = "openai_chat_completions", "open_responses"
    yield "built: 20 tool calls", cc, hub, built_chat_completions_response(20)
    for source, target, pattern in ((cc, hub, "chat-response-*.json"), (hub, cc, "responses-response-*.json")):
        for path in sorted(fixtures.glob(pattern)):
            yield path.name, source, target, path.read_text(encoding="utf-8")


def time_pairs(title, pair_cases, min_time, convert=qx.convert_request_json_str):
    """Times conversions (requests unless `convert` says otherwise) against the
    same orjson floor; prints the rows and their geometric mean ratio."""
    print(f"\n{title}")
    ratios = []
    for name, source, target, text in pair_cases:
        label = f"{name} ({'cc->or' if source == 'openai_chat_completions' else 'or->cc'})"
        module_t = per_call_seconds(lambda: convert(text, source, target), min_time)
        floor_t = per_call_seconds(lambda: orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS), min_time)
        ratios.append(module_t / floor_t)
        print(f"{label:<60} {len(text):>7} {module_t * 1e6:>10.2f} {floor_t * 1e6:>10.2f} {module_t / floor_t:>7.2f}")
    product = 1.0
    for r in ratios:
        product *= r
    print(f"geometric mean ratio over {len(ratios)} payloads: {product ** (1 / len(ratios)):.2f}")


def built_anthropic_response(blocks):
    """An Anthropic response with the given number of text and tool_use blocks."""
    content = []
    for i in range(blocks):
        if i % 4 == 3:
            content.append({"type": "tool_use", "id": f"toolu_{i}", "name": "lookup", "input": {"city": "Paris", "n": i}})
        else:
            content.append({"type": "text", "text": f"Paragraph {i}: " + "lorem ipsum " * 20})
    return json.dumps(
        {"id": "msg_built", "type": "message", "role": "assistant", "model": "claude", "content": content,
         "stop_reason": "tool_use", "usage": {"input_tokens": 1000, "output_tokens": 2000}}
    )


def anthropic_response_pairs(fixtures):
    """Response conversions Anthropic Messages -> Open Responses and back, on each
    recorded Anthropic response and a built 100-block one."""
    texts = [("built: 100 blocks", built_anthropic_response(100))]
    texts += [(p.name, p.read_text(encoding="utf-8")) for p in sorted(fixtures.glob("anthropic-response-*.json"))]
    for name, text in texts:
        yield name + " (an->or)", text, "anthropic_messages", "open_responses"
        hub = json.dumps(json.loads(qx.convert_response_json_str(text, "anthropic_messages", "open_responses"))["value"])
        yield name + " (or->an)", hub, "open_responses", "anthropic_messages"


def time_response_pairs(title, pairs, min_time):
    """Times converted responses against the same orjson floor; prints the rows
    and their geometric mean ratio."""
    print(f"\n{title}")
    ratios = []
    for name, text, source, target in pairs:
        module_t = per_call_seconds(lambda: qx.convert_response_json_str(text, source, target), min_time)
        floor_t = per_call_seconds(lambda: orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS), min_time)
        ratios.append(module_t / floor_t)
        print(f"{name[:60]:<60} {len(text):>7} {module_t * 1e6:>10.2f} {floor_t * 1e6:>10.2f} {module_t / floor_t:>7.2f}")
    product = 1.0
    for r in ratios:
        product *= r
    print(f"geometric mean ratio over {len(ratios)} conversions: {product ** (1 / len(ratios)):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixtures", type=pathlib.Path, default=DEFAULT_FIXTURES)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds spent timing each side of a payload")
    args = parser.parse_args()

    print(f"{'payload':<60} {'bytes':>7} {'module us':>10} {'orjson us':>10} {'ratio':>7}")
    ratios = []
    for name, kind, fmt, text in cases(args.fixtures):
        convert = qx.convert_request_json_str if kind == "request" else qx.convert_response_json_str
        try:
            convert(text, fmt, fmt)
        except qx.UnsupportedConversionError as e:
            print(f"{name:<60} {len(text):>7} skipped: {e}")
            continue
        module_t = per_call_seconds(lambda: convert(text, fmt, fmt), args.min_time)
        floor_t = per_call_seconds(lambda: orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS), args.min_time)
        ratios.append(module_t / floor_t)
        print(f"{name:<60} {len(text):>7} {module_t * 1e6:>10.2f} {floor_t * 1e6:>10.2f} {module_t / floor_t:>7.2f}")
    if ratios:
        product = 1.0
        for r in ratios:
            product *= r
        print(f"geometric mean ratio over {len(ratios)} payloads: {product ** (1 / len(ratios)):.2f}")
    else:
        print("no payload could be timed: no equal-format conversion is built yet")
    time_pairs("requests, Chat Completions <-> Open Responses", chat_request_pair_cases(args.fixtures), args.min_time)
    time_pairs("responses, Chat Completions <-> Open Responses", chat_response_pair_cases(args.fixtures), args.min_time,
               qx.convert_response_json_str)
    time_response_pairs(
        "responses, Anthropic Messages <-> Open Responses", anthropic_response_pairs(args.fixtures), args.min_time
    )
    chat_completions_stream_section(args.fixtures, args.min_time)


# Chat Completions streams, both ways: the time per event of a whole stream
# (a fresh converter, every event transformed, flush, take_warnings) beside
# orjson.loads of the same event texts.
STREAM_PAIRS = {"chat": ("openai_chat_completions", "open_responses"),
                "responses": ("open_responses", "openai_chat_completions")}


def chat_completions_stream_section(fixtures, min_time):
    print(f"\n{'stream':<60} {'events':>7} {'us/event':>10} {'loads us':>10} {'ratio':>7}")
    for path in sorted(fixtures.glob("*-stream-*.jsonl")):
        pair = STREAM_PAIRS.get(path.stem.split("-")[0])
        if pair is None:
            continue
        events = [line for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]

        def convert():
            converter = qx.create_response_stream_converter(*pair)
            for event in events:
                converter.transform_json_str(event)
            converter.flush_json_str()
            converter.take_warnings_json_str()

        def loads():
            for event in events:
                orjson.loads(event)

        try:
            convert()
        except qx.ConversionError as e:
            print(f"{path.name:<60} {len(events):>7} skipped: {e}")
            continue
        module_t = per_call_seconds(convert, min_time) / len(events)
        floor_t = per_call_seconds(loads, min_time) / len(events)
        ratio = module_t / floor_t
        print(f"{path.name:<60} {len(events):>7} {module_t * 1e6:>10.2f} {floor_t * 1e6:>10.2f} {ratio:>7.2f}")


if __name__ == "__main__":
    main()
