"""Mixed-list growth: payloads whose union-typed lists cycle every element
form the tests hold, at n and 4n elements, and the time ratio of the two.

A reading that costs more than what it reads (a failed attempt at a union's
form that counts from the payload's first byte, say) hides on a payload
that repeats one form; it shows on a list that mixes the forms a reader
must try in turn. So the element forms are taken from the tests: every JSON
value in the recorded payloads and streams (tests/data), in the Python
tests' tables and string literals (tests/python) and in the C++ tests'
string literals (tests/cpp), array forms, integer tags, unit forms,
raw-kept blocks and nulls included. Each element of a list found under a
member name (and each lone block, item or part of a stream event) is a
candidate for the lists that go by that name. The elements of a list with
no name (inside a record's array form) are candidates for every list, bar
objects: an object in such a list is a record in its array form, a table's
row or a stream's event, whose own lists are walked in turn.

A case is one list of one format: its candidates that read alone (the
payload holding that element alone converts to its own format without an
error) are its forms, cycled into the payloads of n and 4n elements. A few
payloads are given whole (GIVEN).

bench/bench.py runs report() as its "mixed-list growth" section, and it runs
alone (`python bench/growth.py --help`); tests/python/test_mixed_growth.py
guards the ratio of every case.
"""

import argparse
import ast
import json
import pathlib
import re
import time

import _quorvintalex as qx

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = ROOT / "tests"

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"

# The least size of the benchmark's payload of n elements, by default.
DEFAULT_BYTES = 200_000

# Candidates longer than this are left out: the lists are about mixing forms,
# and a few long ones (a recorded response's whole output item, a deep value)
# would make every payload mostly their bytes.
MAX_FORM_BYTES = 1500


# ---- JSON values kept as written ----
# Member order and repeats, number spellings and escapes matter to a reader
# (a tag after the first member, a repeated tag, an integer tag), so values
# are read into these and written back with the same members in the same
# order; only the spaces go.


class Members(list):
    """An object's members, (name, value) pairs in text order, repeats kept."""


class Number(str):
    """A number's text as written."""


def _reject(text):
    raise ValueError(text)


_DECODER = json.JSONDecoder(
    object_pairs_hook=Members, parse_int=Number, parse_float=Number, parse_constant=_reject, strict=True
)


def dump(value):
    """The compact text of a value read by `parse`."""
    if isinstance(value, Members):
        return "{" + ",".join(json.dumps(k) + ":" + dump(v) for k, v in value) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dump(v) for v in value) + "]"
    if isinstance(value, Number):
        return str(value)
    return json.dumps(value)  # strings (escaped to ASCII, lone surrogates kept), true, false, null


def parse(text):
    """The value of a JSON text, or None (a text that is not JSON)."""
    try:
        value, end = _DECODER.raw_decode(text.strip())
    except (ValueError, RecursionError):
        return None
    return value if end == len(text.strip()) else None


# ---- where the values are ----


_BRACKETS = re.compile(r'"(?:[^"\\]|\\.)*"?|[\[\]{}]', re.S)


def _spans(text):
    """(start, end) of each outermost bracketed run in text ({...} or [...]),
    brackets inside strings left alone."""
    spans, depth, start = [], 0, 0
    for token in _BRACKETS.finditer(text):
        c = token.group(0)
        if c in "[{":
            if depth == 0:
                start = token.start()
            depth += 1
        elif c in "]}" and depth:
            depth -= 1
            if depth == 0:
                spans.append((start, token.end()))
    return spans


def values_in(text):
    """The JSON values a text holds: the text itself, or the text as an
    object's members or an array's elements (a fragment such as
    `"system":null,"tools":[]`), else the values in each bracketed run and,
    where a run is not JSON, inside it."""
    for candidate in (text, "{" + text + "}", "[" + text + "]"):
        value = parse(candidate)
        if value is not None:
            yield value
            return
    for start, end in _spans(text):
        if (start, end) == (0, len(text)):
            yield from values_in(text[start + 1 : end - 1])
        else:
            yield from values_in(text[start:end])


# A C++ comment, raw string literal, quoted string literal or character
# literal (not a digit separator), in the order the compiler meets them.
_CPP_TOKEN = re.compile(
    r"//[^\n]*|/\*.*?\*/"
    r'|(?<![\w])(?:u8|u|U|L)?R"(?P<delimiter>[^(\s]{0,16})\((?P<raw>.*?)\)(?P=delimiter)"'
    r'|(?<![\w])(?:u8|u|U|L)?"(?P<quoted>(?:[^"\\\n]|\\.)*)"'
    r"|(?<![\w])'(?:[^'\\\n]|\\.){1,10}'",
    re.S,
)
_CPP_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]+|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{1,3}|.)", re.S)
_CPP_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def _cpp_unescape(match):
    e = match.group(1)
    if e[0] in "xuU":
        return chr(int(e[1:], 16))
    if e[0] in "01234567":
        return chr(int(e, 8))
    return _CPP_ESCAPES.get(e, e)


def cpp_strings(source):
    """The text of each C++ string literal in source, adjacent literals (raw
    or not, spaces and comments between them) joined as the compiler joins
    them."""
    current, end = None, 0
    for token in _CPP_TOKEN.finditer(source):
        if current is not None and source[end : token.start()].strip():
            yield current
            current = None
        end = token.end()
        if token.group("raw") is not None:
            current = (current or "") + token.group("raw")
        elif token.group("quoted") is not None:
            current = (current or "") + _CPP_ESCAPE.sub(_cpp_unescape, token.group("quoted"))
        elif token.group(0).startswith("'") and current is not None:
            yield current
            current = None
    if current is not None:
        yield current


def _strings_of(value):
    """Every string in a loaded JSON table."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from _strings_of(v)
    elif isinstance(value, list):
        for v in value:
            yield from _strings_of(v)


def source_texts(tests=TESTS):
    """Every text the tests hold that may hold JSON."""
    data = tests / "data"
    for path in sorted(data.glob("*/*.json")):
        yield path.read_text(encoding="utf-8")
    for path in sorted(data.glob("*/*.jsonl")):
        for line in path.read_text(encoding="utf-8").splitlines():
            yield line
    for path in sorted((tests / "python").glob("*.json")):
        for text in _strings_of(json.loads(path.read_text(encoding="utf-8"))):
            yield text
    for path in sorted((tests / "python").glob("*.py")):
        for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
            if isinstance(node, ast.Constant) and isinstance(node.value, str):
                yield node.value
    for path in sorted((tests / "cpp").glob("*.[ch]pp")):
        for text in cpp_strings(path.read_text(encoding="utf-8")):
            yield text


# A stream event's lone element: a block, an item or a part, a candidate for
# the lists of that name.
LONE = {"content_block": "content", "item": "output", "part": "content", "message": "messages"}


def _walk(value, pools, name):
    """Adds each list element in value to pools[its list's member name] where
    pools has that name (the elements of a list with no name, other than
    objects, to pools[None])."""
    if isinstance(value, Members):
        for key, member in value:
            if isinstance(member, list):
                if key in pools:
                    for element in member:
                        _add(pools[key], element)
            elif key in LONE and LONE[key] in pools and isinstance(member, (Members, list)):
                _add(pools[LONE[key]], member)
            _walk(member, pools, key)
    elif isinstance(value, list):
        for element in value:
            if name is None and not isinstance(element, Members):
                _add(pools[None], element)
            _walk(element, pools, None)


def _add(pool, element):
    text = dump(element)
    if len(text) <= MAX_FORM_BYTES:
        pool.setdefault(text, None)


def candidate_pools(names, tests=TESTS):
    """{name: {element text: None}} of the elements the tests hold in lists
    of each of names (and None), in the order first met (sorted files, then
    text order)."""
    pools = {name: {} for name in (*names, None)}
    seen = set()
    for text in source_texts(tests):
        if text in seen or not any(c in text for c in "[{"):
            continue
        seen.add(text)
        for value in values_in(text):
            _walk(value, pools, None)
    return pools


# ---- the cases: one union-typed list of one format each ----


class Case:
    """One list of one format: `template` is the payload with %s where the
    elements go (comma separated), `names` the member names whose elements
    are its candidates, `kind` "request" or "response"; `n`, where given,
    the number of elements of the benchmark's smaller payload at its
    default size (DEFAULT_BYTES), in proportion at another."""

    def __init__(self, name, fmt, kind, template, names, n=None):
        self.name, self.fmt, self.kind, self.template, self.names, self.n = name, fmt, kind, template, names, n

    def convert(self, text, target=None):
        call = qx.convert_request_json_str if self.kind == "request" else qx.convert_response_json_str
        return call(text, self.fmt, target or self.fmt)

    def reads(self, text, target=None):
        try:
            self.convert(text, target)
        except qx.ConversionError:
            return False
        return True

    def payload(self, elements):
        return self.template % ",".join(elements)


OR_REQUEST = '{"model":"m","input":[%s]}'
OR_RESPONSE = '{"id":"resp_1","object":"response","created_at":1,"status":"completed","model":"m","output":[%s]}'
OR_MESSAGE = '{"type":"message","id":"msg_1","status":"completed","role":"assistant","content":[%s]}'
CC_REQUEST = '{"model":"m","messages":[%s]}'
CC_RESPONSE = ('{"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m","choices":[{"index":0,'
               '"message":%s,"finish_reason":"stop"}]}')
AN_REQUEST = '{"model":"m","max_tokens":8,"messages":[%s]}'
AN_RESPONSE = ('{"id":"msg_1","type":"message","role":"assistant","model":"m","content":[%s],'
               '"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}}')

ITEMS = ("input", "output", "messages")
PARTS = ("content", "summary")
CASES = [
    # Open Responses
    Case("or request input items", OR, "request", OR_REQUEST, ITEMS),
    Case("or request user message content parts", OR, "request",
         OR_REQUEST % '{"type":"message","role":"user","content":[%s]}', PARTS),
    Case("or request assistant message content parts", OR, "request",
         OR_REQUEST % '{"type":"message","role":"assistant","content":[%s]}', PARTS),
    Case("or request output text annotations", OR, "request",
         OR_REQUEST % '{"type":"message","role":"assistant","content":[{"type":"output_text","text":"t",'
         '"annotations":[%s]}]}', ("annotations",)),
    Case("or request tools", OR, "request", '{"model":"m","input":"x","tools":[%s]}', ("tools",)),
    Case("or response output items", OR, "response", OR_RESPONSE, ITEMS),
    Case("or response message content parts", OR, "response", OR_RESPONSE % OR_MESSAGE, PARTS),
    Case("or response output text annotations", OR, "response",
         OR_RESPONSE % (OR_MESSAGE % '{"type":"output_text","text":"t","annotations":[%s]}'), ("annotations",)),
    Case("or response tools", OR, "response", OR_RESPONSE[:-1] % "" + ',"tools":[%s]}', ("tools",)),
    # Chat Completions
    Case("cc request messages", CC, "request", CC_REQUEST, ("messages", "input")),
    Case("cc request user content parts", CC, "request", CC_REQUEST % '{"role":"user","content":[%s]}', PARTS),
    Case("cc request assistant content parts", CC, "request",
         CC_REQUEST % '{"role":"assistant","content":[%s]}', PARTS),
    Case("cc request system content parts", CC, "request", CC_REQUEST % '{"role":"system","content":[%s]}', PARTS),
    Case("cc request tool content parts", CC, "request",
         CC_REQUEST % '{"role":"tool","tool_call_id":"c","content":[%s]}', PARTS),
    Case("cc request assistant tool calls", CC, "request",
         CC_REQUEST % '{"role":"assistant","tool_calls":[%s]}', ("tool_calls",)),
    Case("cc request tools", CC, "request",
         '{"model":"m","messages":[{"role":"user","content":"x"}],"tools":[%s]}', ("tools",)),
    Case("cc response message annotations", CC, "response",
         CC_RESPONSE % '{"role":"assistant","content":"t","annotations":[%s]}', ("annotations",)),
    Case("cc response message tool calls", CC, "response",
         CC_RESPONSE % '{"role":"assistant","content":null,"tool_calls":[%s]}', ("tool_calls",)),
    # Anthropic Messages
    Case("an request messages", AN, "request", AN_REQUEST, ("messages",)),
    Case("an request user content blocks", AN, "request", AN_REQUEST % '{"role":"user","content":[%s]}', PARTS),
    Case("an request assistant content blocks", AN, "request",
         AN_REQUEST % '{"role":"assistant","content":[%s]}', PARTS),
    Case("an request tool result content blocks", AN, "request",
         AN_REQUEST % '{"role":"user","content":[{"type":"tool_result","tool_use_id":"t","content":[%s]}]}', PARTS),
    Case("an request text block citations", AN, "request",
         AN_REQUEST % '{"role":"assistant","content":[{"type":"text","text":"t","citations":[%s]}]}', ("citations",)),
    Case("an request system blocks", AN, "request",
         '{"model":"m","max_tokens":8,"messages":[{"role":"user","content":"x"}],"system":[%s]}',
         ("system", "content")),
    Case("an request tools", AN, "request",
         '{"model":"m","max_tokens":8,"messages":[{"role":"user","content":"x"}],"tools":[%s]}', ("tools",)),
    Case("an response content blocks", AN, "response", AN_RESPONSE, PARTS),
    Case("an response text block citations", AN, "response",
         AN_RESPONSE % '{"type":"text","text":"t","citations":[%s]}', ("citations",)),
]

# Payloads given here beside the lists found from the tests: a function call
# and a web search call in turn, each with its type last, the search still
# searching or completed (2,000 and 8,000 pairs in the benchmark); a web
# search call whose action's type is an integer; an Anthropic text block
# whose citations are null.
FUNCTION_CALL = ('{"id":"fc_1","call_id":"call_1","name":"f","arguments":"{}","status":"completed",'
                 '"type":"function_call"}')
SEARCH_CALL = '{"id":"ws_1","status":"%s","action":{"type":"search","query":"q"},"type":"web_search_call"}'
INTEGER_ACTION = '{"type":"web_search_call","id":"ws_1","status":"searching","action":{"type":0,"query":"q"}}'
NULL_CITATIONS = '{"type":"text","text":"n","citations":null}'
GIVEN = [
    (Case("or request function calls and searching web search calls", OR, "request", OR_REQUEST, (), 4000),
     [FUNCTION_CALL, SEARCH_CALL % "searching"]),
    (Case("or request function calls and completed web search calls", OR, "request", OR_REQUEST, (), 4000),
     [FUNCTION_CALL, SEARCH_CALL % "completed"]),
    (Case("or request web search calls with an integer action type", OR, "request", OR_REQUEST, ()),
     [INTEGER_ACTION]),
    (Case("an response text blocks with null citations", AN, "response", AN_RESPONSE, ()), [NULL_CITATIONS]),
]


def forms_of(case, pools):
    """The candidates of a case that read alone, in the order first met."""
    candidates = {}
    for name in case.names + (None,):
        candidates.update(pools[name])
    return [form for form in candidates if case.reads(case.payload([form]))]


def cases(tests=TESTS):
    """(case, forms) of every list found from the tests, then of the given ones."""
    pools = candidate_pools({name for case in CASES for name in case.names}, tests)
    return [(case, forms_of(case, pools)) for case in CASES] + GIVEN


def cycled(forms, n):
    return [forms[i % len(forms)] for i in range(n)]


def elements_for(forms, min_bytes):
    """The smallest number of elements, whole cycles of the forms, whose
    text (with the commas) holds at least min_bytes."""
    cycle_bytes = sum(len(f) + 1 for f in forms)
    return len(forms) * max(1, -(-min_bytes // cycle_bytes))


class Growth:
    """The times of the conversions of the payloads of n and 4n elements,
    one pair (n, 4n) a round. A time is the CPU time of the calling thread
    (the conversion runs on it), so that the time a busy machine gives to
    other work in the middle of a call is not counted: on a shared core, a
    call longer than the scheduler's slice would otherwise take twice its
    time while a shorter one may not."""

    def __init__(self, n, sizes, rounds):
        self.n, self.sizes, self.rounds = n, sizes, rounds

    @property
    def best(self):
        return [min(r[i] for r in self.rounds) for i in (0, 1)]

    @property
    def ratio(self):
        """The best time at 4n over the best time at n."""
        small, large = self.best
        return large / small

    @property
    def median_paired_ratio(self):
        """The median of the ratios of the two times of each round."""
        ratios = sorted(large / small for small, large in self.rounds)
        middle = len(ratios) // 2
        return ratios[middle] if len(ratios) % 2 else (ratios[middle - 1] + ratios[middle]) / 2

    @property
    def steady_ratio(self):
        """The lesser of the ratio of the best times and the median ratio of
        one round's two times: a pause that slows one call of a round more
        than the other moves neither far."""
        return min(self.ratio, self.median_paired_ratio)

    def __str__(self):
        (small, large), (ts, tl) = self.sizes, self.best
        return (f"{self.n} elements, {small} bytes: {ts * 1e3:.2f} ms; {4 * self.n} elements, {large} bytes: "
                f"{tl * 1e3:.2f} ms; x{self.ratio:.2f} (best of {len(self.rounds)} rounds; median in one round "
                f"x{self.median_paired_ratio:.2f})")


def elements_for_time(case, forms, seconds, max_bytes, target=None):
    """The number of elements, whole cycles doubled from one, whose payload
    takes at least `seconds` to convert once, or else the largest whose
    payload holds at most max_bytes: past a megabyte or so the payload of 4n
    no longer fits the caches that of n fits, which a busy machine's other
    work shares too."""
    n = len(forms)
    while True:
        text = case.payload(cycled(forms, n))
        start = time.thread_time()
        case.convert(text, target)
        if time.thread_time() - start >= seconds or 2 * len(text) > max_bytes:
            return n
        n *= 2


def measure(case, forms, n, target=None, rounds=5, stop_below=None, budget=None, min_rounds=3):
    """The growth of one case converted to `target` (its own format by
    default): the payloads of n and 4n elements each converted once a round,
    one after the other. With stop_below it stops after the first round from
    min_rounds on whose steady ratio is below it; with budget (seconds of
    the clock on the wall) after the first round that ends past it."""
    texts = [case.payload(cycled(forms, n)), case.payload(cycled(forms, 4 * n))]
    start = time.perf_counter()
    growth = Growth(n, [len(t) for t in texts], [])
    while len(growth.rounds) < rounds:
        times = []
        for text in texts:
            t0 = time.thread_time()
            case.convert(text, target)
            times.append(time.thread_time() - t0)
        growth.rounds.append(times)
        if stop_below is not None and len(growth.rounds) >= min_rounds and growth.steady_ratio < stop_below:
            break
        if budget is not None and time.perf_counter() - start > budget:
            break
    return growth


def elements_in_report(case, forms, min_bytes):
    """The n of a case in the report: its own n in proportion to min_bytes
    (whole cycles, at least one), else whole cycles holding min_bytes."""
    if case.n:
        return len(forms) * max(1, case.n * min_bytes // (DEFAULT_BYTES * len(forms)))
    return elements_for(forms, min_bytes)


def report(min_bytes=DEFAULT_BYTES, rounds=3, only=""):
    """Prints the growth of every case: the forms it cycles, n and its bytes,
    the best times at n and 4n and their ratio (about 4 when linear, 16 when
    quadratic), then the ratio converted to each other format where the
    payload converts to it."""
    print(f"\n{'mixed-list growth (same format; x4n to other formats)':<60} {'forms':>5} {'n':>6} {'n bytes':>8}"
          f" {'n ms':>8} {'4n ms':>8} {'x4n':>6} {'-> or':>6} {'-> cc':>6} {'-> an':>6}")
    worst = []
    for case, forms in cases():
        if only not in case.name:
            continue
        n = elements_in_report(case, forms, min_bytes)
        same = measure(case, forms, n, rounds=rounds)
        worst.append((same.ratio, case.name))
        cross = []
        for target in (OR, CC, AN):
            if target == case.fmt or not case.reads(case.payload(forms), target):
                cross.append(f"{'':>6}")
            else:
                cross.append(f"{measure(case, forms, n, target, rounds=rounds).ratio:>6.2f}")
        (ts, tl), small = same.best, same.sizes[0]
        print(f"{case.name[:60]:<60} {len(forms):>5} {same.n:>6} {small:>8} {ts * 1e3:>8.2f} {tl * 1e3:>8.2f}"
              f" {same.ratio:>6.2f} " + " ".join(cross))
    if worst:
        print("worst same-format growth: x%.2f (%s)" % max(worst))


def main(argv=None):
    parser = argparse.ArgumentParser(description="The mixed-list growth of every format and list.")
    parser.add_argument("--bytes", type=int, default=DEFAULT_BYTES, help="the least size of the payload of n elements")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the two payloads; the best time of each")
    parser.add_argument("--only", default="", help="run only the cases whose name contains this text")
    args = parser.parse_args(argv)
    report(args.bytes, args.rounds, args.only)


if __name__ == "__main__":
    main()
