"""Stream events that fail to read because one member holds a long array of
zeros (10**6): each ends in the error text that reading the event's JSON
value as a tree gave, and the read holds no tree of the event, staying within
4 bytes of peak memory per byte of input and output (one call in a fresh
process, the peak resident set above the one after the earlier events).
Events whose long array sits where a block keeps it raw read, within the
same bound."""

import json
import subprocess
import sys

import pytest

import _quorvintalex as qx
from conftest import recorded_text
from child import PRELUDE

N = 10**6
FORMATS = {"anthropic": "anthropic_messages", "chat": "openai_chat_completions", "responses": "open_responses"}

# (file, event index, member path, target: "collect" or a format, the whole error text)
ROWS = [
    ("anthropic-stream-text-basic.jsonl", 0, ["type"], "collect",
     "invalid type: sequence, expected variant identifier"),
    ("anthropic-stream-text-basic.jsonl", 0, ["message"], "open_responses",
     "invalid type: integer `0`, expected a string"),
    ("anthropic-stream-text-basic.jsonl", 0, ["message", "usage", "cache_creation"], "collect",
     "invalid length 1000000, expected 2 elements in sequence"),
    ("anthropic-stream-text-basic.jsonl", 3, ["delta", "text"], "openai_chat_completions",
     "invalid type: sequence, expected a string"),
    ("anthropic-stream-text-basic.jsonl", 3, ["delta"], "collect",
     "invalid type: integer `0`, expected a string"),
    ("anthropic-stream-text-basic.jsonl", 10, ["delta", "stop_reason"], "open_responses",
     "invalid type: sequence, expected string or map"),
    ("chat-stream-length-max-tokens.jsonl", 0, ["choices"], "anthropic_messages",
     "invalid type: integer `0`, expected struct ChatCompletionsStreamChoice"),
    ("chat-stream-length-max-tokens.jsonl", 0, ["choices", 0, "finish_reason"], "collect",
     "invalid type: sequence, expected string or map"),
    ("responses-stream-function-call-args-delta.jsonl", 0, ["response", "output"], "collect",
     "invalid type: integer `0`, expected internally tagged enum OutputItem"),
    ("responses-stream-function-call-args-delta.jsonl", 11, ["response", "usage", "output_tokens_details"],
     "openai_chat_completions", "invalid length 1000000, expected 1 element in sequence"),
    ("responses-stream-function-call-args-delta.jsonl", 0, ["response", "text", "format"], "anthropic_messages",
     "invalid length 999999, expected 0 elements in sequence"),
    ("responses-stream-function-call-args-delta.jsonl", 0, ["response", "metadata"], "collect",
     "invalid type: sequence, expected a map"),
    ("responses-stream-function-call-args-delta.jsonl", 0, ["response", "tools", 0, "name"], "collect",
     "missing field `name`"),
    ("responses-stream-function-call-args-delta.jsonl", 2, ["item"], "collect",
     "invalid type: integer `0`, expected a string"),
    ("responses-stream-function-call-args-delta.jsonl", 2, ["item", "status"], "openai_chat_completions",
     "invalid type: sequence, expected string or map"),
    ("responses-stream-function-call-args-delta.jsonl", 11, ["response", "output", 0], "collect",
     "invalid type: integer `0`, expected a string"),
    ("responses-stream-reasoning-encrypted-multistep.jsonl", 2, ["item", "summary"], "collect",
     "invalid type: integer `0`, expected internally tagged enum ContentPart"),
    ("responses-stream-text-basic.jsonl", 10, ["response", "output", 0, "content", 0, "annotations"], "collect",
     "invalid type: integer `0`, expected internally tagged enum Annotation"),
    # untagged unions that no form of reads the long array
    ("anthropic-stream-text-basic.jsonl", 0, ["message", "usage", "service_tier"], "collect",
     "data did not match any variant of untagged enum AnthropicServiceTier"),
    ("anthropic-stream-redacted-thinking.jsonl", 0, ["message", "usage", "service_tier"], "open_responses",
     "data did not match any variant of untagged enum AnthropicServiceTier"),
    ("responses-stream-text-basic.jsonl", 0, ["response", "tool_choice"], "anthropic_messages",
     "data did not match any variant of untagged enum ToolChoice"),
    ("responses-stream-function-call-args-delta.jsonl", 0, ["response", "tool_choice"], "collect",
     "data did not match any variant of untagged enum ToolChoice"),
]

# Events that read: a content_block_start whose block holds the long array
# where its kind has a string, kept as read (raw) from its text.
KEPT_RAW_ROWS = [
    (name, 1, ["content_block", member], target)
    for name, member in [("anthropic-stream-text-basic.jsonl", "text"),
                         ("anthropic-stream-thinking-signature.jsonl", "thinking"),
                         ("anthropic-stream-thinking-signature.jsonl", "signature"),
                         ("anthropic-stream-redacted-thinking.jsonl", "data")]
    for target in ["collect", "open_responses", "openai_chat_completions"]
]

# The peak resident set of the call above the one before it: the kernel's
# high water mark, reset just before the call (a child's ru_maxrss starts at
# its parent's size, which would hide the call's peak).
PEAK = PRELUDE + r"""
source, target, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
events = json.loads(sys.stdin.read())
if target == "collect":
    obj = qx.create_response_collector(source)
    feed = obj.feed_json_str
else:
    obj = qx.create_response_stream_converter(source, target)
    feed = obj.transform_json_str
for e in events[:index]:
    feed(e)
text = events[index]
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
try:
    out = feed(text) or ""
    error = ""
except qx.SchemaValidationError as e:
    out = error = str(e)
peak = status("VmHWM:") - base
print(json.dumps([peak, len(text) + len(out), error]))
"""


def events_of(name, index, path):
    events = [line for line in recorded_text(name).splitlines() if line.strip()]
    value = json.loads(events[index])
    at = value
    for step in path[:-1]:
        at = at[step]
    at[path[-1]] = [0] * N
    events[index] = json.dumps(value, separators=(",", ":"))
    return events


def run_row(name, index, path, target):
    source = FORMATS[name.split("-")[0]]
    events = events_of(name, index, path)
    run = subprocess.run([sys.executable, "-c", PEAK, source, target, str(index)], input=json.dumps(events),
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def row_id(r):
    return f"{r[0]}:{r[1]}:{'.'.join(map(str, r[2]))}:{r[3]}"


@pytest.mark.parametrize("name, index, path, target, error", ROWS, ids=[row_id(r) for r in ROWS])
def test_failing_event_keeps_its_error_within_four_bytes_a_byte(name, index, path, target, error):
    peak, size, got = run_row(name, index, path, target)
    assert got == error
    assert peak <= 4 * size, peak / size


@pytest.mark.parametrize("name, index, path, target", KEPT_RAW_ROWS, ids=[row_id(r) for r in KEPT_RAW_ROWS])
def test_block_kept_raw_within_four_bytes_a_byte(name, index, path, target):
    peak, size, got = run_row(name, index, path, target)
    assert got == ""
    assert peak <= 4 * size, peak / size
