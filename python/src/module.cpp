// The module _quorvintalex: its five functions, its init entry and the
// filling of its attributes.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "api/api.hpp"
#include "binding.hpp"
#include "convert/open_responses_id.hpp"
#include "core/collector.hpp"
#include "core/stream_converter.hpp"

namespace qx::py {
namespace {

// Parses a format name; false with InvalidInputError set on failure.
bool take_format(std::string_view name, WireFormat& out) {
  // parse_wire_format reports an unknown name as a ConversionFailure, and raise_conversion_error
  // picks the exception class from its kind; `out` is left untouched on that path.
  auto f = parse_wire_format(name);
  if (!f) {
    raise_conversion_error(std::move(f.error()));
    return false;
  }
  out = *f;
  return true;
}

// The work follows a fixed order: bind the arguments, read the three texts, parse both formats,
// read the optional config, then convert. The first step that fails returns nullptr with its
// exception set, and no later step runs.
PyObject* convert_request_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static const char* const kwlist[] = {"payload_json", "source_format", "target_format", "config_json", nullptr};
    // The fourth slot starts as Py_None, so leaving config_json out and passing None both take the
    // has_config == false path below.
    PyObject* bound[4] = {nullptr, nullptr, nullptr, Py_None};
    // Three of the four positions are required; the "|" in the format string marks config_json as
    // the optional one.
    if (!bind_arguments<4>(args, nargs, kwnames, 3, "OOO|O:convert_request_json_str", kwlist, bound)) return nullptr;
    PyObject *payload_arg = bound[0], *source_arg = bound[1], *target_arg = bound[2], *config_arg = bound[3];
    std::string_view payload, source_name, target_name, config_text;
    // The || chain stops at the first argument that is not usable text, so the error names the
    // earliest bad argument in parameter order.
    if (!take_text(payload_arg, "payload_json", payload) || !take_text(source_arg, "source_format", source_name) ||
        !take_text(target_arg, "target_format", target_name))
      return nullptr;
    const bool has_config = config_arg != Py_None;
    if (has_config && !take_text(config_arg, "config_json", config_text)) return nullptr;

    WireFormat source, target;
    // The source is parsed first, so when both names are unknown only the source name is reported.
    if (!take_format(source_name, source) || !take_format(target_name, target)) return nullptr;
    ConversionConfig config;
    if (has_config) {
      auto read = read_conversion_config(config_text);
      // A config that cannot be read is reported as SchemaValidationError with the prefix "invalid
      // config: ", not through raise_conversion_error and the failure's own kind.
      if (!read) return new_schema_validation_error("invalid config: " + read.error().text());
      config = *read;
    }
    CallText call_text;
    std::string& text = call_text.get();
    // The envelope is opened in `text` before the conversion, sized from the payload length.
    // convert_request_text then writes after it, and on success finish_envelope closes it with the
    // returned warnings to build the result str.
    begin_envelope(text, payload.size());
    auto warnings = api::convert_request_text(payload, source, target, config, text);
    // On failure the text built so far is dropped, and only the exception comes back to Python.
    if (!warnings) return raise_conversion_error(std::move(warnings.error()));
    return finish_envelope(text, std::move(*warnings));
  });
}

// This mirrors convert_request_json_str, but it takes no config and exactly three required
// arguments.
PyObject* convert_response_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static const char* const kwlist[] = {"payload_json", "source_format", "target_format", nullptr};
    PyObject* bound[3] = {nullptr, nullptr, nullptr};
    if (!bind_arguments<3>(args, nargs, kwnames, 3, "OOO:convert_response_json_str", kwlist, bound)) return nullptr;
    PyObject *payload_arg = bound[0], *source_arg = bound[1], *target_arg = bound[2];
    std::string_view payload, source_name, target_name;
    if (!take_text(payload_arg, "payload_json", payload) || !take_text(source_arg, "source_format", source_name) ||
        !take_text(target_arg, "target_format", target_name))
      return nullptr;
    WireFormat source, target;
    if (!take_format(source_name, source) || !take_format(target_name, target)) return nullptr;
    CallText call_text;
    std::string& text = call_text.get();
    begin_envelope(text, payload.size());
    auto warnings = api::convert_response_text(payload, source, target, text);
    if (!warnings) return raise_conversion_error(std::move(warnings.error()));
    return finish_envelope(text, std::move(*warnings));
  });
}

PyObject* create_response_stream_converter(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static const char* const kwlist[] = {"source_format", "target_format", nullptr};
    PyObject* bound[2] = {nullptr, nullptr};
    if (!bind_arguments<2>(args, nargs, kwnames, 2, "OO:create_response_stream_converter", kwlist, bound))
      return nullptr;
    PyObject *source_arg = bound[0], *target_arg = bound[1];
    std::string_view source_name, target_name;
    if (!take_text(source_arg, "source_format", source_name) || !take_text(target_arg, "target_format", target_name))
      return nullptr;
    WireFormat source, target;
    if (!take_format(source_name, source) || !take_format(target_name, target)) return nullptr;
    // A same-format stream pair is refused here before the library is asked. The message uses the
    // names as the caller passed them, so "a" and "a" gives "unsupported stream conversion: a ->
    // a".
    if (source == target) {
      std::string message = "unsupported stream conversion: ";
      message.append(source_name).append(" -> ").append(target_name);
      return new_unsupported_conversion_error(message);
    }
    // The library can still refuse other pairs. On success the converter's ownership moves into
    // the Python object built by new_py_stream_converter.
    auto converter = api::make_stream_converter(source, target);
    if (!converter) return raise_conversion_error(std::move(converter.error()));
    return new_py_stream_converter(std::move(*converter));
  });
}

PyObject* create_response_collector(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static const char* const kwlist[] = {"format", nullptr};
    PyObject* bound[1] = {nullptr};
    if (!bind_arguments<1>(args, nargs, kwnames, 1, "O:create_response_collector", kwlist, bound)) return nullptr;
    PyObject* format_arg = bound[0];
    std::string_view name;
    if (!take_text(format_arg, "format", name)) return nullptr;
    WireFormat format;
    if (!take_format(name, format)) return nullptr;
    // The collector is built for a single format, and a failure is raised with the kind the
    // library reports.
    auto collector = api::make_collector(format);
    if (!collector) return raise_conversion_error(std::move(collector.error()));
    return new_py_response_collector(std::move(*collector));
  });
}

PyObject* decompose_response_to_stream_json_str(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    static const char* const kwlist[] = {"response_json", "format", nullptr};
    PyObject* bound[2] = {nullptr, nullptr};
    if (!bind_arguments<2>(args, nargs, kwnames, 2, "OO:decompose_response_to_stream_json_str", kwlist, bound))
      return nullptr;
    PyObject *response_arg = bound[0], *format_arg = bound[1];
    std::string_view response, name;
    if (!take_text(response_arg, "response_json", response) || !take_text(format_arg, "format", name))
      return nullptr;
    WireFormat format;
    if (!take_format(name, format)) return nullptr;
    CallText call_text;
    std::string& text = call_text.get();
    // The envelope is sized from the response length, because the decomposed stream is written
    // after it in the same buffer.
    begin_envelope(text, response.size());
    auto warnings = api::decompose_response_text(response, format, text);
    if (!warnings) return raise_conversion_error(std::move(warnings.error()));
    return finish_envelope(text, std::move(*warnings));
  });
}

template <class F>
PyCFunction as_cfunction(F* f) {
  // The METH_FASTCALL | METH_KEYWORDS flags tell the interpreter to call these functions with the
  // vector signature. The cast goes through void(*)() so that the function pointer can be stored
  // in the PyCFunction slot.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// The table ends at the all-null entry, which function_object relies on to stop its scan. Each
// "name(...)\n--\n\n" docstring prefix gives the function its text signature for introspection.
PyMethodDef module_functions[] = {
    {"convert_request_json_str", as_cfunction(convert_request_json_str), METH_FASTCALL | METH_KEYWORDS,
     "convert_request_json_str(payload_json, source_format, target_format, config_json=None)\n--\n\n"},
    {"convert_response_json_str", as_cfunction(convert_response_json_str), METH_FASTCALL | METH_KEYWORDS,
     "convert_response_json_str(payload_json, source_format, target_format)\n--\n\n"},
    {"create_response_stream_converter", as_cfunction(create_response_stream_converter),
     METH_FASTCALL | METH_KEYWORDS, "create_response_stream_converter(source_format, target_format)\n--\n\n"},
    {"create_response_collector", as_cfunction(create_response_collector), METH_FASTCALL | METH_KEYWORDS,
     "create_response_collector(format)\n--\n\n"},
    {"decompose_response_to_stream_json_str", as_cfunction(decompose_response_to_stream_json_str),
     METH_FASTCALL | METH_KEYWORDS, "decompose_response_to_stream_json_str(response_json, format)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// No per-module state (size 0) rather than "no repeated initialisation" (-1):
// with -1 the interpreter copies the first module's attributes into a
// sub-interpreter without calling the init entry, which would bypass the
// one-interpreter check in init_module; with 0 every import runs the entry.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_quorvintalex", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Adds `value` (a new reference, or nullptr on failure) under `name` and
// appends the name to `all`; false with an exception set on failure.
bool add(PyObject* module, PyObject* all, const char* name, PyObject* value, bool steal) {
  // A null value means its creator already set the exception, so add only reports the failure.
  if (!value) return false;
  int rc = PyModule_AddObjectRef(module, name, value);
  // A value passed with steal set is released whether or not the attribute was added, since
  // PyModule_AddObjectRef takes its own reference. Type objects pass false because the
  // process-wide globals keep them.
  if (steal) Py_DECREF(value);
  if (rc < 0) return false;
  // The name goes into __all__ only after the attribute exists, so __all__ never lists a missing
  // name.
  PyObject* text = PyUnicode_FromString(name);
  if (!text) return false;
  rc = PyList_Append(all, text);
  Py_DECREF(text);
  return rc == 0;
}

PyObject* function_object(PyObject* module, const char* name) {
  // This is a linear scan by name over module_functions. The function it builds is bound to
  // `module` and reports "_quorvintalex" as its __module__.
  for (PyMethodDef* def = module_functions; def->ml_name; ++def)
    if (std::string_view(def->ml_name) == name) {
      PyObject* module_name = PyUnicode_FromString("_quorvintalex");
      if (!module_name) return nullptr;
      PyObject* f = PyCFunction_NewEx(def, module, module_name);
      Py_DECREF(module_name);
      return f;
    }
  // A name missing from the table is an inconsistency inside this module, so it is raised as
  // InternalFault rather than a user-facing error.
  return raise_internal_fault(std::string("no module function named ") + name);
}

PyObject* make_errors_module() {
  // PyModule_New does not insert "errors" into sys.modules, so the submodule is reachable only as
  // an attribute of the main module. It exports four exception classes; InternalFault is not among
  // them.
  PyObject* errors = PyModule_New("errors");
  if (!errors) return nullptr;
  PyObject* all = PyList_New(0);
  bool ok = all && PyModule_AddObjectRef(errors, "__all__", all) == 0 &&
            add(errors, all, "ConversionError", conversion_error_type(), false) &&
            add(errors, all, "InvalidInputError", invalid_input_error_type(), false) &&
            add(errors, all, "UnsupportedConversionError", unsupported_conversion_error_type(), false) &&
            add(errors, all, "SchemaValidationError", schema_validation_error_type(), false);
  // The module holds its own reference to __all__, so the local one is dropped on both paths.
  // `all` may be null here if PyList_New failed.
  Py_XDECREF(all);
  if (!ok) {
    Py_DECREF(errors);
    return nullptr;
  }
  return errors;
}

// The twelve additions, in order; stops at the first failure.
bool populate_module(PyObject* module) {
  PyObject* all = PyList_New(0);
  if (!all) return false;
  bool ok = PyModule_AddObjectRef(module, "__all__", all) == 0 &&
            add(module, all, "PyStreamConverter", py_stream_converter_type_object(), false) &&
            add(module, all, "PyResponseCollector", py_response_collector_type_object(), false);
  for (const char* name : {"convert_request_json_str", "convert_response_json_str", "create_response_stream_converter",
                           "create_response_collector", "decompose_response_to_stream_json_str"})
    ok = ok && add(module, all, name, function_object(module, name), true);
  ok = ok && add(module, all, "errors", make_errors_module(), true) &&
       add(module, all, "ConversionError", conversion_error_type(), false) &&
       add(module, all, "InvalidInputError", invalid_input_error_type(), false) &&
       add(module, all, "UnsupportedConversionError", unsupported_conversion_error_type(), false) &&
       add(module, all, "SchemaValidationError", schema_validation_error_type(), false) &&
       internal_fault_type() != nullptr;
  Py_DECREF(all);
  return ok;
}

// Small payloads of each format, valid, reaching the common roads: a text,
// a tool and reasoning where the format has them.
constexpr std::string_view kWarmRequests[] = {
    R"({"model":"m","input":[{"role":"user","content":"x"}],"tools":[{"type":"function","name":"f","parameters":{}}]})",
    R"({"model":"m","messages":[{"role":"user","content":"x"}],"tools":[{"type":"function","function":{"name":"f"}}]})",
    R"({"model":"m","max_tokens":1,"messages":[{"role":"user","content":"x"}],)"
    R"("tools":[{"name":"f","input_schema":{}}]})",
};
constexpr std::string_view kWarmResponses[] = {
    R"({"id":"r","object":"response","created_at":0,"status":"completed","model":"m","output":[)"
    R"({"type":"reasoning","id":"rs","summary":[{"type":"summary_text","text":"t"}]},)"
    R"({"type":"message","id":"i","status":"completed","role":"assistant",)"
    R"("content":[{"type":"output_text","text":"x","annotations":[]}]},)"
    R"({"type":"function_call","id":"fc","call_id":"c","name":"f","arguments":"{}","status":"completed"}]})",
    R"({"id":"c","object":"chat.completion","created":0,"model":"m","choices":[{"index":0,"message":)"
    R"({"role":"assistant","content":"x","tool_calls":[{"id":"c","type":"function",)"
    R"("function":{"name":"f","arguments":"{}"}}]},"finish_reason":"stop"}],)"
    R"("usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":2}})",
    R"({"id":"m","type":"message","role":"assistant","model":"m","content":[)"
    R"({"type":"thinking","thinking":"t","signature":"s"},{"type":"text","text":"x"},)"
    R"({"type":"tool_use","id":"t","name":"f","input":{}}],"stop_reason":"end_turn","stop_sequence":null,)"
    R"("usage":{"input_tokens":1,"output_tokens":1}})",
};

// Runs each one-shot operation once on a small payload, for every pair of
// formats, and drops the results. A process's first call otherwise pays,
// on top of its own work, for what the library sets up once (SHA-256 for
// item IDs) and for the pages of the library's code its road runs through
// (a couple of megabytes); paid here, no call carries it. A failure here
// changes nothing for later calls, so it is ignored.
void warm_up() {
  constexpr WireFormat kFormats[] = {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions,
                                     WireFormat::AnthropicMessages};
  try {
    prepare_item_ids();
    CallText call_text;
    std::string& out = call_text.get();
    for (WireFormat source : kFormats) {
      // The format's underlying value indexes both warm-up arrays, so the entries of each must
      // follow the enumerators' order: OpenResponses, then chat completions, then Anthropic
      // messages.
      auto s = static_cast<std::size_t>(source);
      for (WireFormat target : kFormats) {
        // One buffer is reused for every warm-up call and is cleared before each one. That comes
        // to 3 sources × (3 targets × 2 + 1 decompose) = 21 calls, the same-format pairs included.
        out.clear();
        (void)api::convert_request_text(kWarmRequests[s], source, target, ConversionConfig{}, out);
        out.clear();
        (void)api::convert_response_text(kWarmResponses[s], source, target, out);
      }
      out.clear();
      (void)api::decompose_response_text(kWarmResponses[s], source, out);
    }
  } catch (const std::exception&) {
  }
}

// A value of -1 means no interpreter has imported the module yet. The module pointer holds the
// process-lifetime reference taken in init_module.
PyObject* g_module = nullptr;
std::int64_t g_interpreter = -1;

PyObject* init_module() {
  std::int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
  // A negative ID means the interpreter could not report one, and the import fails with that
  // exception.
  if (interpreter < 0) return nullptr;
  // The first import records its interpreter, and every later import is compared against it.
  if (g_interpreter < 0) g_interpreter = interpreter;
  if (interpreter != g_interpreter) {
    PyErr_SetString(PyExc_ImportError, "_quorvintalex cannot be loaded into more than one interpreter per process");
    return nullptr;
  }
  // A repeat import in the same interpreter, such as after removal from sys.modules, gets the same
  // module object with a new reference instead of a second population.
  if (g_module) {
    Py_INCREF(g_module);
    return g_module;
  }
  PyObject* module = PyModule_Create(&module_def);
  if (!module) return nullptr;
  // A population failure releases only the module. Type objects already created stay in their
  // process-wide globals and are reused by a later attempt.
  if (!populate_module(module)) {
    Py_DECREF(module);
    return nullptr;
  }
  // Warm-up runs only once population has succeeded, and before g_module is set, so a failed
  // import never pays for it.
  warm_up();
  // One reference is kept for the life of the process, one handed out.
  g_module = module;
  Py_INCREF(g_module);
  return module;
}

}  // namespace
}  // namespace qx::py

// The interpreter finds the entry point by the name PyInit_ followed by the module name, and the
// module name starts with "_", hence the double underscore.
PyMODINIT_FUNC PyInit__quorvintalex(void) {
  return qx::py::guarded([] { return qx::py::init_module(); });
}
