"""A text block's stop that runs out of memory while its citations are
placed through the index of its text leaves the converter as it was.

In a child process, an Anthropic stream converter holds a text block of
3 MiB, almost all of it one repeated letter, and some hundreds of
citations whose cited texts are that letter 64 times and then another:
absent, and a search for each reads the text slowly, comparing at every
place, so the plain searches spend what the index would cost after a few
dozen of them on any machine, and the stop builds the index (four bytes per
byte of text). The address space is capped a little above what the process
holds, at a range of margins, and content_block_stop is transformed; each
margin runs out of memory at another point of the stop (the index, the
spans, the events), up to the first margin at which it succeeds. With the
cap lifted, the same stop must then give what the stop of a converter that
never failed gives, and so must the rest of the stream.

That the stop builds the index is shown, not assumed: in a second child,
malloc takes all its memory from a heap grown beforehand and kept (so the
stop's allocations need no more address space), and Python allocates
through malloc; then only the index's own mapping needs new address space,
and a cap of half the index's size must make the stop run out of memory
while the same stop without the cap succeeds. On the plain road the capped
stop would succeed."""

import json
import os
import subprocess
import sys

from child import PRELUDE

TEXT_DELTAS = 48  # of 64 KiB each: 3 MiB
CITATIONS_PER_DELTA = 8

SCRIPT = PRELUDE + r"""
import hashlib

AN, OR = "anthropic_messages", "open_responses"
USAGE = {"input_tokens": 1, "output_tokens": 1}
start = [{"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant", "model": "m",
          "content": [], "stop_reason": None, "stop_sequence": None, "usage": USAGE}},
         {"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": "", "citations": []}}]
for i in range(TEXT_DELTAS):
    start.append({"type": "content_block_delta", "index": 0,
                  "delta": {"type": "text_delta", "text": "ü" + "a" * ((1 << 16) - 2)}})
    for j in range(CITATIONS_PER_DELTA):
        start.append({"type": "content_block_delta", "index": 0, "delta": {"type": "citations_delta", "citation": {
            "type": "web_search_result_location", "cited_text": "a" * 64 + f"b{i}.{j}", "encrypted_index": "e",
            "title": "t", "url": "https://u"}}})
start = [json.dumps(e) for e in start]
stop = json.dumps({"type": "content_block_stop", "index": 0})
rest = [json.dumps({"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                    "usage": USAGE}), json.dumps({"type": "message_stop"})]


def fed():
    converter = qx.create_response_stream_converter(AN, OR)
    for e in start:
        converter.transform_json_str(e)
    return converter


def after(converter):
    out = [converter.transform_json_str(stop)] + [converter.transform_json_str(e) for e in rest]
    out.append(converter.take_warnings_json_str())
    return hashlib.sha256("".join(out).encode()).hexdigest()


expected = after(fed())
if sys.argv[1] == "sweep":
    out = sweep(range(0, 96, 3), fed, lambda converter: converter.transform_json_str(stop), after)
    print(json.dumps({"expected": expected, **out}))
else:
    # The heap, grown by a block of 256 MiB and kept once it is freed, holds
    # every allocation of the stop.
    block = bytearray(256 << 20)
    del block
    index = 4 * TEXT_DELTAS << 16
    converter = fed()
    print(json.dumps({"expected": expected, "index": index,
                      "capped_ran_out": capped(index // 2, converter.transform_json_str, stop),
                      "after": after(converter)}))
""".replace("TEXT_DELTAS", str(TEXT_DELTAS)).replace("CITATIONS_PER_DELTA", str(CITATIONS_PER_DELTA))


def run(mode, env=None):
    done = subprocess.run([sys.executable, "-c", SCRIPT, mode], capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout)


def test_stop_that_ran_out_of_memory_placing_citations_can_be_sent_again():
    out = run("sweep")
    # The index alone takes 12 MiB: the small margins fail at it.
    assert len(out["rows"]) >= 4, "the caps did not make the stop run out of memory at several points"
    assert out["succeeded_at"] is not None, "no cap let the stop succeed"
    assert [[m, out["expected"]] for m, _ in out["rows"]] == out["rows"]


def test_stop_builds_the_index():
    env = dict(os.environ, PYTHONMALLOC="malloc",
               GLIBC_TUNABLES="glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=4294967296")
    out = run("proof", env)
    assert out["capped_ran_out"], f"the stop needed less than {out['index'] // 2} bytes mapped: it built no index"
    assert out["after"] == out["expected"]
