#include "convert/open_responses_id.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

namespace qx {

namespace {

// SHA-256, fetched from libcrypto's provider once: passing EVP_sha256() would
// look the algorithm up again on every digest, about half the cost of an ID.
// The function-local static is initialised once, thread-safely, and the
// fetched method is immutable after that, so sharing it across threads and
// calls is safe; it lives until the process ends. Should the fetch fail, each
// digest falls back to the implicit lookup (and reports its own failure).
const EVP_MD* sha256() {
  static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched != nullptr ? fetched : EVP_sha256();
}

// One digest context per thread, made on the thread's first ID and reused by
// every later one: a context costs an allocation and its set-up, which is a
// good part of an ID's cost. Freed when the thread ends. Null when libcrypto
// could not allocate it (each digest then reports the failure).
class DigestContext {
public:
  ~DigestContext() { EVP_MD_CTX_free(ctx_); }
  EVP_MD_CTX* get() {
    if (!ctx_) ctx_ = EVP_MD_CTX_new();
    return ctx_;
  }

private:
  EVP_MD_CTX* ctx_ = nullptr;
};

thread_local DigestContext t_context;

}  // namespace

void prepare_item_ids() {
  // One digest of nothing also sets up what the first digest sets up once.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_len = 0;
  (void)EVP_Digest("", 0, digest.data(), &digest_len, sha256(), nullptr);
}

std::string_view item_id_kind_name(ItemIdKind kind) {
  switch (kind) {
    case ItemIdKind::Message: return "message";
    case ItemIdKind::Reasoning: return "reasoning";
    case ItemIdKind::FunctionCall: return "function_call";
    case ItemIdKind::CustomToolCall: return "custom_tool_call";
  }
  return "";
}

std::string_view item_id_prefix(ItemIdKind kind) {
  switch (kind) {
    case ItemIdKind::Message: return "msg";
    case ItemIdKind::Reasoning: return "rs";
    case ItemIdKind::FunctionCall: return "fc";
    case ItemIdKind::CustomToolCall: return "ctc";
  }
  return "";
}

std::string derive_item_id(std::string_view seed, ItemIdKind kind, std::uint64_t counter,
                           std::optional<std::string_view> extra) {
  const std::string_view prefix = item_id_prefix(kind);
  const std::string_view name = item_id_kind_name(kind);

  // The digest's input, laid out in a buffer on the stack where it fits (an
  // ID's seed and tool-call ID are short), else on the heap.
  const std::size_t size = seed.size() + prefix.size() + name.size() + 14 + (extra ? extra->size() : 0);
  std::array<char, 256> local;
  std::string heap;
  char* input = local.data();
  if (size > local.size()) {
    heap.resize(size);
    input = heap.data();
  }
  char* p = input;
  auto put = [&p](std::string_view bytes) { p = std::copy(bytes.begin(), bytes.end(), p); };
  put(seed);
  *p++ = '\0';
  put(prefix);
  *p++ = '\0';
  for (int i = 0; i < 8; ++i) *p++ = static_cast<char>((counter >> (8 * i)) & 0xff);
  *p++ = '\0';
  put(name);
  *p++ = '\0';
  *p++ = extra ? '\x01' : '\0';
  if (extra) put(*extra);

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_len = 0;
  EVP_MD_CTX* ctx = t_context.get();
  // SHA-256 over in-memory bytes fails only when libcrypto cannot get memory
  // for its context. That is the same condition as any allocation failing,
  // so it is reported the same way; the binding turns it into a Python
  // exception at its boundary.
  const bool done = ctx && EVP_DigestInit_ex2(ctx, sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, input, static_cast<std::size_t>(p - input)) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &digest_len) == 1;
  if (!done || digest_len < 25) throw std::bad_alloc();

  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(prefix.size() + 1 + 50, '_');
  prefix.copy(id.data(), prefix.size());
  char* hex = id.data() + prefix.size() + 1;
  for (int i = 0; i < 25; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0f];
  }
  return id;
}

}  // namespace qx
