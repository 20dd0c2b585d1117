"""Times every operation of the module over every format pair against the JSON floor.

One table of sections, each a list of rows timed the same way: the module's
call beside orjson.loads + orjson.dumps(OPT_SORT_KEYS) of the same input text,
timed in interleaved rounds (best round of each side), with the ratio
module / orjson and a geometric mean per section; the run ends with the
geometric mean and worst row of the same-format round trips, of the
cross-format requests and responses, and of the stream converters per event
(to orjson.loads of each event).

The profile-guided build trains on payloads that scripts/pgo_train.py builds,
none of them one of those timed here: a profile-guided module is measured on
payloads its profile never saw.

- requests and responses, all nine (source, target) pairs, equal formats
  included (read, then write back): every recorded payload of the source
  format and a built one of known size (its other forms made by the module);
- decomposition per format: every recorded response and the built one, and
  the response collected from every recorded stream (per event produced);
- collection per format and stream conversion per pair of different formats:
  every recorded stream, timed per event (a fresh object, every event fed or
  transformed, finalize or flush and take_warnings), beside orjson of each
  event text; recorded events that the format's reader refuses are left out
  of both sides of collection, and fed to the stream converters (their
  refusal caught), as a caller's stream that ends in a refused event costs
  that too; a stream none of whose events the format reads is left out;
- a size sweep: the built request at x1, x10 and x100, with the time ratio per
  step and the peak memory per input byte of one conversion;
- a linear input sweep: inputs that were once quadratic in time or memory
  (object keys in descending order, a decomposition of many output items,
  many unknown members), each at two sizes, with the time ratio and the peak
  memory per byte of input plus output;
- a mixed-list growth (bench/growth.py, which also runs alone): every
  union-typed list of every format cycling every element form the tests
  hold, at n and 4n elements, with the time ratio, same-format and to each
  other format;
- a citation growth (bench/citation_growth.py, which also runs alone): one
  Anthropic text block with many citations whose cited texts are absent,
  found only before their hint or at alternating ends of the text, as a
  response and as a stream, at n and 4n, with the time ratio and the peak
  memory per byte of input plus output.

A benchmark, not a test.

    python bench/bench.py [--fixtures DIR] [--min-time SECONDS] [--only TEXT]
"""

import argparse
import itertools
import json
import pathlib
import subprocess
import sys
import tempfile
import time

import orjson

import _quorvintalex as qx
import citation_growth
import growth

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_FIXTURES = ROOT / "tests" / "data" / "recorded"

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = [OR, CC, AN]
PREFIX = {OR: "responses", CC: "chat", AN: "anthropic"}
SHORT = {OR: "or", CC: "cc", AN: "an"}


def calls_per_round(fn, round_time):
    """The number of calls of fn that runs at least round_time, doubled from one
    (its first runs also warm the code and the allocator)."""
    n = 1
    while True:
        start = time.perf_counter()
        for _ in range(n):
            fn()
        if time.perf_counter() - start >= round_time:
            return n
        n *= 2


def per_call_seconds_side_by_side(fns, min_time, rounds=7):
    """Best per-call time of each of fns, timed in interleaved rounds (a round of
    each in turn, `rounds` times, each round at least min_time / rounds), so a
    change of machine state during a row touches every side alike rather than
    whichever was timed then."""
    counts = [calls_per_round(fn, min_time / rounds) for fn in fns]
    best = [float("inf")] * len(fns)
    for _ in range(rounds):
        for i, (fn, n) in enumerate(zip(fns, counts)):
            start = time.perf_counter()
            for _ in range(n):
                fn()
            best[i] = min(best[i], (time.perf_counter() - start) / n)
    return best


def per_call_seconds(fn, min_time):
    """Best per-call time of fn alone."""
    return per_call_seconds_side_by_side([fn], min_time)[0]


def floor(texts):
    """orjson.loads + orjson.dumps (sorted keys) of each text: the JSON floor."""

    def run():
        for text in texts:
            orjson.dumps(orjson.loads(text), option=orjson.OPT_SORT_KEYS)

    return run


def loads_floor(texts):
    """orjson.loads alone of each text: the floor the stream rows are also set
    beside (an event is read, not written back)."""

    def run():
        for text in texts:
            orjson.loads(text)

    return run


def value_of(envelope_text):
    return json.dumps(json.loads(envelope_text)["value"])


# ---- built payloads of known size ----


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
                            {
                                "id": f"call_{i}",
                                "type": "function",
                                "function": {"name": f"tool_{i}", "arguments": '{"city":"Paris","days":3}'},
                            }
                            for i in range(tool_calls)
                        ],
                    },
                    "finish_reason": "tool_calls",
                }
            ],
            "usage": {"prompt_tokens": 100, "completion_tokens": 50, "total_tokens": 150},
        }
    )


def built_anthropic_response(blocks):
    """An Anthropic response with the given number of text and tool_use blocks."""
    content = []
    for i in range(blocks):
        if i % 4 == 3:
            content.append({"type": "tool_use", "id": f"toolu_{i}", "name": "lookup", "input": {"city": "Paris", "n": i}})
        else:
            content.append({"type": "text", "text": f"Paragraph {i}: " + "lorem ipsum " * 20})
    return json.dumps(
        {
            "id": "msg_built",
            "type": "message",
            "role": "assistant",
            "model": "claude",
            "content": content,
            "stop_reason": "tool_use",
            "usage": {"input_tokens": 1000, "output_tokens": 2000},
        }
    )


def built_payloads():
    """The built request and responses in every format, keyed by (kind, format):
    (label, text). Forms other than the built one are made by the module."""
    request = built_request(100, 20)
    cc_response = built_chat_completions_response(20)
    an_response = built_anthropic_response(100)
    return {
        ("request", OR): ("built: 100 messages, 20 tools", request),
        ("request", CC): ("built: 100 messages, 20 tools", value_of(qx.convert_request_json_str(request, OR, CC))),
        ("request", AN): ("built: 100 messages, 20 tools", value_of(qx.convert_request_json_str(request, OR, AN))),
        ("response", CC): ("built: 20 tool calls", cc_response),
        ("response", AN): ("built: 100 blocks", an_response),
        ("response", OR): ("built: 100 blocks", value_of(qx.convert_response_json_str(an_response, AN, OR))),
    }


# ---- the rows of each section ----
# A row is (label, size, module call, floor call, units per call), stream rows
# with a last element, the orjson.loads call; the time per unit is what is
# printed (per payload, or per event for streams).


def recorded(fixtures, fmt, kind):
    ext = "jsonl" if kind == "stream" else "json"
    return [(p.name, p.read_text(encoding="utf-8")) for p in sorted(fixtures.glob(f"{PREFIX[fmt]}-{kind}-*.{ext}"))]


def payload_rows(fixtures, built, kind, source, target):
    convert = qx.convert_request_json_str if kind == "request" else qx.convert_response_json_str
    for name, text in [built[(kind, source)]] + recorded(fixtures, source, kind):
        yield name, len(text), (lambda text=text: convert(text, source, target)), floor([text]), 1


def decompose_rows(fixtures, built, fmt):
    for name, text in [built[("response", fmt)]] + recorded(fixtures, fmt, "response"):
        yield name, len(text), (lambda text=text: qx.decompose_response_to_stream_json_str(text, fmt)), floor([text]), 1


def decompose_collected_rows(fixtures, fmt):
    """The decomposer on the response collected from each recorded stream, per
    event it produces, beside orjson of those events' texts."""
    for name, text in recorded(fixtures, fmt, "stream"):
        collector = qx.create_response_collector(fmt)
        events = readable_events(text, collector.feed_json_str)
        if not events:
            continue
        response = value_of(collector.finalize_json_str())
        produced = [json.dumps(e) for e in json.loads(qx.decompose_response_to_stream_json_str(response, fmt))["value"]]
        yield (
            "collected: " + name,
            len(produced),
            lambda response=response: qx.decompose_response_to_stream_json_str(response, fmt),
            floor(produced),
            len(produced),
            loads_floor(produced),
        )


def readable_events(text, read):
    """The event lines of a recorded stream that `read` accepts."""
    events = []
    for line in text.splitlines():
        if not line.strip():
            continue
        try:
            read(line)
            events.append(line)
        except qx.SchemaValidationError:
            pass
    return events


def collect_rows(fixtures, fmt):
    for name, text in recorded(fixtures, fmt, "stream"):
        events = readable_events(text, qx.create_response_collector(fmt).feed_json_str)
        if not events:
            continue

        def collect(events=events):
            collector = qx.create_response_collector(fmt)
            for event in events:
                collector.feed_json_str(event)
            collector.finalize_json_str()

        yield name, len(events), collect, floor(events), len(events), loads_floor(events)


def stream_rows(fixtures, source, target):
    for name, text in recorded(fixtures, source, "stream"):
        if not readable_events(text, qx.create_response_stream_converter(source, target).transform_json_str):
            continue
        events = [line for line in text.splitlines() if line.strip()]

        def convert(events=events):
            converter = qx.create_response_stream_converter(source, target)
            for event in events:
                try:
                    converter.transform_json_str(event)
                except qx.SchemaValidationError:
                    pass
            converter.flush_json_str()
            converter.take_warnings_json_str()

        yield name, len(events), convert, floor(events), len(events), loads_floor(events)


def sections(fixtures):
    """(title, size column, rows) of every section, in print order."""
    built = built_payloads()
    for kind in ("request", "response"):
        for s, t in itertools.product(FORMATS, FORMATS):
            yield f"{kind}s {SHORT[s]} -> {SHORT[t]}", "bytes", payload_rows(fixtures, built, kind, s, t)
    for f in FORMATS:
        yield f"decompose {SHORT[f]}", "bytes", decompose_rows(fixtures, built, f)
        yield f"decompose {SHORT[f]} of collected streams (per event)", "events", decompose_collected_rows(fixtures, f)
    for f in FORMATS:
        yield f"collect {SHORT[f]} (per event)", "events", collect_rows(fixtures, f)
    for s, t in itertools.permutations(FORMATS, 2):
        yield f"stream {SHORT[s]} -> {SHORT[t]} (per event)", "events", stream_rows(fixtures, s, t)


def run_section(title, size_name, rows, min_time):
    print(f"\n{title:<60} {size_name:>7} {'module us':>10} {'orjson us':>10} {'ratio':>7}", end="")
    print(f" {'loads us':>9} {'ratio':>7}" if "per event" in title else "")
    ratios, loads_ratios = [], []  # (ratio, row label) each
    for label, size, module, floor_call, units, *loads_call in rows:
        module_t, floor_t, *loads_t = (
            t / units for t in per_call_seconds_side_by_side([module, floor_call, *loads_call], min_time)
        )
        ratios.append((module_t / floor_t, label))
        print(f"{label[:60]:<60} {size:>7} {module_t * 1e6:>10.2f} {floor_t * 1e6:>10.2f} {module_t / floor_t:>7.2f}", end="")
        if loads_t:
            loads_ratios.append((module_t / loads_t[0], label))
            print(f" {loads_t[0] * 1e6:>9.2f} {module_t / loads_t[0]:>7.2f}", end="")
        print()
    if ratios:
        print(f"geometric mean ratio over {len(ratios)} rows: {geometric_mean(r for r, _ in ratios):.2f}", end="")
        print(f" (to orjson.loads alone: {geometric_mean(r for r, _ in loads_ratios):.2f})" if loads_ratios else "")
    return ratios, loads_ratios


def summary_group(title):
    """The summary line a section's rows count towards: "same" for a request or
    response read and written back in its own format, "cross" for one
    converted to another format, "stream" for a stream converter; else None."""
    kind, source, arrow, target = (title.split() + ["", "", "", ""])[:4]
    if kind in ("requests", "responses") and arrow == "->":
        return "same" if source == target else "cross"
    if kind == "stream" and arrow == "->":
        return "stream"
    return None


def geometric_mean(ratios):
    mean, n = 1.0, 0
    for r in ratios:
        mean *= r
        n += 1
    return mean ** (1 / n)


def summary_line(what, rows):
    """what: geometric mean over the rows, and the worst row with its section."""
    worst, where = max(rows)
    return f"{what}: geometric mean {geometric_mean(r for r, _ in rows):.3f} over {len(rows)} rows, worst {worst:.2f} ({where})"


# ---- size sweep ----

# Peak resident memory of one conversion in a fresh process, above the
# resident memory once the module is imported, its code warmed on a small
# request and the text read, per input byte. Linux: the peak is reset through
# /proc/self/clear_refs.
PEAK_PROBE = """
import sys
import _quorvintalex as qx
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
qx.convert_request_json_str(sys.argv[2], "open_responses", "open_responses")
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
base = status("VmRSS")
qx.convert_request_json_str(text, "open_responses", "open_responses")
print((status("VmHWM") - base) / len(text))
"""


def size_sweep(min_time):
    """The built request at x1, x10, x100: time ratio per step, peak memory per input byte."""
    print(f"\n{'size sweep':<60} {'bytes':>9} {'module us':>10} {'x prev':>7} {'peak B/B':>9}")
    previous = None
    for scale in (1, 10, 100):
        text = built_request(10 * scale, 2 * scale)
        t = per_call_seconds(lambda: qx.convert_request_json_str(text, OR, OR), min_time)
        with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            run = subprocess.run(
                [sys.executable, "-c", PEAK_PROBE, f.name, built_request(1, 1)], capture_output=True, text=True
            )
        try:
            peak = f"{float(run.stdout):>9.2f}"
        except ValueError:
            peak = f"{'n/a':>9}"
        step = f"{t / previous:>7.2f}" if previous else f"{'':>7}"
        print(f"{'built request x' + str(scale):<60} {len(text):>9} {t * 1e6:>10.2f} {step} {peak}")
        previous = t


# ---- linear input sweep ----

# As PEAK_PROBE for any call: argv[2] names it; prints the input size, the
# output size and the peak above the baseline.
LINEAR_PROBE = """
import sys
import _quorvintalex as qx
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
call = {
    "request": lambda t: qx.convert_request_json_str(t, "open_responses", "open_responses"),
    "decompose": lambda t: qx.decompose_response_to_stream_json_str(t, "open_responses"),
    "chat_request": lambda t: qx.convert_request_json_str(t, "openai_chat_completions", "open_responses"),
}[sys.argv[2]]
warm = {
    "request": '{"model":"m","input":"x","u":1}',
    "decompose": '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[]}',
    "chat_request": '{"model":"m","messages":[{"role":"user","content":"x"}],"u":1}',
}[sys.argv[2]]
call(warm)
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
base = status("VmRSS")
out = call(text)
print(len(text), len(out), status("VmHWM") - base)
"""


def descending_keys_request(n):
    members = ",".join(f'"k{i:07d}":1' for i in range(n - 1, -1, -1))
    return '{"model":"m","input":"x","tools":[{"type":"function","name":"f","parameters":{' + members + "}}]}"


def ascending_keys_request(n):
    members = ",".join(f'"k{i:07d}":1' for i in range(n))
    return '{"model":"m","input":"x","tools":[{"type":"function","name":"f","parameters":{' + members + "}}]}"


def many_items_response(n):
    item = (
        '{{"type":"message","id":"msg_{0}","status":"completed","role":"assistant",'
        '"content":[{{"type":"output_text","text":"hello {0}","annotations":[]}}]}}'
    )
    items = ",".join(item.format(i) for i in range(n))
    return '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[' + items + "]}"


def tiny_values_request(n):
    values = ",".join("0" for _ in range(n))
    return '{"model":"m","input":"x","tools":[{"type":"function","name":"f","parameters":{"enum":[' + values + "]}}]}"


def unknown_members_request(n):
    return '{"model":"m","input":"x",' + ",".join(f'"u{i}":1' for i in range(n)) + "}"


def chat_free_member_request(member):
    """A Chat Completions request whose free member `member` (with %s for the value) holds n zeros."""

    def build(n):
        zeros = "[" + ",".join("0" for _ in range(n)) + "]"
        return '{"model":"m","messages":[{"role":"user","content":"x"}],' + member % zeros + "}"

    return build


def linear_sweep(min_time):
    """Each once-quadratic input at n and 4n: time ratio (about 4 when linear), peak memory per in+out byte."""
    print(f"\n{'linear input sweep':<60} {'bytes':>9} {'module ms':>10} {'x prev':>7} {'peak B/B':>9}")
    rows = [
        ("descending object keys", "request", descending_keys_request, 10_000),
        ("many tiny members", "request", ascending_keys_request, 100_000),
        ("array of tiny values", "request", tiny_values_request, 250_000),
        ("decomposed output items", "decompose", many_items_response, 5_000),
        ("unknown members", "request", unknown_members_request, 50_000),
        ("chat metadata of zeros", "chat_request", chat_free_member_request('"metadata":{"a":%s}'), 250_000),
        (
            "chat web_search_options of zeros",
            "chat_request",
            chat_free_member_request('"web_search_options":{"user_location":%s}'),
            250_000,
        ),
    ]
    for label, kind, build, n in rows:
        previous = None
        for scale in (1, 4):
            text = build(n * scale)
            call = {
                "request": lambda: qx.convert_request_json_str(text, OR, OR),
                "decompose": lambda: qx.decompose_response_to_stream_json_str(text, OR),
                "chat_request": lambda: qx.convert_request_json_str(text, "openai_chat_completions", OR),
            }[kind]
            t = per_call_seconds(call, min_time)
            with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8") as f:
                f.write(text)
                f.flush()
                run = subprocess.run([sys.executable, "-c", LINEAR_PROBE, f.name, kind], capture_output=True, text=True)
            try:
                size_in, size_out, peak = map(int, run.stdout.split())
                per_byte = f"{peak / (size_in + size_out):>9.2f}"
            except ValueError:
                per_byte = f"{'n/a':>9}"
            step = f"{t / previous:>7.2f}" if previous else f"{'':>7}"
            print(f"{label + ' x' + str(n * scale):<60} {len(text):>9} {t * 1e3:>10.2f} {step} {per_byte}")
            previous = t


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixtures", type=pathlib.Path, default=DEFAULT_FIXTURES)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds spent timing each side of a row")
    parser.add_argument("--only", default="", help="run only the sections whose title contains this text")
    args = parser.parse_args(argv)

    every = []
    # Per summary group, (ratio, "section: row") of every row: to orjson
    # loads+dumps for requests and responses, to orjson.loads per event for
    # the stream converters.
    groups = {"same": [], "cross": [], "stream": []}
    for title, size_name, rows in sections(args.fixtures):
        if args.only in title:
            ratios, loads_ratios = run_section(title, size_name, rows, args.min_time)
            every += ratios
            group = summary_group(title)
            if group:
                chosen = loads_ratios if group == "stream" else ratios
                groups[group] += [(r, f"{title}: {label}") for r, label in chosen]
    if every:
        print(f"\ngeometric mean ratio over all {len(every)} rows: {geometric_mean(r for r, _ in every):.2f}")
    for group, what in (
        ("same", "same-format round trips (requests and responses read and written back)"),
        ("cross", "cross-format requests and responses, to orjson loads+dumps"),
        ("stream", "stream converters per event, to orjson.loads of each event"),
    ):
        if groups[group]:
            print(summary_line(what, groups[group]))
    if args.only in "size sweep":
        size_sweep(args.min_time)
    if args.only in "linear input sweep":
        linear_sweep(args.min_time)
    if args.only in "mixed-list growth":
        # The payloads of n elements hold 1 MB per second of --min-time
        # (200 KB by default; one cycle of the forms at 0).
        growth.report(min_bytes=round(1e6 * args.min_time))
    if args.only in "citation growth":
        citation_growth.report()


if __name__ == "__main__":
    main()
