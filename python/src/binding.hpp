// Shared pieces of the _quorvintalex extension module: the exception types,
// the mapping of library failures to exceptions, argument text, result
// encoding and the two classes.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {
class StreamConverter;
class ResponseCollector;
}  // namespace qx

namespace qx::py {

// ---- exception types (errors.cpp) ----
// Each returns the one type object (a borrowed reference), creating it on
// first use; nullptr with an exception set when the interpreter refuses.
PyObject* conversion_error_type();
PyObject* invalid_input_error_type();
PyObject* unsupported_conversion_error_type();
PyObject* schema_validation_error_type();
// Raised for a broken invariant of ours; derives from BaseException so that
// a handler for Exception does not swallow it.
PyObject* internal_fault_type();

// Each sets the pending exception and returns nullptr.
PyObject* new_invalid_input_error(std::string_view message);
PyObject* new_unsupported_conversion_error(std::string_view message);
PyObject* new_schema_validation_error(std::string_view message);
PyObject* raise_internal_fault(std::string_view message);
PyObject* raise_conversion_error(ConversionFailure&& failure);

// Runs a body at the module boundary: a C++ exception escaping it becomes
// MemoryError (allocation failure) or the internal-fault exception, never a
// crash of the interpreter.
template <class F>
PyObject* guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    return raise_internal_fault(e.what());
  } catch (...) {
    return raise_internal_fault("unknown internal fault");
  }
}

// ---- arguments (text.cpp) ----
// The tuple and dict of a call made with the vector convention; false with
// the error set.
bool pack_call(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject*& tuple, PyObject*& kwargs);

// Binds the N parameters of a function called with the vector convention
// (`kwlist` their names, `format` as for PyArg_ParseTupleAndKeywords, the
// first `required` of them required): a call with only positional
// arguments, as many as the function takes, takes them as they stand (the
// usual call); any other call is bound by the interpreter's parser, with its
// usual errors. Parameters not given keep their value in `out`. False with
// the error set.
template <std::size_t N, std::size_t... I>
bool parse_packed(PyObject* tuple, PyObject* kwargs, const char* format, const char* const (&kwlist)[N + 1],
                  PyObject* (&out)[N], std::index_sequence<I...>) {
  return PyArg_ParseTupleAndKeywords(tuple, kwargs, format, const_cast<char**>(kwlist), &out[I]...) != 0;
}
template <std::size_t N>
bool bind_arguments(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, std::size_t required,
                    const char* format, const char* const (&kwlist)[N + 1], PyObject* (&out)[N]) {
  if (kwnames == nullptr && nargs >= static_cast<Py_ssize_t>(required) && nargs <= static_cast<Py_ssize_t>(N)) {
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    return true;
  }
  PyObject *tuple = nullptr, *kwargs = nullptr;
  if (!pack_call(args, nargs, kwnames, tuple, kwargs)) return false;
  bool ok = parse_packed<N>(tuple, kwargs, format, kwlist, out, std::make_index_sequence<N>());
  Py_DECREF(tuple);
  Py_XDECREF(kwargs);
  // The arguments stay alive through the caller's own references for the call.
  return ok;
}

// ---- argument text and results (text.cpp) ----
// The name of an object's type as the interpreter holds it (a new str), for
// error texts; whatever a metaclass makes __name__ return is not consulted.
// nullptr with an exception set when the interpreter fails.
PyObject* type_name_of(PyObject* obj);
// Takes a str argument as UTF-8; anything else raises TypeError naming the
// parameter, and a str that is not encodable raises the encoding error.
bool take_text(PyObject* arg, const char* parameter, std::string_view& out);
// The envelope {"value","warnings"} as compact text with sorted keys, written
// in one buffer: begin_envelope reserves room for a value of about
// `expected_value_size` bytes and opens it, the caller appends the value's
// text, finish_envelope closes it with the warnings and makes the str (text
// that is not UTF-8 raises SchemaValidationError, `failure_prefix` + the
// decoder's message).
void begin_envelope(std::string& out, std::size_t expected_value_size);
PyObject* finish_envelope(std::string& out, std::vector<ConversionWarning>&& warnings,
                          std::string_view failure_prefix = "failed to encode result: ");
// The text buffer of one call: the thread's spare, taken when the call starts
// and given back when it ends, so that once a thread has made a buffer of an
// output's size, the next call's output costs no allocation (the str is made
// from it before the call returns). A buffer grown past kKeptCapacity is
// freed instead, so that one large payload does not hold its memory for the
// thread's life. A call that starts while another runs on the thread (a
// finalizer the interpreter runs inside it) finds no spare and makes its own.
// Given a buffer of its own (an object's, which one call at a time borrows),
// it uses that one instead, with the same limit: the stream methods, called
// once per event, then reach no thread-local storage.
class CallText {
public:
  CallText();
  explicit CallText(std::string& own) noexcept : text_(&own), spare_(false) { own.clear(); }
  ~CallText();
  CallText(const CallText&) = delete;
  CallText& operator=(const CallText&) = delete;
  std::string& get() { return *text_; }

  static constexpr std::size_t kKeptCapacity = std::size_t{256} << 10;

private:
  std::string local_;
  std::string* text_ = &local_;
  bool spare_ = true;
};
// Reserves room for the events that one event of about `event_size` bytes
// produces, so that their text is written into one allocation.
void reserve_events(std::string& out, std::size_t event_size);
// A str of written text; text that is not valid UTF-8 (a lone surrogate
// escape read from the input, say) raises SchemaValidationError,
// `failure_prefix` + the decoder's message.
PyObject* str_from_text(const std::string& text, std::string_view failure_prefix);

// ---- the two classes (objects.cpp) ----
PyObject* py_stream_converter_type_object();
PyObject* py_response_collector_type_object();
// Wrap a new implementation; the calling thread becomes the owner. On
// failure the implementation is destroyed and the interpreter's error set.
PyObject* new_py_stream_converter(std::unique_ptr<StreamConverter> state);
PyObject* new_py_response_collector(std::unique_ptr<ResponseCollector> state);

}  // namespace qx::py
