// The two classes. An instance owns one library object (stream converter or
// collector), is bound to the thread that created it, and carries a borrow
// flag taken for the duration of each method.
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "binding.hpp"
#include "core/collector.hpp"
#include "core/stream_converter.hpp"

namespace qx::py {
namespace {

template <class State>
struct Instance {
  PyObject_HEAD
  State* state;
  std::atomic<bool> borrowed;
  std::uint64_t owner;
  // The output text of the object's calls, kept between them (see CallText).
  std::string text;
  // A converter's warnings taken from its state by take_warnings_json_str
  // and not yet returned, in batches, the oldest first (see there).
  std::vector<std::vector<ConversionWarning>> warnings;
};

// The identity of the calling thread, never given to two threads of the
// process: the interpreter's thread identifiers are reused once a thread has
// ended, which would hand an object to an unrelated later thread.
std::uint64_t current_thread() {
  static std::atomic<std::uint64_t> next{1};
  thread_local const std::uint64_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

using ConverterObject = Instance<StreamConverter>;
using CollectorObject = Instance<ResponseCollector>;

PyObject* g_converter_type = nullptr;
PyObject* g_collector_type = nullptr;

// Takes the object for one method call and gives it back on every path.
// Receiver checks, in order: the right class, the owner thread, the flag.
template <class State>
class Borrow {
public:
  Borrow(PyObject* self, PyObject* type, const char* class_name) {
    if (!type) return;
    if (!PyObject_TypeCheck(self, reinterpret_cast<PyTypeObject*>(type))) {
      PyObject* type_name = type_name_of(self);
      if (type_name) {
        PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", type_name, class_name);
        Py_DECREF(type_name);
      }
      return;
    }
    auto* obj = reinterpret_cast<Instance<State>*>(self);
    if (obj->owner != current_thread()) {
      raise_internal_fault(std::string(class_name) +
                           " was sent to another thread; it can only be used on the thread that created it");
      return;
    }
    // Only the owner thread gets here, so the flag needs no atomic
    // read-modify-write: it catches a call made inside another on the same
    // object (by a finalizer the interpreter runs during it).
    if (obj->borrowed.load(std::memory_order_relaxed)) {
      PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
      return;
    }
    obj->borrowed.store(true, std::memory_order_relaxed);
    obj_ = obj;
  }
  ~Borrow() {
    if (obj_) obj_->borrowed.store(false, std::memory_order_relaxed);
  }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

  explicit operator bool() const { return obj_ != nullptr; }
  // The state is never null: creation refuses a null implementation.
  State& state() const { return *obj_->state; }
  std::string& text() const { return obj_->text; }
  std::vector<std::vector<ConversionWarning>>& warnings() const { return obj_->warnings; }

private:
  Instance<State>* obj_ = nullptr;
};

template <class State>
PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
  if (!name) return nullptr;
  PyErr_Format(PyExc_TypeError, "No constructor defined for %U", name);
  Py_DECREF(name);
  return nullptr;
}

// On the owner thread the state is destroyed; on any other thread it is left
// alive (destroying it there could race with the owner's use) and the leak is
// reported through the unraisable hook.
template <class State>
void dealloc(PyObject* self, const char* class_name) {
  auto* obj = reinterpret_cast<Instance<State>*>(self);
  PyTypeObject* type = Py_TYPE(self);
  if (obj->owner == current_thread()) {
    delete obj->state;
  } else {
    PyObject *exc_type = nullptr, *exc_value = nullptr, *exc_tb = nullptr;
    PyErr_Fetch(&exc_type, &exc_value, &exc_tb);
    PyErr_Format(PyExc_RuntimeError,
                 "%s is being dropped on another thread than the one that created it; its state is not destroyed",
                 class_name);
    PyErr_WriteUnraisable(nullptr);
    PyErr_Restore(exc_type, exc_value, exc_tb);
  }
  obj->state = nullptr;
  obj->borrowed.~atomic();
  std::destroy_at(&obj->text);
  std::destroy_at(&obj->warnings);
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

template <class State>
PyObject* wrap(PyObject* type, std::unique_ptr<State> state) {
  if (!type) return nullptr;
  if (!state) return raise_internal_fault("no implementation to wrap");
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(reinterpret_cast<PyTypeObject*>(type), Py_tp_alloc));
  PyObject* self = alloc(reinterpret_cast<PyTypeObject*>(type), 0);
  if (!self) return nullptr;  // the state is destroyed with its unique_ptr
  auto* obj = reinterpret_cast<Instance<State>*>(self);
  new (&obj->borrowed) std::atomic<bool>(false);
  new (&obj->text) std::string();
  new (&obj->warnings) std::vector<std::vector<ConversionWarning>>();
  obj->owner = current_thread();
  obj->state = state.release();
  return self;
}

// The class names carry no module prefix, for which the interpreter warns
// (DeprecationWarning: no __module__) while creating the type; under warnings
// turned into errors that would make the import fail, so the warning is
// silenced for the creation only.
PyObject* type_from_spec_quietly(PyType_Spec& spec) {
  PyObject* warnings = PyImport_ImportModule("warnings");
  if (!warnings) return nullptr;
  PyObject* guard = PyObject_CallMethod(warnings, "catch_warnings", nullptr);
  PyObject* entered = guard ? PyObject_CallMethod(guard, "__enter__", nullptr) : nullptr;
  PyObject* filtered =
      entered ? PyObject_CallMethod(warnings, "simplefilter", "sO", "ignore", PyExc_DeprecationWarning) : nullptr;
  PyObject* type = filtered ? PyType_FromSpec(&spec) : nullptr;
  if (entered) {
    PyObject *exc_type = nullptr, *exc_value = nullptr, *exc_tb = nullptr;
    PyErr_Fetch(&exc_type, &exc_value, &exc_tb);
    PyObject* exited = PyObject_CallMethod(guard, "__exit__", "OOO", Py_None, Py_None, Py_None);
    if (exited) {
      Py_DECREF(exited);
      PyErr_Restore(exc_type, exc_value, exc_tb);
    } else {
      Py_XDECREF(exc_type);
      Py_XDECREF(exc_value);
      Py_XDECREF(exc_tb);
      Py_CLEAR(type);
    }
  }
  Py_XDECREF(filtered);
  Py_XDECREF(entered);
  Py_XDECREF(guard);
  Py_DECREF(warnings);
  return type;
}

PyObject* make_type(PyObject*& slot, PyType_Spec& spec, const char* class_name) {
  if (slot) return slot;
  slot = type_from_spec_quietly(spec);
  if (!slot) {
    PyErr_Print();
    raise_internal_fault(std::string("failed to create type object for ") + class_name);
  }
  return slot;
}

// Binds the one argument `event_json` of a method called with the vector
// convention (see bind_arguments). False with the error set.
bool bind_event_argument(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, const char* format,
                         PyObject*& out) {
  static const char* const kwlist[] = {"event_json", nullptr};
  PyObject* bound[1] = {nullptr};
  if (!bind_arguments<1>(args, nargs, kwnames, 1, format, kwlist, bound)) return false;
  out = bound[0];
  return true;
}

// ---- PyStreamConverter ----

constexpr const char* kConverterName = "PyStreamConverter";

// Makes the str of a call's output before the call takes effect, so that a
// str that cannot be made (no memory, text that is not UTF-8) leaves the
// converter or collector as it was. `result` holds the str, or nullptr with
// the error set.
struct StrReceiver final : OutputReceiver {
  explicit StrReceiver(std::string_view prefix) : failure_prefix(prefix) {}
  bool receive(std::string& out) override {
    result = str_from_text(out, failure_prefix);
    return result != nullptr;
  }
  std::string_view failure_prefix;
  PyObject* result = nullptr;
};

struct EnvelopeReceiver final : ResponseReceiver {
  explicit EnvelopeReceiver(std::string_view prefix) : failure_prefix(prefix) {}
  bool receive(std::string& out, std::vector<ConversionWarning>& warnings) override {
    result = finish_envelope(out, std::move(warnings), failure_prefix);
    return result != nullptr;
  }
  std::string_view failure_prefix;
  PyObject* result = nullptr;
};

// The result of a call given a receiver: its str, or nullptr with the
// error set (the receiver's own, or the library's failure).
template <class R, class T>
PyObject* received(R& receiver, Outcome<T>&& outcome) {
  if (receiver.result) return receiver.result;
  if (PyErr_Occurred()) return nullptr;
  if (!outcome) return raise_conversion_error(std::move(outcome.error()));
  return raise_internal_fault("the output was not taken");
}

PyObject* transform_json_str(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* event_arg = nullptr;
    if (!bind_event_argument(args, nargs, kwnames, "O:transform_json_str", event_arg)) return nullptr;
    Borrow<StreamConverter> borrow(self, py_stream_converter_type_object(), kConverterName);
    if (!borrow) return nullptr;
    std::string_view event;
    if (!take_text(event_arg, "event_json", event)) return nullptr;
    CallText call_text(borrow.text());
    std::string& out = call_text.get();
    reserve_events(out, event.size());
    StrReceiver receiver("failed to encode stream output: ");
    return received(receiver, borrow.state().transform(event, out, &receiver));
  });
}

PyObject* flush_json_str(PyObject* self, PyObject*) {
  return guarded([&]() -> PyObject* {
    Borrow<StreamConverter> borrow(self, py_stream_converter_type_object(), kConverterName);
    if (!borrow) return nullptr;
    CallText call_text(borrow.text());
    std::string& out = call_text.get();
    reserve_events(out, 0);
    StrReceiver receiver("failed to encode stream flush output: ");
    return received(receiver, borrow.state().flush(out, &receiver));
  });
}

// The warnings move from the state into the object before anything that can
// fail, and leave it only once their str is made: a call that raises
// (MemoryError included) loses none, and the next call returns them, the
// ones recorded since after them.
PyObject* take_warnings_json_str(PyObject* self, PyObject*) {
  return guarded([&]() -> PyObject* {
    Borrow<StreamConverter> borrow(self, py_stream_converter_type_object(), kConverterName);
    if (!borrow) return nullptr;
    auto& kept = borrow.warnings();
    // Room for the new batch first, so that putting it there cannot fail.
    kept.reserve(kept.size() + 1);
    kept.push_back(borrow.state().take_warnings());
    if (kept.size() > 1) {
      // Left by calls that raised: one list, in order. Should the room for
      // it fail, every batch is still there.
      std::size_t total = 0;
      for (const auto& batch : kept) total += batch.size();
      kept.front().reserve(total);
      for (std::size_t i = 1; i < kept.size(); ++i)
        for (auto& w : kept[i]) kept.front().push_back(std::move(w));
      kept.erase(kept.begin() + 1, kept.end());
    }
    CallText call_text(borrow.text());
    std::string& out = call_text.get();
    append_warnings(out, std::as_const(kept.front()));
    PyObject* result = str_from_text(out, "failed to encode warnings: ");
    if (result) kept.clear();
    return result;
  });
}

PyMethodDef converter_methods[] = {
    {"transform_json_str", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(transform_json_str)),
     METH_FASTCALL | METH_KEYWORDS, "transform_json_str($self, event_json)\n--\n\n"},
    {"flush_json_str", flush_json_str, METH_NOARGS, "flush_json_str($self)\n--\n\n"},
    {"take_warnings_json_str", take_warnings_json_str, METH_NOARGS, "take_warnings_json_str($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

void converter_dealloc(PyObject* self) { dealloc<StreamConverter>(self, kConverterName); }

PyType_Slot converter_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(no_constructor<StreamConverter>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(converter_dealloc)},
    {Py_tp_methods, converter_methods},
    {0, nullptr},
};

PyType_Spec converter_spec = {"PyStreamConverter", sizeof(ConverterObject), 0, Py_TPFLAGS_DEFAULT, converter_slots};

// ---- PyResponseCollector ----

constexpr const char* kCollectorName = "PyResponseCollector";

PyObject* feed_json_str(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* event_arg = nullptr;
    if (!bind_event_argument(args, nargs, kwnames, "O:feed_json_str", event_arg)) return nullptr;
    Borrow<ResponseCollector> borrow(self, py_response_collector_type_object(), kCollectorName);
    if (!borrow) return nullptr;
    std::string_view event;
    if (!take_text(event_arg, "event_json", event)) return nullptr;
    if (auto fed = borrow.state().feed(event); !fed) return raise_conversion_error(std::move(fed.error()));
    Py_RETURN_NONE;
  });
}

PyObject* finalize_json_str(PyObject* self, PyObject*) {
  return guarded([&]() -> PyObject* {
    Borrow<ResponseCollector> borrow(self, py_response_collector_type_object(), kCollectorName);
    if (!borrow) return nullptr;
    CallText call_text(borrow.text());
    std::string& out = call_text.get();
    begin_envelope(out, 0);
    EnvelopeReceiver receiver("failed to encode collector result: ");
    return received(receiver, borrow.state().finalize(out, &receiver));
  });
}

PyMethodDef collector_methods[] = {
    {"feed_json_str", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(feed_json_str)),
     METH_FASTCALL | METH_KEYWORDS, "feed_json_str($self, event_json)\n--\n\n"},
    {"finalize_json_str", finalize_json_str, METH_NOARGS, "finalize_json_str($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

void collector_dealloc(PyObject* self) { dealloc<ResponseCollector>(self, kCollectorName); }

PyType_Slot collector_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(no_constructor<ResponseCollector>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(collector_dealloc)},
    {Py_tp_methods, collector_methods},
    {0, nullptr},
};

PyType_Spec collector_spec = {"PyResponseCollector", sizeof(CollectorObject), 0, Py_TPFLAGS_DEFAULT,
                              collector_slots};

}  // namespace

PyObject* py_stream_converter_type_object() { return make_type(g_converter_type, converter_spec, kConverterName); }
PyObject* py_response_collector_type_object() {
  return make_type(g_collector_type, collector_spec, kCollectorName);
}

PyObject* new_py_stream_converter(std::unique_ptr<StreamConverter> state) {
  return wrap(py_stream_converter_type_object(), std::move(state));
}
PyObject* new_py_response_collector(std::unique_ptr<ResponseCollector> state) {
  return wrap(py_response_collector_type_object(), std::move(state));
}

}  // namespace qx::py
