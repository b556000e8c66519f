#include "version_type.h"

#include <new>

#include "construction.h"

namespace tolve::binding {
namespace {

namespace py = pybind11;

struct VersionObject {
  PyObject ob_base;
  pep::Version value;
};

PyObject* invalid_version = nullptr;
PyTypeObject* version_type = nullptr;  // kept alive by the module that holds it

VersionObject* cast(PyObject* self) { return reinterpret_cast<VersionObject*>(self); }
const pep::Version& value_of(PyObject* self) { return cast(self)->value; }

// Python calls the functions below through its C API, which no C++
// exception may cross: a failed allocation becomes MemoryError.
template <typename Work>
auto guarded(Work work, decltype(work()) failed) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return failed;
}

PyObject* new_text(const std::string& text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

// A fresh object of `type` holding a default version, to be parsed into.
PyObject* allocate(PyTypeObject* type) {
  // A subclass's instances are allocated its own way; Version's own, the
  // common case, without the generic allocator's zeroing.
  PyObject* self = type == version_type
                       ? reinterpret_cast<PyObject*>(PyObject_New(VersionObject, type))
                       : type->tp_alloc(type, 0);
  if (self) new (&cast(self)->value) pep::Version();
  return self;
}

// Parses `text` into `value`: 1, or 0 with InvalidVersion set, as packaging
// raises for anything that is not a version, whatever its type; -1 for
// another error. A text that cannot be UTF-8 (lone surrogates) is no version
// either.
int parse_into(PyObject* text, pep::Version& value) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_Check(text) ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
  if (!data) PyErr_Clear();
  std::string_view view(data ? data : "", data ? static_cast<std::size_t>(size) : 0);
  int parsed =
      guarded([&] { return data && pep::Version::try_parse_into(view, value) ? 1 : 0; }, -1);
  if (parsed == 0) PyErr_Format(invalid_version, "Invalid version: %R", text);
  return parsed;
}

PyObject* make(PyTypeObject* type, PyObject* text) {
  PyObject* self = allocate(type);
  if (!self) return nullptr;
  if (parse_into(text, cast(self)->value) == 1) return self;
  Py_DECREF(self);
  return nullptr;
}

// The one argument, by position or by name, as Version(version) takes it.
PyObject* version_argument(PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"version", nullptr};
  PyObject* text = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Version", const_cast<char**>(keywords), &text))
    return nullptr;
  return text;
}

// An object is never left without a version: for a subclass that takes
// over its construction, whose arguments __new__ cannot know, it holds the
// version 0 until Version.__init__ runs, as object.__new__ leaves the
// arguments to an overriding __init__.
PyObject* version_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  forget_built();
  if (construction_taken_over(type, version_type)) {
    PyObject* self = allocate(type);
    if (!self) return nullptr;
    if (guarded([&] { return pep::Version::try_parse_into("0", cast(self)->value); }, false))
      return self;
    Py_DECREF(self);
    return nullptr;
  }
  PyObject* text = version_argument(args, kwargs);
  PyObject* self = text ? make(type, text) : nullptr;
  if (self) note_built(self, args, kwargs);
  return self;
}

// Builds the version anew, unless __new__ has just built it from these same
// arguments.
int version_init(PyObject* self, PyObject* args, PyObject* kwargs) {
  if (take_built(self, args, kwargs)) return 0;
  PyObject* text = version_argument(args, kwargs);
  pep::Version parsed;
  if (!text || parse_into(text, parsed) != 1) return -1;
  cast(self)->value = std::move(parsed);
  return 0;
}

// The call Version("1.0") itself, without building an argument tuple.
PyObject* version_vectorcall(PyObject* type, PyObject* const* args, size_t nargsf,
                             PyObject* kwnames) {
  if (PyVectorcall_NARGS(nargsf) == 1 && !kwnames) {
    return make(reinterpret_cast<PyTypeObject*>(type), args[0]);
  }
  Py_ssize_t count = PyVectorcall_NARGS(nargsf);
  auto positional = py::reinterpret_steal<py::object>(PyTuple_New(count));
  auto named = py::reinterpret_steal<py::object>(kwnames ? PyDict_New() : Py_NewRef(Py_None));
  if (!positional || !named) return nullptr;
  for (Py_ssize_t i = 0; i < count; ++i) PyTuple_SET_ITEM(positional.ptr(), i, Py_NewRef(args[i]));
  for (Py_ssize_t i = 0; kwnames && i < PyTuple_GET_SIZE(kwnames); ++i) {
    if (PyDict_SetItem(named.ptr(), PyTuple_GET_ITEM(kwnames, i), args[count + i]) < 0)
      return nullptr;
  }
  return version_new(reinterpret_cast<PyTypeObject*>(type), positional.ptr(),
                     kwnames ? named.ptr() : nullptr);
}

void version_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  cast(self)->value.~Version();
  type->tp_free(self);
  Py_DECREF(type);  // instances of a heap type hold a reference to it
}

PyObject* version_str(PyObject* self) { return new_text(value_of(self).str()); }

PyObject* version_repr(PyObject* self) {
  py::object text = py::reinterpret_steal<py::object>(version_str(self));
  if (!text) return nullptr;
  // Named as its own class is, a subclass's object too.
  auto name = py::reinterpret_steal<py::object>(PyType_GetName(Py_TYPE(self)));
  if (!name) return nullptr;
  return PyUnicode_FromFormat("<%U(%R)>", name.ptr(), text.ptr());
}

Py_hash_t version_hash(PyObject* self) {
  auto hash = guarded([&] { return static_cast<Py_hash_t>(value_of(self).hash()); }, -1);
  if (hash == -1 && !PyErr_Occurred()) return -2;  // -1 is the C API's failure
  return hash;
}

PyObject* version_richcompare(PyObject* self, PyObject* other, int op) {
  const pep::Version* right = as_version(other);
  if (!right) Py_RETURN_NOTIMPLEMENTED;
  auto order = value_of(self) <=> *right;
  Py_RETURN_RICHCOMPARE(order, 0, op);
}

PyObject* to_int(std::string_view digits) {
  return guarded([&] { return PyLong_FromString(std::string(digits).c_str(), nullptr, 10); },
                 nullptr);
}

PyObject* optional_int(std::optional<std::string_view> digits) {
  if (!digits) Py_RETURN_NONE;
  return to_int(*digits);
}

PyObject* get_epoch(PyObject* self, void*) { return to_int(value_of(self).epoch()); }

PyObject* get_release(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        std::vector<std::string> parts = value_of(self).release();
        auto release =
            py::reinterpret_steal<py::object>(PyTuple_New(static_cast<Py_ssize_t>(parts.size())));
        if (!release) return nullptr;
        for (std::size_t i = 0; i < parts.size(); ++i) {
          PyObject* number = to_int(parts[i]);
          if (!number) return nullptr;
          PyTuple_SET_ITEM(release.ptr(), static_cast<Py_ssize_t>(i), number);
        }
        return release.release().ptr();
      },
      nullptr);
}

PyObject* get_pre(PyObject* self, void*) {
  static const char* const kLetters[] = {"a", "b", "rc"};
  const auto& pre = value_of(self).pre();
  if (!pre) Py_RETURN_NONE;
  return Py_BuildValue("(sN)", kLetters[static_cast<int>(pre->kind)], to_int(pre->number));
}

PyObject* get_post(PyObject* self, void*) { return optional_int(value_of(self).post()); }
PyObject* get_dev(PyObject* self, void*) { return optional_int(value_of(self).dev()); }

PyObject* get_local(PyObject* self, void*) {
  return guarded(
      [&] {
        auto local = value_of(self).local_label();
        return local ? new_text(*local) : Py_NewRef(Py_None);
      },
      nullptr);
}

PyObject* get_public(PyObject* self, void*) {
  return guarded([&] { return new_text(value_of(self).public_version().str()); }, nullptr);
}

PyObject* get_base_version(PyObject* self, void*) {
  return guarded([&] { return new_text(value_of(self).base_version()); }, nullptr);
}

template <bool (pep::Version::*test)() const>
PyObject* get_flag(PyObject* self, void*) {
  return PyBool_FromLong((value_of(self).*test)());
}

PyGetSetDef version_properties[] = {
    {"epoch", get_epoch, nullptr, nullptr, nullptr},
    {"release", get_release, nullptr, nullptr, nullptr},
    {"pre", get_pre, nullptr, nullptr, nullptr},
    {"post", get_post, nullptr, nullptr, nullptr},
    {"dev", get_dev, nullptr, nullptr, nullptr},
    {"local", get_local, nullptr, nullptr, nullptr},
    {"public", get_public, nullptr, nullptr, nullptr},
    {"base_version", get_base_version, nullptr, nullptr, nullptr},
    {"is_prerelease", get_flag<&pep::Version::is_prerelease>, nullptr, nullptr, nullptr},
    {"is_devrelease", get_flag<&pep::Version::is_devrelease>, nullptr, nullptr, nullptr},
    {"is_postrelease", get_flag<&pep::Version::is_postrelease>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot version_slots[] = {
    {Py_tp_doc, const_cast<char*>("A PEP 440 version.")},
    {Py_tp_new, reinterpret_cast<void*>(version_new)},
    {Py_tp_init, reinterpret_cast<void*>(version_init)},
    {Py_tp_dealloc, reinterpret_cast<void*>(version_dealloc)},
    {Py_tp_str, reinterpret_cast<void*>(version_str)},
    {Py_tp_repr, reinterpret_cast<void*>(version_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(version_hash)},
    {Py_tp_richcompare, reinterpret_cast<void*>(version_richcompare)},
    {Py_tp_getset, version_properties},
    {0, nullptr},
};

PyType_Spec version_spec = {"tolve.config.Version", sizeof(VersionObject), 0,
                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, version_slots};

}  // namespace

void add_version_type(py::module_& m, py::handle invalid) {
  invalid_version = invalid.ptr();
  auto type = py::reinterpret_steal<py::object>(PyType_FromSpec(&version_spec));
  if (!type) throw py::error_already_set();
  version_type = reinterpret_cast<PyTypeObject*>(type.ptr());
  version_type->tp_vectorcall = version_vectorcall;
  m.attr("Version") = type;
}

const pep::Version* as_version(py::handle object) {
  if (!version_type || !PyObject_TypeCheck(object.ptr(), version_type)) return nullptr;
  return &value_of(object.ptr());
}

}  // namespace tolve::binding
