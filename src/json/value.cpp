#include "json/value.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qx::json {

namespace {
auto lower(std::vector<Member>& m, std::string_view key) {
  return std::lower_bound(m.begin(), m.end(), key,
                          [](const Member& a, std::string_view k) { return std::string_view(a.key) < k; });
}
// Sorts members by key, equal keys in their present order, moving each member
// once (see from_members).
template <class Index>
void permute_sorted(std::vector<Member>& members) {
  std::vector<Index> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Index>(i);
  std::sort(order.begin(), order.end(), [&](Index a, Index b) {
    int c = members[a].key.compare(members[b].key);
    return c < 0 || (c == 0 && a < b);
  });
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Member held = std::move(members[start]);
    std::size_t at = start;
    while (order[at] != start) {
      std::size_t from = order[at];
      members[at] = std::move(members[from]);
      order[at] = static_cast<Index>(at);
      at = from;
    }
    members[at] = std::move(held);
    order[at] = static_cast<Index>(at);
  }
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
  // The order is found on positions and then applied in place by following
  // its cycles, so that no second list of members is made. The positions are
  // sorted in place (no merge buffer), ties broken by position so that equal
  // keys keep their text order, and are 4 bytes each while they fit.
  if (members.size() <= std::numeric_limits<std::uint32_t>::max())
    permute_sorted<std::uint32_t>(members);
  else
    permute_sorted<std::size_t>(members);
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
