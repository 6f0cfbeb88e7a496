/*
 * Turns the port list, the variable comparison and the command answers into JSON text. Each public
 * function builds a tree of ordered values, passing text from outside through one filtering
 * helper, and hands it to a single function that prints it. Keys come out in the order they are
 * inserted, so moving a line here changes the document's layout.
 */
#include "shell/json_report.h"

#include <nlohmann/json.hpp>

#include "base/text.h"

namespace klvd {

namespace {

using Json = nlohmann::ordered_json;

Json Text(const std::string& text) { return OutsideText(text); }

// Empty text counts as "not known" and becomes null, so a script need not treat "" as a special
// value.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Text(text); }

std::string Document(const Json& json) {
  // The library's default handler throws on bytes that are not UTF-8, which would cost the whole
  // document.
  return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

const char* ConditionName(PortCondition condition) {
  // There is no default, so a compiler can warn when a condition is added; InUse leaves the switch
  // for the return the function needs at its end.
  switch (condition) {
    case PortCondition::Free:
      return "free";
    case PortCondition::NotFound:
      return "not found";
    case PortCondition::NoPermission:
      return "no permission";
    case PortCondition::UnknownHolder:
      return "held by an unknown program";
    case PortCondition::InUse:
      break;
  }
  return "in use";
}

Json PortJson(const ComPortReport& port) {
  Json json;
  json["name"] = port.name;
  json["device"] = TextOrNull(port.device);
  // Made an array at once: a default value would print as null, not as [], when there are no
  // names.
  Json byId = Json::array();
  for (const std::string& name : port.info.byId) byId.push_back(Text(name));
  json["by_id"] = byId;
  // Null first, so the key is there for every port. A later assignment replaces the value and
  // keeps its place.
  json["usb"] = nullptr;
  if (!port.info.vendorId.empty()) {
    json["usb"] = {{"vendor_id", Text(port.info.vendorId)},
                   {"product_id", Text(port.info.productId)},
                   {"manufacturer", Text(port.info.manufacturer)},
                   {"product", Text(port.info.product)},
                   {"serial", Text(port.info.serial)}};
  }
  // The order matters: the condition is reported only for a port that has a device and was
  // surveyed.
  if (port.device.empty())
    json["state"] = "not available";
  else if (!port.surveyed)
    json["state"] = "not a device path";
  else
    json["state"] = ConditionName(port.state.condition);
  json["holder"] = nullptr;
  if (port.state.condition == PortCondition::InUse)
    json["holder"] = {{"pid", port.state.holderPid},
                      {"name", TextOrNull(port.state.holderName)},
                      {"lock_file", nullptr}};
  if (port.state.condition == PortCondition::UnknownHolder)
    json["holder"] = {
        {"pid", nullptr}, {"name", nullptr}, {"lock_file", Text(port.state.lockFile)}};
  return json;
}

const char* StateName(VariableState state) {
  switch (state) {
    case VariableState::Same:
      return "same";
    case VariableState::Differs:
      return "differs";
    case VariableState::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace

std::string PortsJson(const std::vector<ComPortReport>& ports) {
  Json list = Json::array();
  for (const ComPortReport& port : ports) list.push_back(PortJson(port));
  return Document({{"ports", list}});
}

std::string DiffJson(const VariableDiff& diff, const std::vector<std::string>& fileLines) {
  Json variables = Json::array();
  for (const VariableComparison& variable : diff.variables) {
    const bool unknown = variable.state == VariableState::Unknown;
    variables.push_back({{"name", Text(variable.name)},
                         {"file_value", Text(variable.fileValue)},
                         {"drive_value", unknown ? Json(nullptr) : Text(variable.driveValue)},
                         {"state", StateName(variable.state)},
                         {"line", variable.lineIndex + 1}});
  }
  Json others = Json::array();
  for (int index : diff.otherLines) {
    // A negative index becomes a very large one in this cast, so the single comparison below
    // refuses indexes off either end, and such a line gets empty text.
    const auto at = static_cast<std::size_t>(index);
    others.push_back(
        {{"line", index + 1}, {"text", Text(at < fileLines.size() ? fileLines[at] : "")}});
  }
  return Document({{"variables", variables}, {"not_compared", others}});
}

std::string CommandsJson(const std::vector<CommandOutcome>& outcomes) {
  Json commands = Json::array();
  for (const CommandOutcome& outcome : outcomes) {
    Json answer = Json::array();
    for (const std::string& line : outcome.answer) answer.push_back(Text(line));
    commands.push_back(
        {{"text", Text(outcome.text)}, {"answer", answer}, {"error", TextOrNull(outcome.error)}});
  }
  return Document({{"commands", commands}});
}

}  // namespace klvd
