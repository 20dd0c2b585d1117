// What the switch between the two roads of citation placement costs: each
// block timed as it is placed (the plain searches, then the index once they
// have spent what it is reckoned to cost) against the same block kept on the
// plain road, on random texts with absent cited texts (where the plain road
// wins: the switch must cost at most 3 times it) and on a text of one
// repeated byte whose searches compare at every place (where the index wins:
// the switch must cost at most 0.6 times the plain road). Prints a line per
// block and exits with status 1 when a bound is broken.
//
//   build/release/qx_cited_text_cost
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/anthropic/cited_text.hpp"

namespace {

using qx::CitedText;
using qx::CitedTextQuery;

// The least time of a few placements of the block's cited texts.
double placement_ms(const std::string& text, const std::vector<CitedTextQuery>& queries, bool plain_only) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto began = std::chrono::steady_clock::now();
    CitedText block = plain_only ? CitedText(text, qx::count_chars(text), std::chrono::nanoseconds::max())
                                 : CitedText(text);
    const auto spans = block.find_spans(queries);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    if (spans.size() != queries.size()) std::abort();
    best = std::min(best, took.count());
  }
  return best;
}

struct Row {
  std::string name;
  double plain, placed;
};

}  // namespace

int main() {
  std::mt19937 rng(1);
  std::vector<Row> random_rows, slow_rows;
  for (std::size_t bytes : {20'000u, 100'000u, 2'000'000u}) {
    std::string text(bytes, '\0');
    for (auto& c : text) c = static_cast<char>('a' + rng() % 26);
    for (std::size_t len : {1u, 70u})
      for (int absent : {8, 33, 128, 400, 1000}) {
        // Absent cited texts (capitals, which the text never holds), then
        // one found near the end.
        std::vector<std::string> cited;
        for (int i = 0; i < absent; ++i) {
          cited.emplace_back(len, '\0');
          for (auto& c : cited.back()) c = static_cast<char>('A' + rng() % 26);
        }
        cited.push_back(text.substr(bytes - 80, len));
        std::vector<CitedTextQuery> queries;
        for (const auto& c : cited) queries.push_back({c, std::nullopt});
        random_rows.push_back({"random " + std::to_string(bytes) + " B, " + std::to_string(absent) +
                                   " absent of " + std::to_string(len) + " B",
                               placement_ms(text, queries, true), placement_ms(text, queries, false)});
      }
  }
  for (std::size_t bytes : {100'000u, 2'000'000u}) {
    const std::string text(bytes, 'a'), cited = std::string(64, 'a') + "b";
    const std::vector<CitedTextQuery> queries(100, CitedTextQuery{cited, std::nullopt});
    slow_rows.push_back({"one repeated byte " + std::to_string(bytes) + " B, 100 of a*64 b",
                         placement_ms(text, queries, true), placement_ms(text, queries, false)});
  }
  bool ok = true;
  auto report = [&](const std::vector<Row>& rows, double bound) {
    for (const auto& r : rows) {
      const double ratio = r.placed / r.plain;
      std::printf("%-46s plain %9.3f ms  placed %9.3f ms  x%.2f%s\n", r.name.c_str(), r.plain, r.placed, ratio,
                  ratio > bound ? "  (over the bound)" : "");
      ok = ok && ratio <= bound;
    }
  };
  std::printf("where the plain road wins (bound x3):\n");
  report(random_rows, 3.0);
  std::printf("where the index wins (bound x0.6):\n");
  report(slow_rows, 0.6);
  return ok ? 0 : 1;
}
