#include "json/value.hpp"

#include <algorithm>

namespace qx::json {

namespace {
auto lower(std::vector<Member>& m, std::string_view key) {
  return std::lower_bound(m.begin(), m.end(), key,
                          [](const Member& a, std::string_view k) { return std::string_view(a.key) < k; });
}
}  // namespace

Value& Object::insert(std::string key, Value value) {
  auto it = lower(members_, key);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = members_.insert(it, Member{std::move(key), std::move(value)});
  return it->value;
}

Value& Object::push_sorted(std::string key, Value value) {
  if (members_.empty() || members_.back().key < key) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return members_.back().value;
  }
  return insert(std::move(key), std::move(value));
}

const Value* Object::find(std::string_view key) const {
  auto it = lower(const_cast<std::vector<Member>&>(members_), key);
  if (it != members_.end() && it->key == key) return &it->value;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  auto it = lower(members_, key);
  if (it != members_.end() && it->key == key) return &it->value;
  return nullptr;
}

bool Object::erase(std::string_view key) {
  auto it = lower(members_, key);
  if (it != members_.end() && it->key == key) {
    members_.erase(it);
    return true;
  }
  return false;
}

bool Object::take(std::string_view key, Value& out) {
  auto it = lower(members_, key);
  if (it != members_.end() && it->key == key) {
    out = std::move(it->value);
    members_.erase(it);
    return true;
  }
  return false;
}

Object Object::from_members(std::vector<Member> members) {
  auto less = [](const Member& a, const Member& b) { return a.key < b.key; };
  Object o;
  // Members that already come in strictly ascending order (what writers
  // produce) are taken as they are.
  if (std::adjacent_find(members.begin(), members.end(), [&](const Member& a, const Member& b) {
        return !less(a, b);
      }) == members.end()) {
    o.members_ = std::move(members);
    return o;
  }
  // The order is found on positions (a stable sort of indices, a few bytes
  // per member) and then applied in place by following its cycles, so that
  // no second list of members is made.
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return less(members[a], members[b]); });
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Member held = std::move(members[start]);
    std::size_t at = start;
    while (order[at] != start) {
      std::size_t from = order[at];
      members[at] = std::move(members[from]);
      order[at] = at;
      at = from;
    }
    members[at] = std::move(held);
    order[at] = at;
  }
  // Equal keys now sit together in text order: keep the last of each run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  o.members_ = std::move(members);
  return o;
}

bool Object::operator==(const Object& o) const { return members_ == o.members_; }

const Value* Value::find(std::string_view key) const {
  if (auto* o = if_object()) return o->find(key);
  return nullptr;
}

Object make_object(std::initializer_list<std::pair<std::string_view, Value>> members) {
  std::vector<Member> list;
  list.reserve(members.size());
  for (auto& [k, v] : members) list.push_back(Member{std::string(k), v});
  return Object::from_members(std::move(list));
}

}  // namespace qx::json
