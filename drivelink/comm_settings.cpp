/*
 * Translates serial rates and ports between their enumerations and the codes, texts and numbers
 * used elsewhere. Rates go through one constant table, searched by rate, code or text, with
 * offline in a row of its own; ports convert by their numeric value. MapBaudCode copies a single
 * row into the settings, which keeps the four rate fields consistent.
 */
#include "drivelink/comm_settings.h"

namespace klvd {

namespace {

struct Rate {
  BaudRate rate;
  const char* code;
  const char* text;
  int charTimeMs;
};

constexpr Rate kRates[] = {
    {BaudRate::Rate19200, "1", "19200", 1}, {BaudRate::Rate9600, "2", "9600", 2},
    {BaudRate::Rate4800, "3", "4800", 4},   {BaudRate::Rate2400, "4", "2400", 8},
    {BaudRate::Rate1200, "5", "1200", 16},  {BaudRate::Rate600, "6", "600", 32},
    {BaudRate::Rate300, "7", "300", 64},
};

// Kept out of kRates so that BaudRateFromText, which searches only that table, gives nullopt for
// "OFFLINE".
constexpr Rate kOffline = {BaudRate::Offline, "L", "OFFLINE", 65};

// A rate not in kRates, Offline included, gets the offline row.
const Rate& RowFor(BaudRate rate) {
  for (const Rate& row : kRates)
    if (row.rate == rate) return row;
  return kOffline;
}

}  // namespace

std::string BaudCodeText(BaudRate rate) { return RowFor(rate).code; }

BaudRate BaudRateFromCode(std::string_view code) {
  if (code == "L" || code == "l") return BaudRate::Offline;
  for (const Rate& row : kRates)
    if (code == row.code) return row.rate;
  return BaudRate::Rate9600;
}

std::optional<BaudRate> BaudRateFromText(std::string_view text) {
  for (const Rate& row : kRates)
    if (text == row.text) return row.rate;
  return std::nullopt;
}

std::string PortCodeText(ComPort port) { return std::to_string(PortNumber(port)); }

ComPort ComPortFromCode(std::string_view code) {
  // The length test comes first, so an empty code never reaches code[0].
  if (code.size() != 1 || code[0] < '1' || code[0] > '4') return ComPort::None;
  return ComPortFromNumber(code[0] - '0');
}

int PortNumber(ComPort port) { return static_cast<int>(port); }

ComPort ComPortFromNumber(int number) {
  return number >= 1 && number <= 4 ? static_cast<ComPort>(number) : ComPort::None;
}

void MapBaudCode(BaudRate rate, CommSettings& comm) {
  const Rate& row = RowFor(rate);
  comm.BaudCode = row.rate;
  comm.BaudText = row.text;
  comm.CharTimeMs = row.charTimeMs;
  comm.Offline = row.rate == BaudRate::Offline;
}

}  // namespace klvd
