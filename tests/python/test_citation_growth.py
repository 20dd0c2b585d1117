"""A long Anthropic text block with many citations converts in time linear in
its size, as a response and as a stream: a citation's place in characters is
kept as the text grows, never counted again from the text's start. The cited
texts here are found where their search starts (the text's start for a
response and for the block start's citations, the place a citations_delta
arrived at for the others), so the search costs little and a recount of the
text per citation is what would show: a time that grows by about x16 for x4
input where a linear one grows by about x4. Every citation kind is cycled
among the text deltas; the spans are checked against a count in Python.

The rows of bench/citation_growth.py hold cited texts that a search per
citation would read the whole text for (absent, found only before the
place the citation arrived at, found at alternating ends of the text): each
converts with the spans the rule gives, and grows by less than x5 for x4
input, where a search and a count per citation grow by about x16."""

import json
import os
import pathlib
import subprocess
import sys
import time

import pytest

import _quorvintalex as qx

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import citation_growth  # noqa: E402

AN, OR = "anthropic_messages", "open_responses"
N = 2000
# Wide enough to hold on a loaded machine.
MAX_GROWTH = 8
# The bar of the rows whose cited texts each search would read the text for.
MAX_SEARCH_GROWTH = 5

OTHER_KINDS = [
    {"type": "char_location", "cited_text": "x", "document_index": 0, "document_title": "d",
     "start_char_index": 0, "end_char_index": 1},
    {"type": "page_location", "cited_text": "x", "document_index": 0, "document_title": "d",
     "start_page_number": 1, "end_page_number": 2},
    {"type": "content_block_location", "cited_text": "x", "document_index": 0, "document_title": "d",
     "start_block_index": 0, "end_block_index": 1},
    {"type": "search_result_location", "cited_text": "x", "search_result_index": 0, "start_block_index": 0,
     "end_block_index": 1, "source": "s", "title": "t"},
]
USAGE = {"input_tokens": 1, "output_tokens": 1}


def segment(i):
    """About 70 characters of text with characters of two to four bytes,
    unique by its number."""
    return f"<{i}> Grüße, señor — ¡qué tal! 😀 " * 2


def web(cited, i):
    return {"type": "web_search_result_location", "cited_text": cited, "encrypted_index": "e",
            "title": f"T{i}", "url": f"https://s.example/{i}"}


def response(n):
    """One text block of n segments; each citation cites one of the first
    segments (found searching from the start), every other kind between."""
    text = "".join(segment(i) for i in range(n))
    citations, spans = [], []
    for i in range(n):
        k = i % 5
        if k < 4:
            citations.append(OTHER_KINDS[k])
        cited = segment(i % 3)
        citations.append(web(cited, i))
        start = len("".join(segment(j) for j in range(i % 3)))
        spans.append((start, start + len(cited)))
    payload = {"id": "msg_1", "type": "message", "role": "assistant", "model": "m",
               "content": [{"type": "text", "text": text, "citations": citations}],
               "stop_reason": "end_turn", "stop_sequence": None, "usage": USAGE}
    return json.dumps(payload, ensure_ascii=False), spans


def stream(n):
    """One text block streamed as n segments, each after a citation of it
    (found from the place the citation arrived at) and another kind; the
    block start's citations cite its first segments."""
    first = [segment(i) for i in range(3)]
    starts = [0, len(first[0]), len(first[0]) + len(first[1])]
    events = [{"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant", "model": "m",
               "content": [], "stop_reason": None, "stop_sequence": None, "usage": USAGE}},
              {"type": "content_block_start", "index": 0, "content_block": {
                  "type": "text", "text": "", "citations": [web(s, -1) for s in first]}}]
    spans = [(a, a + len(s)) for a, s in zip(starts, first)]
    chars = 0
    for i in range(n):
        s = segment(i)
        events.append({"type": "content_block_delta", "index": 0,
                       "delta": {"type": "citations_delta", "citation": web(s, i)}})
        if i % 5 < 4:
            events.append({"type": "content_block_delta", "index": 0,
                           "delta": {"type": "citations_delta", "citation": OTHER_KINDS[i % 5]}})
        events.append({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": s}})
        spans.append((chars, chars + len(s)))
        chars += len(s)
    events += [{"type": "content_block_stop", "index": 0},
               {"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None}, "usage": USAGE},
               {"type": "message_stop"}]
    return [json.dumps(e, ensure_ascii=False) for e in events], spans


def convert_response(payload):
    qx.convert_response_json_str(payload, AN, OR)


def convert_stream(events):
    converter = qx.create_response_stream_converter(AN, OR)
    for e in events:
        converter.transform_json_str(e)


def growth(f, small, large, repeats=5):
    """The best time of f on the large input over that on the small one,
    measured in turns, so that both meet the allocator in the same state, in
    the thread's CPU time, which a busy machine moves less than the clock."""
    times = {id(small): [], id(large): []}
    for _ in range(repeats):
        for arg in (small, large):
            start = time.thread_time()
            f(arg)
            times[id(arg)].append(time.thread_time() - start)
    return min(times[id(large)]) / min(times[id(small)])


def annotation_spans(output):
    return [(a["start_index"], a["end_index"]) for a in output["content"][0]["annotations"]]


# The growth, measured in a child whose allocator keeps the memory it is
# given back (no fresh mapping for each large block, no trimming): else the
# large input's outputs each fault in fresh pages and the ratio shows the
# allocator's threshold rather than the conversion's work.
GROWTH = """
import sys
sys.path.insert(0, sys.argv[1])
import test_citation_growth as t
make, convert = (t.response, t.convert_response) if sys.argv[2] == "response" else (t.stream, t.convert_stream)
print(t.growth(convert, make(t.N)[0], make(4 * t.N)[0]))
"""


def child_growth(kind):
    env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(1 << 30), MALLOC_TRIM_THRESHOLD_=str(1 << 30))
    run = subprocess.run([sys.executable, "-c", GROWTH, str(pathlib.Path(__file__).parent), kind], env=env,
                         capture_output=True, text=True, check=True)
    return float(run.stdout)


def test_response_spans_and_growth():
    payload, spans = response(N)
    out = json.loads(qx.convert_response_json_str(payload, AN, OR))
    assert annotation_spans(out["value"]["output"][0]) == spans
    assert out["warnings"] == [{"action": "dropped", "field": "content[0].citation",
                                "message": "non-URL citation type or cited text not found"}] * (4 * N // 5)
    ratio = child_growth("response")
    assert ratio < MAX_GROWTH, f"x4 input took x{ratio:.1f}"


def test_stream_spans_and_growth():
    events, spans = stream(N)
    converter = qx.create_response_stream_converter(AN, OR)
    completed = [json.loads(converter.transform_json_str(e)) for e in events][-1][-1]
    assert completed["type"] == "response.completed"
    assert annotation_spans(completed["response"]["output"][0]) == spans
    assert json.loads(converter.take_warnings_json_str()) == [
        {"action": "dropped", "field": "citation",
         "message": "non-URL citation type or no generated text span available"}] * (4 * N // 5)
    ratio = child_growth("stream")
    assert ratio < MAX_GROWTH, f"x4 input took x{ratio:.1f}"


@pytest.mark.parametrize("name", list(citation_growth.ROWS))
def test_searched_citations_spans_and_growth(name):
    kind, build = citation_growth.ROWS[name]
    payload, spans = build(N)
    if kind == "response":
        out = json.loads(qx.convert_response_json_str(payload, AN, OR))
        message, warnings = out["value"]["output"][0], out["warnings"]
    else:
        converter = qx.create_response_stream_converter(AN, OR)
        message = [json.loads(converter.transform_json_str(e)) for e in payload][-1][-1]["response"]["output"][0]
        warnings = json.loads(converter.take_warnings_json_str())
    assert annotation_spans(message) == spans
    assert warnings == []
    measured = citation_growth.child_growth(name, N)
    assert measured.steady_ratio < MAX_SEARCH_GROWTH, str(measured)
