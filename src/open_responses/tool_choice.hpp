// Whether and how the model is to use the tools: a mode word, one specific
// function or custom tool, or a list of allowed tools with an optional mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "schema/declare.hpp"
#include "schema/enum.hpp"

namespace qx {

enum class ToolChoiceMode : std::uint8_t { None, Auto, Required };

struct FunctionToolChoice {
  std::optional<std::string> name;
};
struct CustomToolChoice {
  std::string name;
};
struct SpecificToolChoice : std::variant<FunctionToolChoice, CustomToolChoice> {
  using variant::variant;
};

struct AllowedToolChoice {
  std::string type;  // any text, kept as given
  std::vector<SpecificToolChoice> tools;
  std::optional<ToolChoiceMode> mode;
};

// The shapes are tried in this order; the first that fits wins.
struct ToolChoice : std::variant<SpecificToolChoice, AllowedToolChoice, ToolChoiceMode> {
  using variant::variant;
};

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<ToolChoiceMode> : Enum<ToolChoiceMode, "none", "auto", "required"> {};

QX_DECLARE_CODEC(::qx::SpecificToolChoice);
QX_DECLARE_CODEC(::qx::AllowedToolChoice);
QX_DECLARE_CODEC(::qx::ToolChoice);

}  // namespace qx::schema
