#include "convert/open_responses_id.hpp"

#include <openssl/evp.h>

#include <array>
#include <new>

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

  std::string input;
  input.reserve(seed.size() + prefix.size() + name.size() + 14 + (extra ? extra->size() : 0));
  input.append(seed);
  input.push_back('\0');
  input.append(prefix);
  input.push_back('\0');
  for (int i = 0; i < 8; ++i) input.push_back(static_cast<char>((counter >> (8 * i)) & 0xff));
  input.push_back('\0');
  input.append(name);
  input.push_back('\0');
  if (extra) {
    input.push_back('\x01');
    input.append(*extra);
  } else {
    input.push_back('\0');
  }

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_len = 0;
  // SHA-256 over an in-memory buffer fails only when libcrypto cannot get
  // memory for its context. That is the same condition as any allocation
  // failing, so it is reported the same way; the binding turns it into a
  // Python exception at its boundary.
  if (EVP_Digest(input.data(), input.size(), digest.data(), &digest_len, sha256(), nullptr) != 1 ||
      digest_len < 25)
    throw std::bad_alloc();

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
