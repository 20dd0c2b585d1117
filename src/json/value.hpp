// The generic JSON tree through which events, warnings and all output pass.
// Objects keep their members sorted by key in ascending byte order (so written
// objects come out sorted); numbers keep their kind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qx::json {

class Value;
struct Member;

using Array = std::vector<Value>;

// A map from text to Value, ordered by key in ascending byte order, one entry
// per key. Inserting an existing key replaces its value.
class Object {
public:
  Object() = default;
  // Declared here and defaulted below Member, where the element type of
  // members_ is complete (clang instantiates them eagerly otherwise).
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  // Inserts or replaces; returns the stored value.
  Value& insert(std::string key, Value value);
  // Appends a member whose key sorts after every present key (writers that
  // add members in sorted order use it); falls back to insert otherwise.
  Value& push_sorted(std::string key, Value value);
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool erase(std::string_view key);
  // Removes and returns the value of a key, or nothing.
  bool take(std::string_view key, Value& out);

  std::size_t size() const;
  bool empty() const;
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;
  std::vector<Member>::iterator begin();
  std::vector<Member>::iterator end();
  void reserve(std::size_t n);

  bool operator==(const Object&) const;

private:
  std::vector<Member> members_;
};

struct Null {
  bool operator==(const Null&) const = default;
};

class Value {
public:
  using Storage = std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;
  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(std::uint64_t u) : v_(u) {}
  Value(std::uint32_t u) : v_(std::uint64_t{u}) {}
  Value(std::uint8_t u) : v_(std::uint64_t{u}) {}
  Value(int i) { set_int(i); }
  // Non-negative integers are stored as unsigned, negative ones as signed.
  Value(std::int64_t i) { set_int(i); }
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_number() const { auto k = kind(); return k == Kind::Unsigned || k == Kind::Signed || k == Kind::Float; }

  bool as_bool() const { return std::get<bool>(v_); }
  std::uint64_t as_u64() const { return std::get<std::uint64_t>(v_); }
  std::int64_t as_i64() const { return std::get<std::int64_t>(v_); }
  double as_f64() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Pointer accessors: null when the value is of another kind.
  const std::string* if_string() const { return std::get_if<std::string>(&v_); }
  const Array* if_array() const { return std::get_if<Array>(&v_); }
  Array* if_array() { return std::get_if<Array>(&v_); }
  const Object* if_object() const { return std::get_if<Object>(&v_); }
  Object* if_object() { return std::get_if<Object>(&v_); }

  // Member lookup on an object; null for a missing key or a non-object.
  const Value* find(std::string_view key) const;

  const Storage& storage() const { return v_; }
  Storage& storage() { return v_; }

  bool operator==(const Value& o) const { return v_ == o.v_; }

private:
  void set_int(std::int64_t i) {
    if (i < 0) v_ = i;
    else v_ = static_cast<std::uint64_t>(i);
  }
  Storage v_;
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline std::vector<Member>::const_iterator Object::begin() const { return members_.begin(); }
inline std::vector<Member>::const_iterator Object::end() const { return members_.end(); }
inline std::vector<Member>::iterator Object::begin() { return members_.begin(); }
inline std::vector<Member>::iterator Object::end() { return members_.end(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }

// Builds an object from (key, value) pairs in any order.
Object make_object(std::initializer_list<std::pair<std::string_view, Value>> members);

}  // namespace qx::json
