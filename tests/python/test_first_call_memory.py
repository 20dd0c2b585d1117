"""The first call of a process pays for nothing the import could pay for: a
conversion that derives item IDs, the first call after the import in a fresh
process, stays within 4 bytes of peak memory per byte of input and output
(the peak resident set above the one just before the call), its member
holding a long array of zeros (10**6, 2 bytes of input each) or a long
string."""

import json
import subprocess
import sys

import pytest

from conftest import recorded_text

OR, CC = "open_responses", "openai_chat_completions"
N = 10**6

PEAK = r"""
import sys
import _quorvintalex as qx


def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024


target = sys.argv[1]
text = sys.stdin.read()
open("/proc/self/clear_refs", "w").write("5")
base = status("VmRSS:")
out = qx.convert_response_json_str(text, "anthropic_messages", target)
print(status("VmHWM:") - base, len(text.encode()) + len(out.encode()))
"""

# (recorded response, member path, what it holds)
ROWS = [
    ("anthropic-response-thinking-text-tool-use.json", ["content", 1, "text"], "zeros"),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 0, "thinking"], "zeros"),
    ("anthropic-response-thinking-tool-use.json", ["content", 1, "name"], "zeros"),
    ("anthropic-response-web-search-citations.json", ["content", 0], "zeros"),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 1, "text"], "string"),
    ("anthropic-response-thinking-text-tool-use.json", ["content", 0, "signature"], "string"),
]


def payload(name, path, holds):
    value = json.loads(recorded_text(name))
    at = value
    for step in path[:-1]:
        at = at[step]
    at[path[-1]] = [0] * N if holds == "zeros" else "x" * (2 * N)
    return json.dumps(value, separators=(",", ":"))


@pytest.mark.parametrize("target", [OR, CC])
@pytest.mark.parametrize("name,path,holds", ROWS,
                         ids=[f"{r[0]}:{'.'.join(map(str, r[1]))}:{r[2]}" for r in ROWS])
def test_first_conversion_within_four_bytes_a_byte(name, path, holds, target):
    text = payload(name, path, holds)
    run = subprocess.run([sys.executable, "-c", PEAK, target], input=text, capture_output=True, text=True,
                         check=True)
    peak, size = map(int, run.stdout.split())
    assert peak <= 4 * size, peak / size
