"""A text block's stop that runs out of memory while its citations are
placed through the index of its text leaves the converter as it was.

In a child process, an Anthropic stream converter holds a text block of
3 MiB with citations whose cited texts are absent (enough of them to take
the block past the plain searches, so that its stop builds the index: four
bytes per byte of text). The address space is capped a little above what
the process holds, at a range of margins, and content_block_stop is
transformed; each margin runs out of memory at another point of the stop
(the index, the spans, the events), up to the first margin at which it
succeeds. With the cap lifted, the same stop must then give what the stop
of a converter that never failed gives, and so must the rest of the
stream."""

import json
import subprocess
import sys

from child import PRELUDE

SCRIPT = PRELUDE + r"""
import gc, hashlib, resource

AN, OR = "anthropic_messages", "open_responses"
USAGE = {"input_tokens": 1, "output_tokens": 1}
start = [{"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant", "model": "m",
          "content": [], "stop_reason": None, "stop_sequence": None, "usage": USAGE}},
         {"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": "", "citations": []}}]
for i in range(32):
    start.append({"type": "content_block_delta", "index": 0,
                  "delta": {"type": "text_delta", "text": f"<{i}> grüße " * (1 << 16 >> 3)}})
    start.append({"type": "content_block_delta", "index": 0, "delta": {"type": "citations_delta", "citation": {
        "type": "web_search_result_location", "cited_text": f"absent {i}", "encrypted_index": "e",
        "title": "t", "url": "https://u"}}})
stop = json.dumps({"type": "content_block_stop", "index": 0})
rest = [json.dumps({"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                    "usage": USAGE}), json.dumps({"type": "message_stop"})]


def fed():
    converter = qx.create_response_stream_converter(AN, OR)
    for e in start:
        converter.transform_json_str(json.dumps(e))
    return converter


def after(converter):
    out = [converter.transform_json_str(stop)] + [converter.transform_json_str(e) for e in rest]
    out.append(converter.take_warnings_json_str())
    return hashlib.sha256("".join(out).encode()).hexdigest()


expected = after(fed())
unlimited = resource.getrlimit(resource.RLIMIT_AS)
rows = []
for margin in range(0, 96, 3):
    converter = fed()
    gc.collect()
    resource.setrlimit(resource.RLIMIT_AS, (status("VmSize:") + (margin << 20), unlimited[1]))
    try:
        converter.transform_json_str(stop)
        raised = False
    except MemoryError:
        raised = True
    finally:
        resource.setrlimit(resource.RLIMIT_AS, unlimited)
    if not raised:
        break
    rows.append([margin, after(converter)])
    del converter
print(json.dumps({"expected": expected, "rows": rows}))
"""


def test_stop_that_ran_out_of_memory_placing_citations_can_be_sent_again():
    done = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, check=True)
    out = json.loads(done.stdout)
    # The index alone takes 13 MiB: the small margins fail at it.
    assert len(out["rows"]) >= 4, "the caps did not make the stop run out of memory at several points"
    assert [[m, out["expected"]] for m, _ in out["rows"]] == out["rows"]
