/*
 * Checks the JSON text built for a port listing, a variable comparison and a set of command
 * answers. Each test fills plain structs by hand, passes them to a builder and parses the text
 * back, so key order and spacing do not matter, but values and array order do. Several fields left
 * empty in the structs must come out as null.
 */
#include "shell/json_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace klvd {
namespace {

using nlohmann::json;

TEST(JsonReportTest, PortsHoldEveryFieldOfTheListing) {
  ComPortReport none;
  none.name = "COM4";
  // A device name without a survey is reported as "not a device path", while no device name at all
  // gives "not available".
  ComPortReport sim;
  sim.name = "COM2";
  sim.device = "sim";
  ComPortReport usb;
  usb.name = "COM1";
  usb.device = "/dev/ttyUSB0";
  usb.surveyed = true;
  // Control bytes must vanish from the descriptor texts: the escape before "[2J" and the byte 0x9b
  // inside the serial number, which becomes "A1B2". The serial is split into two literals because
  // "B2" would otherwise be read as more hex digits of the escape.
  usb.info = {"0403",
              "6001",
              "FTDI",
              "FT232R\x1b[2J",
              "A1\x9b"
              "B2",
              {"/dev/serial/by-id/usb-x"}};
  usb.state = {PortCondition::InUse, 4242, "kelvadrome", ""};
  ComPortReport gone;
  gone.name = "COM3";
  gone.device = "/dev/ttyUSB7";
  gone.surveyed = true;
  gone.state = {PortCondition::NotFound, 0, "", ""};

  ComPortReport fifo;
  fifo.name = "COM5";
  fifo.device = "/dev/ttyS1";
  fifo.surveyed = true;
  // Pid 0 and an empty name become null, but the holder object stays because the lock file is
  // known.
  fifo.state = {PortCondition::UnknownHolder, 0, "", "/var/lock/LCK..ttyS1"};

  const json doc = json::parse(PortsJson({usb, sim, gone, none, fifo}));
  const json want = json::parse(R"({"ports": [
    {"name": "COM1", "device": "/dev/ttyUSB0", "by_id": ["/dev/serial/by-id/usb-x"],
     "usb": {"vendor_id": "0403", "product_id": "6001", "manufacturer": "FTDI",
             "product": "FT232R[2J", "serial": "A1B2"},
     "state": "in use", "holder": {"pid": 4242, "name": "kelvadrome", "lock_file": null}},
    {"name": "COM2", "device": "sim", "by_id": [], "usb": null, "state": "not a device path",
     "holder": null},
    {"name": "COM3", "device": "/dev/ttyUSB7", "by_id": [], "usb": null, "state": "not found",
     "holder": null},
    {"name": "COM4", "device": null, "by_id": [], "usb": null, "state": "not available",
     "holder": null},
    {"name": "COM5", "device": "/dev/ttyS1", "by_id": [], "usb": null,
     "state": "held by an unknown program",
     "holder": {"pid": null, "name": null, "lock_file": "/var/lock/LCK..ttyS1"}}
  ]})");
  EXPECT_EQ(doc, want) << doc.dump(2);
}

TEST(JsonReportTest, TheDiffNamesEachVariableAndTheLinesNotCompared) {
  VariableDiff diff;
  diff.variables = {{"KP", "20", "20", VariableState::Same, 0},
                    {"KV", "200", "150", VariableState::Differs, 2},
                    {"NOSUCH", "1", "", VariableState::Unknown, 3}};
  diff.otherLines = {4};
  const std::vector<std::string> file = {"KP=20", "; x", "KV=200", "NOSUCH=1", "EN"};
  const json doc = json::parse(DiffJson(diff, file));
  const json want = json::parse(R"({
    "variables": [
      {"name": "KP", "file_value": "20", "drive_value": "20", "state": "same", "line": 1},
      {"name": "KV", "file_value": "200", "drive_value": "150", "state": "differs", "line": 3},
      {"name": "NOSUCH", "file_value": "1", "drive_value": null, "state": "unknown", "line": 4}
    ],
    "not_compared": [{"line": 5, "text": "EN"}]})");
  EXPECT_EQ(doc, want) << doc.dump(2);
}

TEST(JsonReportTest, BytesThatAreNotUtf8StillMakeADocument) {
  // The bytes 0xff and 0xfe each become one replacement character (ef bf bd), while the valid
  // two-byte sequence c3 a9 passes unchanged. Without the replacement the parse below would throw.
  CommandOutcome outcome{"P X", {"\xff\xfe ok", "caf\xc3\xa9"}, ""};
  const json doc = json::parse(CommandsJson({outcome}));
  EXPECT_EQ(doc["commands"][0]["answer"],
            json::array({"\xef\xbf\xbd\xef\xbf\xbd ok", "caf\xc3\xa9"}));
  EXPECT_TRUE(doc["commands"][0]["error"].is_null());
}

}  // namespace
}  // namespace klvd
