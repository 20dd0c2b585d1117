"""A call that raises MemoryError leaves the collector or converter as it was.

In a child process that holds a 100 MiB Chat Completions chunk, the address
space is capped a little above what the process holds, at a range of
margins, and the chunk is fed to a fresh collector or converter; each margin
runs out of memory at another point of the call, up to the first margin at
which the call succeeds. The cap is lifted before
anything else is done, and then the object must behave as a fresh one: the
collector, fed nothing else, fails to finalize with "no events received";
the converter, given a small chunk and flushed, gives what a fresh converter
gives, beginning with response.created."""

import json
import subprocess
import sys

from child import PRELUDE

SCRIPT = PRELUDE + r"""
kind = sys.argv[1]
CC, OR = "openai_chat_completions", "open_responses"


def chunk(content):
    return json.dumps({"id": "c", "object": "chat.completion.chunk", "created": 1, "model": "m",
                       "choices": [{"index": 0, "delta": {"content": content}, "finish_reason": None}]})


def outcome(f, *args):
    try:
        return f(*args)
    except Exception as e:
        return type(e).__name__ + ": " + str(e)


def after(obj):
    if kind == "collect":
        return outcome(obj.finalize_json_str)
    return outcome(obj.transform_json_str, chunk("hi")) + outcome(obj.flush_json_str)


def fresh():
    if kind == "collect":
        return qx.create_response_collector(CC)
    return qx.create_response_stream_converter(CC, OR)


big = chunk("x" * (100 << 20))
expected = after(fresh())
out = sweep(range(0, 1024, 24), fresh,
            lambda obj: (obj.feed_json_str if kind == "collect" else obj.transform_json_str)(big), after)
print(json.dumps({"expected": expected, **out}))
"""


def run(kind):
    done = subprocess.run([sys.executable, "-c", SCRIPT, kind], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def test_collector_that_ran_out_of_memory_has_received_nothing():
    out = run("collect")
    assert out["expected"] == "InvalidInputError: cannot collect stream: no events received"
    assert out["rows"], "no cap made the feed run out of memory"
    assert out["succeeded_at"] is not None, "no cap let the feed succeed"
    assert [[m, out["expected"]] for m, _ in out["rows"]] == out["rows"]


def test_converter_that_ran_out_of_memory_starts_the_response_again():
    out = run("convert")
    first, _ = json.JSONDecoder().raw_decode(out["expected"])
    assert first[0]["type"] == "response.created"
    assert out["rows"], "no cap made the transform run out of memory"
    assert out["succeeded_at"] is not None, "no cap let the transform succeed"
    assert [[m, out["expected"]] for m, _ in out["rows"]] == out["rows"]


# take_warnings_json_str on a converter holding a 64 MiB warning (an error
# event's message), under the same range of caps: each margin runs out of
# memory at another point of the call (the text, the str). After the cap is
# lifted one more warning is recorded, and the next call must return what a
# converter that never failed returns at that point: every warning, in order.
WARNINGS_SCRIPT = PRELUDE + r"""
import hashlib

OR, CC = "open_responses", "openai_chat_completions"
error = json.dumps({"type": "error", "sequence_number": 0, "code": "c", "message": "x" * (64 << 20), "param": None})


def fed():
    converter = qx.create_response_stream_converter(OR, CC)
    converter.transform_json_str(error)
    return converter


def after(converter):
    converter.transform_json_str('{"type":"later"}')
    return hashlib.sha256(converter.take_warnings_json_str().encode()).hexdigest()


expected = after(fed())
out = sweep(range(0, 512, 16), fed, lambda converter: converter.take_warnings_json_str(), after)
print(json.dumps({"expected": expected, **out}))
"""


def test_warnings_survive_a_take_that_ran_out_of_memory():
    done = subprocess.run([sys.executable, "-c", WARNINGS_SCRIPT], capture_output=True, text=True, check=True)
    out = json.loads(done.stdout)
    assert len(out["rows"]) >= 2, "the caps did not make the take run out of memory at more than one point"
    assert out["succeeded_at"] is not None, "no cap let the take succeed"
    assert [[m, out["expected"]] for m, _ in out["rows"]] == out["rows"]
