"""The outputs of the pair table (pairs.py) validated against the types of the
services' official Python SDKs (pinned in tests/requirements.txt): responses
as ChatCompletion, Response or Message, stream events as ChatCompletionChunk,
ResponseStreamEvent or RawMessageStreamEvent, and requests as the SDKs'
parameter types of their create calls. The SDK classes serve only as
validators here.

A mismatch is allowed only where a rule of this system makes the output
differ from the SDK type; each such rule is listed in SYSTEM_RULES with its
reason. Any other mismatch fails the case."""

import os
import re
import typing

import pytest

# scripts/test.sh installs the SDKs; a bare environment skips this file, but CI
# must never skip it silently.
if not os.environ.get("CI"):
    pytest.importorskip("openai", reason="install tests/requirements.txt for the SDK types")
    pytest.importorskip("anthropic", reason="install tests/requirements.txt for the SDK types")

from anthropic.types import Message, RawMessageStreamEvent  # noqa: E402
from anthropic.types.message_create_params import (  # noqa: E402
    MessageCreateParamsNonStreaming,
    MessageCreateParamsStreaming,
)
from openai.types.chat import ChatCompletion, ChatCompletionChunk  # noqa: E402
from openai.types.chat.completion_create_params import (  # noqa: E402
    CompletionCreateParamsNonStreaming,
    CompletionCreateParamsStreaming,
)
from openai.types.responses import Response, ResponseStreamEvent  # noqa: E402
from openai.types.responses.response_create_params import (  # noqa: E402
    ResponseCreateParamsNonStreaming,
    ResponseCreateParamsStreaming,
)
from pydantic import TypeAdapter, ValidationError  # noqa: E402

from pairs import (  # noqa: E402
    AN,
    CC,
    OR,
    cases,
    collect,
    convert_request,
    convert_response,
    convert_stream,
    decompose,
    unreadable,
)

RESPONSE = {OR: TypeAdapter(Response), CC: TypeAdapter(ChatCompletion), AN: TypeAdapter(Message)}
EVENT = {OR: TypeAdapter(ResponseStreamEvent), CC: TypeAdapter(ChatCompletionChunk), AN: TypeAdapter(RawMessageStreamEvent)}


def union_members(union):
    """The members of a discriminated event union by their "type" value, so that
    a mismatch is reported against the one member the event names."""
    members = typing.get_args(typing.get_args(union)[0])
    return {typing.get_args(m.model_fields["type"].annotation)[0]: TypeAdapter(m) for m in members}


MEMBERS = {OR: union_members(ResponseStreamEvent), AN: union_members(RawMessageStreamEvent)}

# The request parameter types, (not streaming, streaming) by format.
REQUEST = {
    OR: (TypeAdapter(ResponseCreateParamsNonStreaming), TypeAdapter(ResponseCreateParamsStreaming)),
    CC: (TypeAdapter(CompletionCreateParamsNonStreaming), TypeAdapter(CompletionCreateParamsStreaming)),
    AN: (TypeAdapter(MessageCreateParamsNonStreaming), TypeAdapter(MessageCreateParamsStreaming)),
}

# Where this system's output differs from the SDK types by a rule of its own:
# (format, location of the mismatch inside an Open Responses response, pydantic
# error type, reason). In an Open Responses stream event the location is taken
# inside the event's "response" member.
SYSTEM_RULES = [
    (
        OR,
        r"tools|tool_choice|parallel_tool_calls",
        "missing",
        "the hub's response keeps tools, tool_choice and parallel_tool_calls optional and leaves them out when "
        "absent; a response converted from Chat Completions or Anthropic Messages, or collected from their "
        "streams, does not carry the request's tools, so the conversion leaves them absent",
    ),
    (
        OR,
        r"usage\.input_tokens_details\.cache_write_tokens",
        "missing",
        "the hub's input token details hold cache_write_tokens only when the source gave it, and write it only "
        "when present; the recorded responses of the service itself do not carry it",
    ),
]

# Event types of this system that the SDK's event union lacks, with the reason.
EXTRA_EVENT_TYPES = {
    (OR, "keepalive"): "the hub's event union has a keepalive event ({sequence_number, type}); the stream from "
    "Anthropic Messages turns each ping into one, so that the hub stream keeps the source's liveness signals",
}



def input_items(request):
    return request["input"] if isinstance(request.get("input"), list) else []


def fill_image_detail(request):
    for item in input_items(request):
        for part in item.get("content") if isinstance(item.get("content"), list) else []:
            if part.get("type") == "input_image":
                part.setdefault("detail", "auto")


def fill_reasoning_id(request):
    for item in input_items(request):
        if item.get("type") == "reasoning":
            item.setdefault("id", "rs_placeholder")


def fill_function_strict(request):
    for tool in request.get("tools") or []:
        if tool.get("type") == "function":
            tool.setdefault("strict", None)


# Where a converted request differs from the SDK's parameter type by a rule of
# this system: (format, reason, what the rule leaves out, filled in here so
# that the rest of the request is still validated).
REQUEST_RULES = [
    (
        OR,
        "an image part's detail is optional in the hub and written only when the source gave one; a Chat "
        "Completions image_url without detail and an Anthropic image (which has none) give an input_image "
        "without it",
        fill_image_detail,
    ),
    (
        OR,
        "a reasoning item made from an Anthropic thinking or redacted_thinking block in a request carries no id: "
        "the block has none and the request conversion derives none (only the response conversion derives item "
        "IDs from the message id)",
        fill_reasoning_id,
    ),
    (
        OR,
        "a function tool's strict is optional in the hub and written only when the source gave one (a Chat "
        "Completions function without strict, an Anthropic tool without strict); the SDK requires the member, "
        "null allowed",
        fill_function_strict,
    ),
]


def allowed(fmt, loc, kind):
    return any(f == fmt and re.fullmatch(pattern, loc) and kind == k for f, pattern, k, _ in SYSTEM_RULES)


def mismatches(adapter, fmt, value, inside_response=False):
    """The (location, error type) pairs of a failed validation that no system
    rule explains."""
    try:
        adapter.validate_python(value)
        return []
    except ValidationError as e:
        errors = e.errors()
    out = []
    for err in errors:
        loc = ".".join(str(part) for part in err["loc"])
        if inside_response:
            if not loc.startswith("response."):
                out.append((loc, err["type"], err["msg"]))
                continue
            loc = loc[len("response.") :]
        if not allowed(fmt, loc, err["type"]):
            out.append((loc, err["type"], err["msg"]))
    return out


def response_mismatches(value, fmt):
    return mismatches(RESPONSE[fmt], fmt, value)


def event_mismatches(event, fmt):
    """Mismatches of one event; the union is tried whole first, then the event
    is checked against the member its "type" names."""
    if fmt == CC:
        return mismatches(EVENT[CC], fmt, event)
    try:
        EVENT[fmt].validate_python(event)
        return []
    except ValidationError:
        pass
    member = MEMBERS[fmt].get(event.get("type"))
    if member is None and (fmt, event.get("type")) in EXTRA_EVENT_TYPES:
        return []
    if member is None:
        return [("type", "not a member of the SDK's event union", event.get("type"))]
    return mismatches(member, fmt, event, inside_response=fmt == OR and "response" in event)


def events_mismatches(events, fmt):
    return {i: m for i, e in enumerate(events) if (m := event_mismatches(e, fmt))}


def force(value):
    """Consumes every lazily validated iterable of a validated request: the SDKs
    type their lists as Iterable, which pydantic checks only while iterating."""
    if isinstance(value, dict):
        for member in value.values():
            force(member)
    elif isinstance(value, (list, tuple)):
        for element in value:
            force(element)
    elif hasattr(value, "__next__"):
        for element in value:
            force(element)


def request_mismatches(value, fmt):
    for f, _, fill in REQUEST_RULES:
        if f == fmt:
            fill(value)
    adapter = REQUEST[fmt][value.get("stream") is True]
    try:
        force(adapter.validate_python(value))
        return []
    except ValidationError as e:
        return [(".".join(str(part) for part in err["loc"]), err["type"], err["msg"]) for err in e.errors()]


@pytest.mark.parametrize("source, target, path", cases("request"))
def test_request(source, target, path):
    assert request_mismatches(convert_request(path, source, target)["value"], target) == []


@pytest.mark.parametrize("source, target, path", cases("response"))
def test_response(source, target, path):
    assert response_mismatches(convert_response(path, source, target)["value"], target) == []


@pytest.mark.parametrize("source, target, path", cases("decompose"))
def test_decompose(source, target, path):
    assert events_mismatches(decompose(path, source)["value"], source) == {}


@pytest.mark.parametrize("source, target, path", cases("collect"))
def test_collect(source, target, path):
    out = collect(path, source)
    if unreadable(path):
        return
    assert response_mismatches(out["value"], source) == []


@pytest.mark.parametrize("source, target, path", cases("stream"))
def test_stream(source, target, path):
    events, _ = convert_stream(path, source, target)
    assert events_mismatches(events, target) == {}
