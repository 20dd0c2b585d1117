"""The module's surface: names, exception types, classes, argument checks and
their order, format names, config errors, and the thread rules of the two
classes."""

import ctypes
import gc
import importlib
import inspect
import itertools
import sys
import threading

import pytest

import _quorvintalex as qx

FORMATS = ["open_responses", "openai_chat_completions", "anthropic_messages"]
SUPPORTED = ". Supported formats: open_responses, openai_chat_completions, anthropic_messages"


def unknown_format(name):
    return "unknown format name: " + name + SUPPORTED


def raised(call):
    """(exception type, message) of a call that must fail."""
    with pytest.raises(BaseException) as info:
        call()
    return info.type, str(info.value)


# ---- module surface ----


def test_module_attributes_in_order():
    assert qx.__all__ == [
        "PyStreamConverter",
        "PyResponseCollector",
        "convert_request_json_str",
        "convert_response_json_str",
        "create_response_stream_converter",
        "create_response_collector",
        "decompose_response_to_stream_json_str",
        "errors",
        "ConversionError",
        "InvalidInputError",
        "UnsupportedConversionError",
        "SchemaValidationError",
    ]
    public = [name for name in vars(qx) if not name.startswith("__")]
    assert public == qx.__all__
    assert qx.__doc__ == ""
    assert qx.__name__ == "_quorvintalex"


def test_errors_submodule_holds_the_same_types():
    names = ["ConversionError", "InvalidInputError", "UnsupportedConversionError", "SchemaValidationError"]
    assert qx.errors.__name__ == "errors"
    assert qx.errors.__all__ == names
    for name in names:
        assert getattr(qx.errors, name) is getattr(qx, name)
    assert "errors" not in sys.modules and "_quorvintalex.errors" not in sys.modules


def test_exception_hierarchy_and_names():
    assert qx.ConversionError.__name__ == "ConversionErrorPy"
    assert qx.ConversionError.__bases__ == (ValueError,)
    for name in ["InvalidInputError", "UnsupportedConversionError", "SchemaValidationError"]:
        exc = getattr(qx, name)
        assert exc.__name__ == name
        assert exc.__bases__ == (qx.ConversionError,)
        assert issubclass(exc, ValueError)
    for exc in [qx.ConversionError, qx.InvalidInputError, qx.UnsupportedConversionError, qx.SchemaValidationError]:
        assert exc.__module__ == "_quorvintalex"
        assert exc.__doc__ is None
    # Library failures are caught by a ValueError handler, with one argument.
    with pytest.raises(ValueError) as info:
        qx.create_response_collector("nope")
    assert info.value.args == (unknown_format("nope"),)


@pytest.mark.parametrize("cls", [qx.PyStreamConverter, qx.PyResponseCollector])
def test_classes_have_no_constructor_and_no_subclasses(cls):
    name = cls.__name__
    assert name in ("PyStreamConverter", "PyResponseCollector")
    assert cls.__bases__ == (object,)
    assert cls.__doc__ is None
    assert cls.__dictoffset__ == 0 and cls.__weakrefoffset__ == 0
    assert raised(cls) == (TypeError, "No constructor defined for " + name)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_text_signatures():
    expected = {
        qx.convert_request_json_str: "(payload_json, source_format, target_format, config_json=None)",
        qx.convert_response_json_str: "(payload_json, source_format, target_format)",
        qx.create_response_stream_converter: "(source_format, target_format)",
        qx.create_response_collector: "(format)",
        qx.decompose_response_to_stream_json_str: "(response_json, format)",
        qx.PyStreamConverter.transform_json_str: "(self, /, event_json)",
        qx.PyStreamConverter.flush_json_str: "(self, /)",
        qx.PyStreamConverter.take_warnings_json_str: "(self, /)",
        qx.PyResponseCollector.feed_json_str: "(self, /, event_json)",
        qx.PyResponseCollector.finalize_json_str: "(self, /)",
    }
    for func, sig in expected.items():
        assert str(inspect.signature(func)) == sig, func.__name__
        assert func.__doc__ is None, func.__name__
    assert [m for m in vars(qx.PyStreamConverter) if m.endswith("_json_str")] == [
        "transform_json_str",
        "flush_json_str",
        "take_warnings_json_str",
    ]


def test_second_init_returns_the_same_module():
    init = ctypes.PyDLL(qx.__file__).PyInit__quorvintalex
    init.restype = ctypes.py_object
    assert init() is qx
    # A second import runs the init entry again and gets the same module.
    del sys.modules["_quorvintalex"]
    try:
        assert importlib.import_module("_quorvintalex") is qx
    finally:
        sys.modules["_quorvintalex"] = qx


def test_second_interpreter_is_refused(capfd):
    testcapi = pytest.importorskip("_testcapi")
    if not hasattr(testcapi, "run_in_subinterp"):
        pytest.skip("no sub-interpreters to test with")
    assert testcapi.run_in_subinterp("import _quorvintalex") == -1
    assert "ImportError: _quorvintalex cannot be loaded into more than one interpreter per process" in (
        capfd.readouterr().err
    )


# ---- arguments: binding, types and the order of checks ----

P, OR, CC, AN = '{"model":"m"}', "open_responses", "openai_chat_completions", "anthropic_messages"
EOF_AT_START = "EOF while parsing a value at line 1 column 0"


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: qx.convert_request_json_str(P, OR, OR, None, 5), "takes at most 4 arguments (5 given)"),
        (lambda: qx.convert_request_json_str(P, OR), "missing required argument 'target_format' (pos 3)"),
        (lambda: qx.convert_response_json_str(P, OR, OR, None), "takes at most 3 arguments (4 given)"),
        (lambda: qx.convert_request_json_str(P, OR, OR, cfg=None), "'cfg' is an invalid keyword argument for"),
        (lambda: qx.convert_request_json_str(P, OR, OR, payload_json=P), "given by name ('payload_json')"),
        (lambda: qx.create_response_collector(), "missing required argument 'format' (pos 1)"),
        (lambda: qx.decompose_response_to_stream_json_str(P), "missing required argument 'format' (pos 2)"),
        (lambda: qx.decompose_response_to_stream_json_str(P, OR, OR), "takes at most 2 arguments (3 given)"),
        (lambda: qx.create_response_stream_converter(OR, OR, OR), "takes at most 2 arguments (3 given)"),
        # Binding comes before the argument types are looked at.
        (lambda: qx.create_response_stream_converter(b"x"), "missing required argument 'target_format' (pos 2)"),
    ],
)
def test_argument_binding(call, message):
    exc, text = raised(call)
    assert exc is TypeError
    assert message in text


def test_keywords_bind_like_positions():
    payload = '{"model":"m","input":"hi"}'
    by_keyword = qx.convert_request_json_str(
        target_format=OR, source_format=OR, payload_json=payload, config_json=None
    )
    assert by_keyword == qx.convert_request_json_str(payload, OR, OR)
    assert by_keyword == '{"value":{"input":"hi","model":"m"},"warnings":[]}'
    # Keywords after positions, for each function.
    assert qx.convert_request_json_str(payload, OR, target_format=OR) == by_keyword
    response = '{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[]}'
    assert qx.convert_response_json_str(response, OR, target_format=OR) == qx.convert_response_json_str(
        response, OR, OR
    )
    assert qx.decompose_response_to_stream_json_str(response, format=OR) == qx.decompose_response_to_stream_json_str(
        response, OR
    )


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda bad: qx.convert_request_json_str(bad, OR, OR), "payload_json"),
        (lambda bad: qx.convert_request_json_str(P, bad, OR), "source_format"),
        (lambda bad: qx.convert_request_json_str(P, OR, bad), "target_format"),
        (lambda bad: qx.convert_request_json_str(P, OR, OR, bad), "config_json"),
        (lambda bad: qx.convert_response_json_str(bad, OR, OR), "payload_json"),
        (lambda bad: qx.convert_response_json_str(P, OR, bad), "target_format"),
        (lambda bad: qx.decompose_response_to_stream_json_str(bad, OR), "response_json"),
        (lambda bad: qx.decompose_response_to_stream_json_str(P, bad), "format"),
        (lambda bad: qx.create_response_stream_converter(bad, OR), "source_format"),
        (lambda bad: qx.create_response_stream_converter(OR, bad), "target_format"),
        (lambda bad: qx.create_response_collector(bad), "format"),
    ],
)
@pytest.mark.parametrize("bad, type_name", [(b"{}", "bytes"), (1, "int"), (None, "NoneType")])
def test_non_text_argument(call, parameter, bad, type_name):
    if bad is None and parameter == "config_json":
        return  # None means no config
    exc, text = raised(lambda: call(bad))
    assert exc is TypeError
    assert text == f"argument '{parameter}': '{type_name}' object cannot be converted to 'str'"


def test_str_subclass_is_text_and_lone_surrogate_fails_encoding():
    class Name(str):
        pass

    assert raised(lambda: qx.create_response_collector(Name("x"))) == (qx.InvalidInputError, unknown_format("x"))
    exc, text = raised(lambda: qx.convert_request_json_str("\ud800", OR, OR))
    assert exc is UnicodeEncodeError and "surrogates not allowed" in text


class _Name(str):
    def __str__(self):
        return "from __str__"


def _raise_from_name(cls):
    raise RuntimeError("__name__ raised")


@pytest.mark.parametrize(
    "name_attr",
    [1.5, ["a", "list"], _Name("subclass"), property(_raise_from_name)],
    ids=["float", "list", "str-subclass", "raises"],
)
@pytest.mark.parametrize(
    "make_call, parameter",
    [
        (lambda: lambda bad: qx.convert_request_json_str(bad, OR, OR), "payload_json"),
        (lambda: lambda bad: qx.convert_request_json_str(P, OR, OR, bad), "config_json"),
        (lambda: lambda bad: qx.decompose_response_to_stream_json_str(P, bad), "format"),
        (lambda: qx.create_response_collector, "format"),
        (lambda: some_object("converter").transform_json_str, "event_json"),
        (lambda: some_object("collector").feed_json_str, "event_json"),
    ],
)
def test_type_error_names_the_real_type_whatever_the_metaclass_says(make_call, parameter, name_attr):
    # The text names the type as the interpreter does, never from a
    # metaclass's __name__: a float or list there once crashed the process or
    # copied heap bytes into the message, and a raising one leaked its error.
    call = make_call()
    meta = type("Meta", (type,), {"__name__": name_attr})
    thing = meta("Thing", (), {})
    if not isinstance(name_attr, property):
        assert thing.__name__ is name_attr
    assert raised(lambda: call(thing())) == (
        TypeError,
        f"argument '{parameter}': 'Thing' object cannot be converted to 'str'",
    )


@pytest.mark.parametrize(
    "call, expected",
    [
        # argument types before format names
        (lambda: qx.convert_request_json_str(P, "bad", OR, 5), (TypeError, None)),
        (lambda: qx.create_response_stream_converter("bad", b"x"), (TypeError, None)),
        # source name before target name
        (lambda: qx.convert_request_json_str(P, "s", "t"), (qx.InvalidInputError, unknown_format("s"))),
        (lambda: qx.convert_response_json_str(P, "s", "t"), (qx.InvalidInputError, unknown_format("s"))),
        (lambda: qx.create_response_stream_converter("s", "t"), (qx.InvalidInputError, unknown_format("s"))),
        # format names before config, config before payload
        (lambda: qx.convert_request_json_str(P, OR, "t", "null"), (qx.InvalidInputError, unknown_format("t"))),
        (
            lambda: qx.convert_request_json_str("", OR, CC, ""),
            (qx.SchemaValidationError, "invalid config: EOF while parsing a value at line 1 column 0"),
        ),
        # format name before payload
        (lambda: qx.convert_response_json_str("", "x", OR), (qx.InvalidInputError, unknown_format("x"))),
        # payload before the conversion, also for a pair not built yet
        (lambda: qx.convert_request_json_str("", OR, AN), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.convert_request_json_str("", CC, AN), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.convert_request_json_str("", AN, OR), (qx.SchemaValidationError, EOF_AT_START)),
        (
            lambda: qx.convert_request_json_str("", AN, AN, '{"strip_encrypted_reasoning":true}'),
            (qx.SchemaValidationError, EOF_AT_START),
        ),
        (lambda: qx.convert_response_json_str("", CC, AN), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.convert_response_json_str("", AN, OR), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.decompose_response_to_stream_json_str("", CC), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.decompose_response_to_stream_json_str("", AN), (qx.SchemaValidationError, EOF_AT_START)),
        (lambda: qx.decompose_response_to_stream_json_str("", "x"), (qx.InvalidInputError, unknown_format("x"))),
        # an unknown name wins over an equal stream pair
        (lambda: qx.create_response_stream_converter("x", "x"), (qx.InvalidInputError, unknown_format("x"))),
    ],
)
def test_check_order(call, expected):
    exc, text = raised(call)
    assert exc is expected[0]
    if expected[1] is not None:
        assert text == expected[1]


@pytest.mark.parametrize(
    "name", ["", "OpenAI_Chat_Completions", "chat_completions", "Open_Responses", " open_responses", "anthropic"]
)
def test_unknown_format_names(name):
    expected = (qx.InvalidInputError, unknown_format(name))
    assert raised(lambda: qx.convert_request_json_str(P, name, OR)) == expected
    assert raised(lambda: qx.convert_response_json_str(P, OR, name)) == expected
    assert raised(lambda: qx.decompose_response_to_stream_json_str(P, name)) == expected
    assert raised(lambda: qx.create_response_collector(name)) == expected


@pytest.mark.parametrize(
    "config, message",
    [
        ("null", "invalid type: null, expected struct ConversionConfig at line 1 column 4"),
        ("", "EOF while parsing a value at line 1 column 0"),
    ],
)
@pytest.mark.parametrize("source, target", [(OR, CC), (AN, AN), (CC, OR)])
def test_bad_config_fails_for_every_pair(config, message, source, target):
    # The config is read even for pairs that do not use it.
    assert raised(lambda: qx.convert_request_json_str(P, source, target, config)) == (
        qx.SchemaValidationError,
        "invalid config: " + message,
    )


# ---- streams: the equal pair, and pairs not built yet ----


@pytest.mark.parametrize("fmt", FORMATS)
def test_equal_stream_formats_are_unsupported(fmt):
    assert raised(lambda: qx.create_response_stream_converter(fmt, fmt)) == (
        qx.UnsupportedConversionError,
        f"unsupported stream conversion: {fmt} -> {fmt}",
    )


def test_every_pair_is_built():
    """No operation of any pair is refused as unsupported: the only
    UnsupportedConversionError left is the equal pair of stream formats."""
    for s, t in itertools.product(FORMATS, FORMATS):
        for call in [
            lambda: qx.convert_request_json_str(P, s, t),
            lambda: qx.convert_response_json_str(P, s, t),
        ]:
            try:
                call()
            except qx.UnsupportedConversionError as e:
                pytest.fail(f"{s} -> {t}: {e}")
            except qx.ConversionError:
                pass  # the sample payload is simply not valid for it
        if s != t:
            assert type(qx.create_response_stream_converter(s, t)) is qx.PyStreamConverter
    for f in FORMATS:
        assert type(qx.create_response_collector(f)) is qx.PyResponseCollector


# ---- the two classes: threads and borrowing ----


def some_object(kind):
    """A live object of the given class, or skip while none can be built."""
    if kind == "converter":
        return qx.create_response_stream_converter(OR, CC)
    else:
        for f in FORMATS:
            try:
                return qx.create_response_collector(f)
            except qx.UnsupportedConversionError:
                continue
    pytest.skip(f"no {kind} is available yet")


NO_ARG_METHOD = {"converter": "take_warnings_json_str", "collector": "finalize_json_str"}


def run_in_thread(fn):
    result = {}

    def body():
        try:
            result["value"] = fn()
        except BaseException as e:  # noqa: B036 - the fault derives from BaseException
            result["error"] = e

    t = threading.Thread(target=body)
    t.start()
    t.join()
    return result


@pytest.mark.parametrize("kind", ["converter", "collector"])
def test_foreign_thread_is_refused_and_object_keeps_working(kind):
    obj = some_object(kind)
    method = getattr(obj, NO_ARG_METHOD[kind])
    result = run_in_thread(method)
    error = result["error"]
    assert not isinstance(error, Exception)
    assert type(obj).__name__ in str(error) and "sent to another thread" in str(error)
    if kind == "converter":
        assert obj.take_warnings_json_str() == "[]"
        assert obj.take_warnings_json_str() == "[]"


@pytest.mark.parametrize("kind", ["converter", "collector"])
def test_object_of_an_ended_thread_is_refused_on_every_later_thread(kind, monkeypatch):
    # Thread identifiers of the interpreter are reused once a thread ends;
    # ownership must not pass to a later thread that happens to get the same one.
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: seen.append(info.exc_value))
    some_object(kind)  # skips while there is none
    holder = [run_in_thread(lambda: some_object(kind))["value"]]
    method = getattr(holder[0], NO_ARG_METHOD[kind])
    for _ in range(5):
        result = run_in_thread(method)
        assert "sent to another thread" in str(result.get("error")), result
    del method, result  # the error's traceback holds the method
    holder.clear()  # dropped off its ended thread: reported, not destroyed
    gc.collect()
    assert len(seen) == 1


@pytest.mark.parametrize("kind", ["converter", "collector"])
def test_wrong_receiver_and_arguments_on_methods(kind):
    obj = some_object(kind)
    cls = type(obj)
    name = NO_ARG_METHOD[kind]
    with pytest.raises(TypeError):
        getattr(cls, name)(object())
    with pytest.raises(TypeError):
        getattr(obj, name)(1)
    event_method = getattr(obj, "transform_json_str" if kind == "converter" else "feed_json_str")
    assert raised(lambda: event_method(b"{}")) == (
        TypeError,
        "argument 'event_json': 'bytes' object cannot be converted to 'str'",
    )
    with pytest.raises(TypeError):
        event_method()


@pytest.mark.parametrize("kind", ["converter", "collector"])
def test_event_argument_binding_and_event_text_errors(kind):
    """The event methods bind their one argument by position or by name, and
    read the text itself: malformed text is a schema error with its position."""
    obj = some_object(kind)
    name = "transform_json_str" if kind == "converter" else "feed_json_str"
    method = getattr(obj, name)
    ok = "[]" if kind == "converter" else None
    ping = '{"type":"ping"}'  # an event of no known kind: no failure, nothing produced
    cases = [
        (lambda: method(), (TypeError, f"{name}() missing required argument 'event_json' (pos 1)")),
        (lambda: method("1", "2"), (TypeError, f"{name}() takes at most 1 argument (2 given)")),
        (lambda: method("{}", event_json="{}"), (TypeError, f"{name}() takes at most 1 argument (2 given)")),
        (lambda: method(event="{}"), (TypeError, f"{name}() missing required argument 'event_json' (pos 1)")),
        (lambda: method(event_json=ping, x=1), (TypeError, f"{name}() takes at most 1 keyword argument (2 given)")),
        (lambda: method(ping + " x"), (qx.SchemaValidationError, "trailing characters at line 1 column 17")),
        (lambda: method(""), (qx.SchemaValidationError, "EOF while parsing a value at line 1 column 0")),
    ]
    for call, expected in cases:
        assert raised(call) == expected
    assert method(event_json=ping) == ok
    assert method(ping) == ok


@pytest.mark.parametrize("kind", ["converter", "collector"])
def test_drop_on_foreign_thread_reports_unraisable(kind, monkeypatch):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: seen.append(info.exc_value))
    holder = [some_object(kind)]
    name = type(holder[0]).__name__
    run_in_thread(holder.clear)  # the last reference goes away on the other thread
    gc.collect()
    assert len(seen) == 1
    assert isinstance(seen[0], RuntimeError)
    assert name in str(seen[0]) and "dropped on another thread" in str(seen[0])


# ---- no leaks on the failure paths ----


def test_calls_leak_nothing():
    payload = '{"model": "m", "input": "hi", "zz": [1, {"a": null}]}'
    bad = b"{}"
    types = [qx.PyResponseCollector, qx.SchemaValidationError, qx.InvalidInputError]
    written = (
        '{"value":{"input":"hi","model":"m"},"warnings":[{"action":"dropped","field":"zz",'
        '"message":"unknown Open Responses request field dropped"}]}'
    )

    def calls():
        assert qx.convert_request_json_str(payload, OR, OR, "{}") == written
        qx.convert_request_json_str(payload, OR, AN)
        for call in [
            lambda: qx.convert_request_json_str(bad, OR, AN),
            lambda: qx.convert_request_json_str(payload, OR, "x", "null"),
            lambda: qx.convert_request_json_str(payload[:-1], OR, OR),
        ]:
            try:
                call()
            except (TypeError, qx.ConversionError):
                pass
        collector = qx.create_response_collector(OR)
        for event in ["[", '{"type":"response.queued"}']:
            try:
                collector.feed_json_str(event)
            except qx.ConversionError:
                pass
        try:
            collector.finalize_json_str()
        except qx.ConversionError:
            pass

    for _ in range(1000):  # warm up allocators
        calls()
    before = [sys.getrefcount(o) for o in [payload, bad, *types]]
    # The kernel's high water mark, reset here: ru_maxrss would keep an
    # earlier peak of the test run and hide the growth.
    def status_kib(key):
        with open("/proc/self/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith(key))

    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    rss = status_kib("VmRSS:")
    for _ in range(100_000):
        calls()
    grown_kib = status_kib("VmHWM:") - rss
    assert [sys.getrefcount(o) for o in [payload, bad, *types]] == before
    assert grown_kib < 8 * 1024
