#include "binding.hpp"

namespace qx::py {
namespace {

// Type objects live for the life of the process.
PyObject* g_conversion_error = nullptr;
PyObject* g_invalid_input_error = nullptr;
PyObject* g_unsupported_conversion_error = nullptr;
PyObject* g_schema_validation_error = nullptr;
PyObject* g_internal_fault = nullptr;

PyObject* raise_with(PyObject* type, std::string_view message);

// Creates a type on first need. Should the interpreter refuse, that is an
// internal fault (the fault type itself falls back to the interpreter's error).
PyObject* make_exception_type(PyObject*& slot, const char* name, PyObject* base) {
  if (slot) return slot;
  if (base) slot = PyErr_NewException(name, base, nullptr);
  if (!slot && &slot != &g_internal_fault) {
    PyErr_Clear();
    raise_with(internal_fault_type(), "Failed to initialize new exception type.");
  }
  return slot;
}

PyObject* raise_with(PyObject* type, std::string_view message) {
  if (!type) return nullptr;
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (!text) return nullptr;
  // One argument, the message, so that str(exception) is the message.
  PyErr_SetObject(type, text);
  Py_DECREF(text);
  return nullptr;
}

}  // namespace

PyObject* conversion_error_type() {
  // The base is exported as ConversionError but its own name is ConversionErrorPy.
  return make_exception_type(g_conversion_error, "_quorvintalex.ConversionErrorPy", PyExc_ValueError);
}
PyObject* invalid_input_error_type() {
  return make_exception_type(g_invalid_input_error, "_quorvintalex.InvalidInputError", conversion_error_type());
}
PyObject* unsupported_conversion_error_type() {
  return make_exception_type(g_unsupported_conversion_error, "_quorvintalex.UnsupportedConversionError",
                             conversion_error_type());
}
PyObject* schema_validation_error_type() {
  return make_exception_type(g_schema_validation_error, "_quorvintalex.SchemaValidationError",
                             conversion_error_type());
}
PyObject* internal_fault_type() {
  return make_exception_type(g_internal_fault, "_quorvintalex.InternalFault", PyExc_BaseException);
}

PyObject* new_invalid_input_error(std::string_view message) {
  return raise_with(invalid_input_error_type(), message);
}
PyObject* new_unsupported_conversion_error(std::string_view message) {
  return raise_with(unsupported_conversion_error_type(), message);
}
PyObject* new_schema_validation_error(std::string_view message) {
  return raise_with(schema_validation_error_type(), message);
}
PyObject* raise_internal_fault(std::string_view message) { return raise_with(internal_fault_type(), message); }

PyObject* raise_conversion_error(ConversionFailure&& failure) {
  switch (failure.kind) {
    case ConversionFailure::Kind::InvalidInput: return new_invalid_input_error(failure.message);
    case ConversionFailure::Kind::UnsupportedConversion: return new_unsupported_conversion_error(failure.message);
    case ConversionFailure::Kind::SchemaValidation: return new_schema_validation_error(failure.message);
    case ConversionFailure::Kind::Internal: return raise_internal_fault(failure.message);
  }
  return raise_internal_fault("conversion failure of unknown kind: " + failure.message);
}

}  // namespace qx::py
