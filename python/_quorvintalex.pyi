# The types of the extension module _quorvintalex, installed beside it for
# editors and type checkers. tests/python/test_stub.py keeps it equal to the
# module with mypy's stubtest.
#
# Payloads, events and results travel as JSON text (str). The format names
# are "open_responses", "openai_chat_completions" and "anthropic_messages";
# any other str is refused at run time with InvalidInputError.

from typing import Protocol, final, type_check_only

__all__ = [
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

# Made only by create_response_stream_converter (calling the class raises
# TypeError); used on the thread that made it.
@final
class PyStreamConverter:
    def transform_json_str(self, /, event_json: str) -> str: ...
    def flush_json_str(self, /) -> str: ...
    def take_warnings_json_str(self, /) -> str: ...

# Made only by create_response_collector (calling the class raises
# TypeError); used on the thread that made it.
@final
class PyResponseCollector:
    def feed_json_str(self, /, event_json: str) -> None: ...
    def finalize_json_str(self, /) -> str: ...

def convert_request_json_str(
    payload_json: str, source_format: str, target_format: str, config_json: str | None = None
) -> str: ...
def convert_response_json_str(payload_json: str, source_format: str, target_format: str) -> str: ...
def create_response_stream_converter(source_format: str, target_format: str) -> PyStreamConverter: ...
def create_response_collector(format: str) -> PyResponseCollector: ...
def decompose_response_to_stream_json_str(response_json: str, format: str) -> str: ...

# Its own name (__name__) is ConversionErrorPy.
class ConversionError(ValueError): ...
class InvalidInputError(ConversionError): ...
class UnsupportedConversionError(ConversionError): ...
class SchemaValidationError(ConversionError): ...

# The module `errors`: a module object that holds the four exception types
# (it is not importable as _quorvintalex.errors).
@type_check_only
class _Errors(Protocol):
    @property
    def ConversionError(self) -> type[ConversionError]: ...
    @property
    def InvalidInputError(self) -> type[InvalidInputError]: ...
    @property
    def UnsupportedConversionError(self) -> type[UnsupportedConversionError]: ...
    @property
    def SchemaValidationError(self) -> type[SchemaValidationError]: ...

errors: _Errors
