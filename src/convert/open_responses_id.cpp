#include "convert/open_responses_id.hpp"

#include <openssl/evp.h>

#include <array>
#include <new>

namespace qx {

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
  if (EVP_Digest(input.data(), input.size(), digest.data(), &digest_len, EVP_sha256(), nullptr) != 1 ||
      digest_len < 25)
    throw std::bad_alloc();

  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(prefix.size() + 1 + 50);
  id.append(prefix);
  id.push_back('_');
  for (int i = 0; i < 25; ++i) {
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 0x0f]);
  }
  return id;
}

}  // namespace qx
