"""Citation growth: one Anthropic text block of n segments with n web search
citations whose cited texts a search per citation would read the text for
(absent, found only before the hint, found at alternating ends of the
text), as a response and as a stream, converted to Open Responses at n and
4n; the time ratio (about 4 when linear, 16 when each citation reads the
whole text), measured as tests/python/test_citation_growth.py measures it,
and the peak memory per byte of input and output.

bench/bench.py runs report() as its "citation growth" section, and it runs
alone (`python bench/citation_growth.py --help`);
tests/python/test_citation_growth.py guards the ratio and the spans of
every row.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import _quorvintalex as qx
import growth

AN, OR = "anthropic_messages", "open_responses"
USAGE = {"input_tokens": 1, "output_tokens": 1}
DEFAULT_N = 3000


def segment(i):
    """About 70 characters of text with characters of two to four bytes,
    unique by its number and found nowhere else in the text."""
    return f"<{i}> Grüße, señor — ¡qué tal! 😀 " * 2


def absent(i):
    """A cited text of a segment's size that no text holds."""
    return f"<absent {i}> Grüße, señor — ¡qué tal! 😀 " * 2


def web(cited, i):
    return {"type": "web_search_result_location", "cited_text": cited, "encrypted_index": "e",
            "title": f"T{i}", "url": f"https://s.example/{i}"}


def ends(i, n):
    """The segment citation i cites at alternating ends: the first ones,
    then the last ones, inwards."""
    return i // 2 if i % 2 == 0 else n - 1 - i // 2


def starts(n):
    """The character offset of every segment, and the text's length."""
    offsets, chars = [], 0
    for i in range(n):
        offsets.append(chars)
        chars += len(segment(i))
    return offsets, chars


def response_payload(n, citations):
    text = "".join(segment(i) for i in range(n))
    payload = {"id": "msg_1", "type": "message", "role": "assistant", "model": "m",
               "content": [{"type": "text", "text": text, "citations": citations}],
               "stop_reason": "end_turn", "stop_sequence": None, "usage": USAGE}
    return json.dumps(payload, ensure_ascii=False)


def response_absent(n):
    """Cited texts absent: without a hint, each spans the whole text."""
    _, chars = starts(n)
    return response_payload(n, [web(absent(i), i) for i in range(n)]), [(0, chars)] * n


def response_far_apart(n):
    """Cited texts found at alternating ends of the text."""
    offsets, _ = starts(n)
    cited = [ends(i, n) for i in range(n)]
    spans = [(offsets[s], offsets[s] + len(segment(s))) for s in cited]
    return response_payload(n, [web(segment(s), i) for i, s in enumerate(cited)]), spans


def stream_events(n, block_citations, delta_citation):
    """One text block streamed as n segments; delta_citation(i) is the
    citation sent after segment i (or None)."""
    events = [{"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant",
               "model": "m", "content": [], "stop_reason": None, "stop_sequence": None, "usage": USAGE}},
              {"type": "content_block_start", "index": 0,
               "content_block": {"type": "text", "text": "", "citations": block_citations}}]
    for i in range(n):
        events.append({"type": "content_block_delta", "index": 0,
                       "delta": {"type": "text_delta", "text": segment(i)}})
        citation = delta_citation(i)
        if citation is not None:
            events.append({"type": "content_block_delta", "index": 0,
                           "delta": {"type": "citations_delta", "citation": citation}})
    events += [{"type": "content_block_stop", "index": 0},
               {"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None}, "usage": USAGE},
               {"type": "message_stop"}]
    return [json.dumps(e, ensure_ascii=False) for e in events]


def stream_absent(n):
    """Cited texts absent, each arriving after a segment: its span runs from
    the place it arrived at to the text's end."""
    offsets, chars = starts(n)
    spans = [(offsets[i] + len(segment(i)), chars) for i in range(n)]
    return stream_events(n, [], lambda i: web(absent(i), i)), spans


def stream_before_hint(n):
    """The citation after segment i cites segment i // 2: found only before
    the place it arrived at."""
    offsets, _ = starts(n)
    spans = [(offsets[i // 2], offsets[i // 2] + len(segment(i // 2))) for i in range(n)]
    return stream_events(n, [], lambda i: web(segment(i // 2), i)), spans


def stream_far_apart(n):
    """The block start's citations (no hint) cite segments at alternating
    ends of the text streamed after them."""
    offsets, _ = starts(n)
    cited = [ends(i, n) for i in range(n)]
    spans = [(offsets[s], offsets[s] + len(segment(s))) for s in cited]
    return stream_events(n, [web(segment(s), i) for i, s in enumerate(cited)], lambda i: None), spans


# name: (kind, builder of (payload, annotation spans))
ROWS = {
    "response, cited texts absent": ("response", response_absent),
    "response, cited texts at alternating ends": ("response", response_far_apart),
    "stream, cited texts absent": ("stream", stream_absent),
    "stream, cited texts only before the hint": ("stream", stream_before_hint),
    "stream, cited texts at alternating ends": ("stream", stream_far_apart),
}


def convert(kind, payload):
    """The converted output: the response's JSON text, or the stream's events' texts."""
    if kind == "response":
        return qx.convert_response_json_str(payload, AN, OR)
    converter = qx.create_response_stream_converter(AN, OR)
    return [converter.transform_json_str(e) for e in payload]


def annotation_spans(kind, output):
    """The spans of the block's annotations, and the warnings."""
    if kind == "response":
        out = json.loads(output)
        message, warnings = out["value"]["output"][0], out["warnings"]
    else:
        message = json.loads(output[-1])[-1]["response"]["output"][0]
        warnings = []
    return [(a["start_index"], a["end_index"]) for a in message["content"][0]["annotations"]], warnings


def size(payload):
    return len(payload.encode()) if isinstance(payload, str) else sum(len(e.encode()) for e in payload)


def timed_rounds(kind, small, large, rounds):
    """The times of converting the payloads of n and 4n, one pair a round,
    in the CPU time of the calling thread."""
    times = []
    for _ in range(rounds):
        pair = []
        for payload in (small, large):
            start = time.thread_time()
            convert(kind, payload)
            pair.append(time.thread_time() - start)
        times.append(pair)
    return times


GROWTH_CHILD = """
import json, sys
sys.path.insert(0, sys.argv[1])
import citation_growth as c
kind, build = c.ROWS[sys.argv[2]]
n, rounds = int(sys.argv[3]), int(sys.argv[4])
print(json.dumps(c.timed_rounds(kind, build(n)[0], build(4 * n)[0], rounds)))
"""


def child_growth(name, n, rounds=7):
    """The growth of a row at n (bench/growth.py's Growth: the best times and
    the steady ratio), measured in a child whose allocator keeps the memory
    it is given back (no fresh mapping for each large block, no trimming):
    else the large input's outputs each fault in fresh pages and the ratio
    shows the allocator's threshold rather than the conversion's work."""
    env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(1 << 30), MALLOC_TRIM_THRESHOLD_=str(1 << 30))
    run = subprocess.run([sys.executable, "-c", GROWTH_CHILD, str(pathlib.Path(__file__).parent), name, str(n),
                          str(rounds)], env=env, capture_output=True, text=True, check=True)
    kind, build = ROWS[name]
    return growth.Growth(n, [size(build(n)[0]), size(build(4 * n)[0])], json.loads(run.stdout))


# Peak resident memory of one conversion in a fresh process, above the
# resident memory once the payload is built and the module warmed on a
# small one (Linux: the peak is reset through /proc/self/clear_refs); prints
# the input's bytes, the output's (in UTF-8) and the peak.
PEAK_PROBE = """
import sys
sys.path.insert(0, sys.argv[1])
import citation_growth as c
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
kind, build = c.ROWS[sys.argv[2]]
payload, _ = build(int(sys.argv[3]))
c.convert(kind, build(3)[0])
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
base = status("VmRSS")
if kind == "response":
    out_bytes = len(c.convert(kind, payload).encode())
else:
    # Each event's output is let go once measured, as a caller passes it on.
    converter = c.qx.create_response_stream_converter(c.AN, c.OR)
    out_bytes = sum(len(converter.transform_json_str(e).encode()) for e in payload)
print(c.size(payload), out_bytes, status("VmHWM") - base)
"""


def peak_per_byte(name, n):
    """The peak memory of converting the row's payload of n segments, per
    byte of input and output."""
    run = subprocess.run([sys.executable, "-c", PEAK_PROBE, str(pathlib.Path(__file__).parent), name, str(n)],
                         capture_output=True, text=True)
    try:
        size_in, size_out, peak = map(int, run.stdout.split())
    except ValueError:
        return None
    return peak / (size_in + size_out)


def report(n=DEFAULT_N, rounds=7, only=""):
    """Prints each row: n and its bytes, the best times at n and 4n, the
    steady ratio (the lesser of the best times' ratio and the median ratio
    within a round, as bench/growth.py gives it) and the peak memory."""
    print(f"\n{'citation growth (an -> or, one text block)':<60} {'n':>6} {'n bytes':>9} {'n ms':>9} {'4n ms':>9}"
          f" {'x4n':>6} {'peak B/B':>9}")
    for name in ROWS:
        if only not in name:
            continue
        measured = child_growth(name, n, rounds)
        (ts, tl), small = measured.best, measured.sizes[0]
        peak = peak_per_byte(name, 4 * n)
        peak_text = f"{peak:>9.2f}" if peak is not None else f"{'n/a':>9}"
        print(f"{name:<60} {n:>6} {small:>9} {ts * 1e3:>9.2f} {tl * 1e3:>9.2f} {measured.steady_ratio:>6.2f}"
              f" {peak_text}")


def main(argv=None):
    parser = argparse.ArgumentParser(description="The growth of placing many citations in one long text block.")
    parser.add_argument("--n", type=int, default=DEFAULT_N, help="segments and citations of the smaller payload")
    parser.add_argument("--rounds", type=int, default=7, help="rounds of the two payloads; the best time of each")
    parser.add_argument("--only", default="", help="run only the rows whose name contains this text")
    args = parser.parse_args(argv)
    report(args.n, args.rounds, args.only)


if __name__ == "__main__":
    main()
