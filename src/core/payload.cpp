/*
 * Turns recorded unknown-member paths into dropped warnings and checks how a payload read ends.
 */
#include "core/payload.hpp"

namespace qx {

std::string_view kind_word(PayloadKind k) { return k == PayloadKind::Request ? "request" : "response"; }

std::vector<ConversionWarning> make_unknown_field_warnings(std::vector<std::string>&& paths, WireFormat format,
                                                           PayloadKind kind) {
  // With no paths, the message text is never built.
  if (paths.empty()) return {};
  std::string message = "unknown " + std::string(display_name(format)) + " " + std::string(kind_word(kind)) +
                        " field dropped";
  std::vector<ConversionWarning> out;
  out.reserve(paths.size());
  for (auto& p : paths)
    out.push_back(ConversionWarning{.field = std::move(p), .action = WarningAction::Dropped, .message = message});
  // The strings were moved out, so clearing leaves the caller's vector plainly empty.
  paths.clear();
  return out;
}

json::Status finish_payload(json::Scanner& sc, json::Status st) {
  // A reading error gains its position; any non-whitespace after the record fails as trailing
  // characters.
  if (!st) return std::unexpected(sc.located(std::move(st.error())));
  if (sc.peek_ws() >= 0) return std::unexpected(sc.located(sc.peek_error("trailing characters")));
  return {};
}

}  // namespace qx
