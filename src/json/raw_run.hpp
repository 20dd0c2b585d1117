// A list whose elements may be JSON values kept whole (json::RawValue), held
// so that a long stretch of kept values that are no objects takes about the
// bytes of its text instead of an element apiece: consecutive such elements
// are packed into runs, their canonical texts joined by commas. The list hands
// out its elements one by one, a run's each as an element of its own that
// holds a RawValue; only a list's writer sees a run, as its joined text.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/raw_value.hpp"

namespace qx::json {

namespace detail {

// Consecutive elements of a list, each a JSON value kept whole, held as one:
// their canonical texts joined by commas, and how many there are.
class RawRun {
public:
  // A run holds about this many bytes of text at most (one element longer
  // than that has a run of its own): a long stretch of elements is held as
  // several runs of bounded size, each grown to its size once, not as one
  // text grown by doubling (which would hold twice its bytes while growing).
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  // Whether an element of n bytes joins this run.
  bool has_room(std::size_t n) const { return count_ == 0 || joined_.size() + 1 + n <= kMaxBytes; }

  // Appends an element given as its canonical text.
  void push(std::string_view canonical) {
    const std::size_t need = joined_.size() + (count_ != 0 ? 1 : 0) + canonical.size();
    // Capacities are powers of two up to the most a run holds (a string
    // grows to at least twice its capacity, so a full run would otherwise
    // take up to twice its bytes); a single longer element, exactly its size.
    if (need > joined_.capacity())
      joined_.reserve(need > kMaxBytes ? need : std::bit_ceil(std::max<std::size_t>(need, 64)));
    if (count_ != 0) joined_ += ',';
    joined_ += canonical;
    ++count_;
  }

  std::uint64_t count() const { return count_; }
  const std::string& joined() const { return joined_; }
  // Cuts the run back to its first `count` elements, `bytes` of text.
  void cut_back(std::size_t bytes, std::uint64_t count) noexcept {
    joined_.erase(bytes);
    count_ = count;
  }

  // Calls f(RawValue&&) with each element in order, one at a time.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < joined_.size();) {
      std::size_t end = element_end(i);
      f(RawValue::from_canonical(joined_.substr(i, end - i)));
      i = end + 1;
    }
  }

  bool operator==(const RawRun&) const = default;

private:
  // Past the end of the element starting at i: the comma after it, or the
  // end of the text.
  std::size_t element_end(std::size_t i) const;

  std::string joined_;
  std::uint64_t count_ = 0;
};

}  // namespace detail

// T is a variant (or derives from one) with a RawValue alternative. Objects
// kept whole stay elements of their own, as consumers look inside them (a
// server tool, a block of another type); every consumer treats a kept value
// that is no object alike whatever it holds, so it takes a run's elements in
// order like any other.
//
// The other elements sit in a vector of their own, each at its own size (a
// run alternative beside them would add a tag to every one), and each run
// records where among them it sits.
template <class T>
class RawRunList {
public:
  using value_type = T;

  // Elements, each of a run counted.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Room for n elements that are not packed.
  void reserve(std::size_t n) { items_.reserve(n); }
  void clear() { *this = RawRunList(); }

  // Appends an element; a value kept whole that is no object joins the run
  // at the end (a new one when the list ends otherwise or that run is full).
  void push_back(T&& e) {
    ++size_;
    if (auto* raw = std::get_if<RawValue>(&e); raw && !raw->is_object()) {
      const std::string& text = raw->text();
      if (runs_.empty() || runs_.back().before != items_.size() || !runs_.back().run.has_room(text.size()))
        runs_.push_back(Placed{items_.size(), {}});
      runs_.back().run.push(text);
      return;
    }
    items_.push_back(std::move(e));
  }
  void push_back(const T& e) { push_back(T(e)); }
  template <class... A>
  void emplace_back(A&&... a) {
    push_back(T(std::forward<A>(a)...));
  }

  // Calls f(const T&) with each element in order.
  template <class F>
  void for_each(F&& f) const& {
    walk(*this, f, [&](const detail::RawRun& run) {
      run.for_each([&](RawValue&& raw) {
        const T e(std::in_place_type<RawValue>, std::move(raw));
        f(e);
      });
    });
  }
  // Calls f(T&&) with each element in order, freeing each once f is done
  // with it, so that a caller taking the list apart holds one element at a
  // time beside what is left.
  template <class F>
  void for_each(F&& f) && {
    walk(
        *this,
        [&](T& e) {
          f(std::move(e));
          e = T{};
        },
        [&](detail::RawRun& run) {
          run.for_each([&](RawValue&& raw) { f(T(std::in_place_type<RawValue>, std::move(raw))); });
          run = detail::RawRun{};
        });
    *this = RawRunList();
  }

  // For writers: calls element(const T&) with each element not in a run and
  // run(joined, count) with each run, in order; `joined` is the run's
  // elements' canonical texts joined by commas.
  template <class E, class R>
  void for_each_part(E&& element, R&& run) const {
    walk(*this, element, [&](const detail::RawRun& r) { run(std::string_view(r.joined()), r.count()); });
  }

  // A point to cut the list back to: what was appended since is dropped
  // again (the run at the end keeps its length then), without allocating.
  struct Mark {
    std::size_t items = 0, runs = 0, size = 0, run_bytes = 0;
    std::uint64_t run_count = 0;
  };
  Mark mark() const noexcept {
    Mark m{items_.size(), runs_.size(), size_, 0, 0};
    if (!runs_.empty()) {
      m.run_bytes = runs_.back().run.joined().size();
      m.run_count = runs_.back().run.count();
    }
    return m;
  }
  void cut_back(const Mark& m) noexcept {
    while (items_.size() > m.items) items_.pop_back();
    while (runs_.size() > m.runs) runs_.pop_back();
    if (m.runs > 0) runs_.back().run.cut_back(m.run_bytes, m.run_count);
    size_ = m.size;
  }

  bool operator==(const RawRunList&) const = default;

private:
  // A run, before the element items_[before] (or at the end).
  struct Placed {
    std::size_t before;
    detail::RawRun run;
    bool operator==(const Placed&) const = default;
  };

  // Calls element(items_[i]) with each element not in a run and run(run)
  // with each run, in order; Self is this list, const or not.
  template <class Self, class E, class R>
  static void walk(Self& self, E&& element, R&& run) {
    std::size_t r = 0;
    for (std::size_t i = 0;; ++i) {
      for (; r < self.runs_.size() && self.runs_[r].before == i; ++r) run(self.runs_[r].run);
      if (i == self.items_.size()) return;
      element(self.items_[i]);
    }
  }

  std::vector<T> items_;
  std::vector<Placed> runs_;
  std::size_t size_ = 0;
};

}  // namespace qx::json
