"""Peak memory of hostile failure paths, in bytes per input+output byte.

Each case runs one module call in a fresh process on a payload that holds a
large array (10^6 zeros by default) where a union reads, and reports the peak
resident set above the one after import, divided by len(input) + len(output).
With --record FILE the outcomes (result text or exception type and message)
are written as JSON, for comparing two builds.

    python bench/failure_memory.py [--n N] [--record FILE] [CASE ...]
"""

import json
import subprocess
import sys

ARR = "__ARRAY__"

CASES = {
    # request.input untagged, an item's named string member an array
    "or_function_call_arguments": ("open_responses", {"model": "m", "input": [
        {"type": "function_call", "call_id": "c", "name": "f", "arguments": ARR}]}),
    "or_message_content": ("open_responses", {"model": "m", "input": [{"role": "user", "content": ARR}]}),
    "or_input": ("open_responses", {"model": "m", "input": ARR}),
    "or_tool_user_location": ("open_responses", {"model": "m", "input": "x", "tools": [
        {"type": "web_search", "user_location": ARR}]}),
    "or_tool_context_size": ("open_responses", {"model": "m", "input": "x", "tools": [
        {"type": "web_search", "search_context_size": ARR}]}),
    "an_system": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [], "system": ARR}),
    "an_message_content": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [
        {"role": "user", "content": ARR}]}),
    "an_text_block": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [
        {"role": "user", "content": [{"type": "text", "text": ARR}]}]}),
    "an_tool_choice_member": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [],
                                                     "tool_choice": {"type": "tool", "name": ARR}}),
    "an_tool_choice_unknown": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [],
                                                      "tool_choice": {"type": "tool", "x": ARR}}),
    "an_tool_choice_late_tag": ("anthropic_messages", {"model": "m", "max_tokens": 1, "messages": [],
                                                       "tool_choice": {"x": ARR, "name": 5, "type": "tool"}}),
    "cc_stop": ("openai_chat_completions", {"model": "m", "messages": [], "stop": ARR}),
    "cc_message_content": ("openai_chat_completions", {"model": "m", "messages": [
        {"role": "user", "content": ARR}]}),
    "cc_tool_function": ("openai_chat_completions", {"model": "m", "messages": [], "tools": [
        {"type": "function", "function": ARR}]}),
}

CHILD = r"""
import json, resource, sys
import _quorvintalex as qx
fmt, text = sys.argv[1], sys.stdin.read()
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
try:
    out = qx.convert_request_json_str(text, fmt, fmt)
    outcome = ["ok", out[:2000]]
except Exception as e:
    out = ""
    outcome = [type(e).__name__, str(e)[:2000]]
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({"kb": peak - base, "in": len(text), "out": len(out), "outcome": outcome}))
"""


def payload(obj, n):
    arr = "[" + ",".join(["0"] * n) + "]"
    return json.dumps(obj, separators=(",", ":")).replace(json.dumps(ARR), arr)


def main():
    args = sys.argv[1:]
    n = 10**6
    record = None
    if "--n" in args:
        i = args.index("--n")
        n = int(args[i + 1])
        del args[i:i + 2]
    if "--record" in args:
        i = args.index("--record")
        record = args[i + 1]
        del args[i:i + 2]
    names = args or list(CASES)
    results = {}
    for name in names:
        fmt, obj = CASES[name]
        text = payload(obj, n)
        r = json.loads(subprocess.run([sys.executable, "-c", CHILD, fmt], input=text, capture_output=True,
                                      text=True, check=True).stdout)
        ratio = r["kb"] * 1024 / (r["in"] + r["out"])
        results[name] = r["outcome"]
        print(f"{name:28} {ratio:6.1f} B/B  {r['outcome'][0]}: {r['outcome'][1][:90]}")
    if record:
        with open(record, "w") as f:
            json.dump(results, f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
