"""Every operation over every format pair, on every recorded payload of the
source format: no exception (but for the reading errors listed in pairs.py),
the output reads back through the target format's own reader unchanged and
without warnings, and every warning is well-formed."""

import json

import pytest

import _quorvintalex as qx
from pairs import (
    AN,
    CC,
    OR,
    cases,
    collect,
    collect_events,
    convert_request,
    convert_response,
    convert_stream,
    decompose,
    dumps,
    paths,
    unreadable,
)

ACTIONS = {"dropped", "changed", "added"}


def assert_warnings_well_formed(warnings):
    assert isinstance(warnings, list)
    for w in warnings:
        assert isinstance(w, dict) and sorted(w) == ["action", "field", "message"], w
        assert w["action"] in ACTIONS, w
        assert isinstance(w["field"], str) and w["field"], w
        assert isinstance(w["message"], str) and w["message"], w


def assert_request_reads_back(value, fmt):
    again = json.loads(qx.convert_request_json_str(dumps(value), fmt, fmt))
    assert again == {"value": value, "warnings": []}


def assert_response_reads_back(value, fmt):
    again = json.loads(qx.convert_response_json_str(dumps(value), fmt, fmt))
    assert again == {"value": value, "warnings": []}


def assert_events_read_back(events, fmt):
    """Events of a format are read by its collector, and what it collects is a
    response of that format."""
    assert isinstance(events, list) and events
    collected = collect_events(events, fmt)
    assert_warnings_well_formed(collected["warnings"])
    assert_response_reads_back(collected["value"], fmt)


@pytest.mark.parametrize("source, target, path", cases("request"))
def test_request(source, target, path):
    out = convert_request(path, source, target)
    assert sorted(out) == ["value", "warnings"]
    assert_warnings_well_formed(out["warnings"])
    assert_request_reads_back(out["value"], target)


@pytest.mark.parametrize("source, target, path", cases("response"))
def test_response(source, target, path):
    out = convert_response(path, source, target)
    assert sorted(out) == ["value", "warnings"]
    assert_warnings_well_formed(out["warnings"])
    assert_response_reads_back(out["value"], target)


@pytest.mark.parametrize("source, target, path", cases("decompose"))
def test_decompose(source, target, path):
    out = decompose(path, source)
    assert sorted(out) == ["value", "warnings"]
    assert_warnings_well_formed(out["warnings"])
    assert_events_read_back(out["value"], source)


@pytest.mark.parametrize("source, target, path", cases("collect"))
def test_collect(source, target, path):
    out = collect(path, source)
    if unreadable(path):
        assert out is None
        return
    assert sorted(out) == ["value", "warnings"]
    assert_warnings_well_formed(out["warnings"])
    assert_response_reads_back(out["value"], source)


@pytest.mark.parametrize("source, target, path", cases("stream"))
def test_stream(source, target, path):
    events, warnings = convert_stream(path, source, target)
    assert_warnings_well_formed(warnings)
    if unreadable(path):
        assert events == []
        return
    assert_events_read_back(events, target)


def two_step_cases():
    """(kind, source, target, config, path): the pairs that cross the hub in two
    steps, and the Anthropic request round trip that strips encrypted reasoning."""
    out = []
    for kind in ("request", "response"):
        for s, t in ((CC, AN), (AN, CC)):
            out += [pytest.param(kind, s, t, None, p, id=f"{kind}:{s}-{t}:{p.stem}") for p in paths(s, kind)]
    strip = '{"strip_encrypted_reasoning":true}'
    out += [pytest.param("request", AN, AN, strip, p, id=f"request-strip:{p.stem}") for p in paths(AN, "request")]
    return out


@pytest.mark.parametrize("kind, source, target, config, path", two_step_cases())
def test_two_steps_are_the_two_one_step_conversions(kind, source, target, config, path):
    """A two-step pair gives what the two one-step conversions give one after
    the other, with the warnings grouped by step: the parse's and the first
    step's, then the second step's (the hub record reads back without any)."""
    if kind == "request":
        convert = lambda text, s, t: json.loads(qx.convert_request_json_str(text, s, t, config))  # noqa: E731
    else:
        convert = lambda text, s, t: json.loads(qx.convert_response_json_str(text, s, t))  # noqa: E731
    first = convert(path.read_text(encoding="utf-8"), source, OR)
    second = convert(dumps(first["value"]), OR, target)
    whole = convert(path.read_text(encoding="utf-8"), source, target)
    assert whole == {"value": second["value"], "warnings": first["warnings"] + second["warnings"]}
