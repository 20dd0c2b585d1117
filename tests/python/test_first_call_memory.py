"""The first call of a process pays for nothing the import could pay for
(libcrypto's SHA-256 set up for item IDs, the library's code paged in): a
conversion, the first call after the import in a fresh process, stays within
4 bytes of peak memory per byte of input and output (the peak resident set
above the one just before the call), one member holding a long array of
zeros (10**6, 2 bytes of input each) or a long string."""

import json
import subprocess
import sys

import pytest

from conftest import recorded_text
from child import PRELUDE

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = {"anthropic": AN, "chat": CC, "responses": OR}
N = 10**6

PEAK = PRELUDE + r"""
op, source, target = sys.argv[1:4]
text = sys.stdin.read()
convert = qx.convert_request_json_str if op == "request" else qx.convert_response_json_str
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
out = convert(text, source, target)
print(status("VmHWM:") - base, len(text.encode()) + len(out.encode()))
"""

# (recorded payload, member path, what it holds, targets)
ROWS = [
    ("anthropic-response-thinking-text-tool-use.json", ["content", 1, "text"], "zeros", [OR, CC]),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 0, "thinking"], "zeros", [OR, CC]),
    ("anthropic-response-thinking-tool-use.json", ["content", 1, "name"], "zeros", [OR, CC]),
    ("anthropic-response-web-search-citations.json", ["content", 0], "zeros", [OR, CC]),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 1, "text"], "string", [OR, CC]),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 0, "signature"], "string", [OR, CC]),
    ("chat-response-parallel-tool-calls.json", ["choices", 0, "logprobs"], "zeros", [AN, OR]),
    ("responses-response-function-call.json", ["output", 0, "arguments"], "string", [AN, CC]),
    ("anthropic-request-image-url.json", ["messages", 0, "content", 0, "text"], "string", [OR, CC]),
    ("responses-request-function-call-output-multiturn.json", ["input", 0, "content"], "string", [AN, CC]),
]
CASES = [(name, path, holds, target) for name, path, holds, targets in ROWS for target in targets]


def payload(name, path, holds):
    value = json.loads(recorded_text(name))
    at = value
    for step in path[:-1]:
        at = at[step]
    at[path[-1]] = [0] * N if holds == "zeros" else "x" * (2 * N)
    return json.dumps(value, separators=(",", ":"))


@pytest.mark.parametrize("name,path,holds,target", CASES,
                         ids=[f"{c[0]}:{'.'.join(map(str, c[1]))}:{c[2]}:{c[3]}" for c in CASES])
def test_first_conversion_within_four_bytes_a_byte(name, path, holds, target):
    text = payload(name, path, holds)
    source, op = FORMATS[name.split("-")[0]], name.split("-")[1]
    run = subprocess.run([sys.executable, "-c", PEAK, op, source, target], input=text, capture_output=True, text=True,
                         check=True)
    peak, size = map(int, run.stdout.split())
    assert peak <= 4 * size, peak / size
