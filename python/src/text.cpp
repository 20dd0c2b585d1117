#include <utility>

#include "binding.hpp"
#include "json/write.hpp"

namespace qx::py {
namespace {

// The text of the pending exception, which is cleared.
std::string take_pending_message() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  std::string message = "unknown error";
  if (value) {
    if (PyObject* s = PyObject_Str(value)) {
      Py_ssize_t n = 0;
      if (const char* p = PyUnicode_AsUTF8AndSize(s, &n)) message.assign(p, static_cast<std::size_t>(n));
      Py_DECREF(s);
    }
    PyErr_Clear();
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  return message;
}

}  // namespace

bool pack_call(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject*& tuple, PyObject*& kwargs) {
  tuple = PyTuple_New(nargs);
  if (!tuple) return false;
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    Py_INCREF(args[i]);
    PyTuple_SetItem(tuple, i, args[i]);
  }
  kwargs = nullptr;
  if (kwnames) {
    kwargs = PyDict_New();
    Py_ssize_t n = kwargs ? PyTuple_Size(kwnames) : 0;
    for (Py_ssize_t i = 0; kwargs && i < n; ++i)
      if (PyDict_SetItem(kwargs, PyTuple_GetItem(kwnames, i), args[nargs + i]) < 0) Py_CLEAR(kwargs);
    if (!kwargs) {
      Py_CLEAR(tuple);
      return false;
    }
  }
  return true;
}

PyObject* str_from_text(const std::string& text, std::string_view failure_prefix) {
  // "[]" (no events, no warnings) is what most stream calls return: one str,
  // made once and kept for the process's life, serves them all.
  if (text.size() == 2 && text[0] == '[' && text[1] == ']') {
    static PyObject* empty_list = nullptr;
    if (!empty_list) empty_list = PyUnicode_FromStringAndSize("[]", 2);
    if (empty_list) {
      Py_INCREF(empty_list);
      return empty_list;
    }
    PyErr_Clear();  // made below as any other text, which reports its own failure
  }
  PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
  if (s) return s;
  if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return nullptr;  // MemoryError and the like
  std::string message(failure_prefix);
  message += take_pending_message();
  return new_schema_validation_error(message);
}

PyObject* type_name_of(PyObject* obj) {
  // type.__dict__["__name__"] is the interpreter's own getter: it returns the
  // name stored in the type (always a str) and runs no code of the caller's,
  // where a plain attribute lookup would find a metaclass's __name__ first.
  PyObject* type_dict = PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyType_Type), "__dict__");
  if (!type_dict) return nullptr;
  PyObject* getter = PyMapping_GetItemString(type_dict, "__name__");
  Py_DECREF(type_dict);
  if (!getter) return nullptr;
  PyObject* name = PyObject_CallMethod(getter, "__get__", "O", reinterpret_cast<PyObject*>(Py_TYPE(obj)));
  Py_DECREF(getter);
  if (name && !PyUnicode_Check(name)) {
    Py_DECREF(name);
    PyErr_SetString(PyExc_SystemError, "type name is not a str");
    return nullptr;
  }
  return name;
}

bool take_text(PyObject* arg, const char* parameter, std::string_view& out) {
  if (!PyUnicode_Check(arg)) {
    PyObject* type_name = type_name_of(arg);
    if (!type_name) return false;
    PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object cannot be converted to 'str'", parameter, type_name);
    Py_DECREF(type_name);
    return false;
  }
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(arg, &n);
  if (!p) return false;
  out = std::string_view(p, static_cast<std::size_t>(n));
  return true;
}

namespace {
thread_local std::string t_spare_text;
}  // namespace

CallText::CallText() : local_(std::move(t_spare_text)) {
  t_spare_text = std::string();  // a moved-from string is left valid but unspecified
  local_.clear();
}

CallText::~CallText() {
  if (!spare_) {
    if (text_->capacity() > kKeptCapacity) *text_ = std::string();
    return;
  }
  if (local_.capacity() <= kKeptCapacity) t_spare_text = std::move(local_);
}

void begin_envelope(std::string& out, std::size_t expected_value_size) {
  // Room for a value a little larger than expected and a few warnings, so
  // that the buffer is allocated once.
  out.reserve(expected_value_size + expected_value_size / 8 + 512);
  out += "{\"value\":";
}

PyObject* finish_envelope(std::string& out, std::vector<ConversionWarning>&& warnings,
                          std::string_view failure_prefix) {
  out += ",\"warnings\":";
  append_warnings(out, std::move(warnings));
  out += '}';
  return str_from_text(out, failure_prefix);
}

void reserve_events(std::string& out, std::size_t event_size) {
  // The events an event produces are mostly of its size or smaller, a few
  // of them (a response header from a chunk) larger.
  out.reserve(2 * event_size + 1024);
}

}  // namespace qx::py
