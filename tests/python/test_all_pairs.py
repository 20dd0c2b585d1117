"""Every operation over every format pair, on every recorded payload of the
source format: no exception (but for the reading errors listed in pairs.py),
the output reads back through the target format's own reader unchanged and
without warnings, and every warning is well-formed."""

import json

import pytest

import _quorvintalex as qx
from pairs import (
    cases,
    collect,
    collect_events,
    convert_request,
    convert_response,
    convert_stream,
    decompose,
    dumps,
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
