// Serial links to a drive: a tty device, the built-in simulated drive or a
// TCP serial server, behind one interface.
//
// Threads: an implementation may fill its receive buffer from a background
// thread. Every method below is called by the main thread only and is safe
// against that thread; nothing else of the program is touched by it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace klvd {

// Receive buffer size of every link, in bytes.
inline constexpr std::size_t kReceiveBufferSize = 16384;

class SerialLink {
 public:
  virtual ~SerialLink() = default;

  // Received characters waiting to be read (0 while the device is gone).
  virtual std::size_t Waiting() = 0;

  // Removes and returns up to n waiting characters, oldest first. Never
  // waits.
  virtual std::string Read(std::size_t n) = 0;

  // Hands every byte, in order, to the line before returning; a tty's
  // driver may still be sending the last of them (a change of rate and the
  // close wait for it). While the device is gone the bytes are dropped, as a
  // line with no drive on it would.
  virtual void Write(std::string_view bytes) = 0;

  // Discards every waiting character and clears the overrun indication.
  virtual void Flush() = 0;

  // True when a character was lost to a full receive buffer since the last
  // Flush.
  virtual bool Overrun() = 0;

  // Changes the line's rate (for a remote port: asks the server to).
  // Returns false when the rate cannot be set.
  virtual bool SetBaud(int baud) = 0;

  // What happened to the device since the last call, oldest first, each
  // reported once: it vanished ("... disconnected"), the same device is
  // back and open again with the same settings ("... reconnected", for a
  // tty maybe under another name), a stale lock was taken over.
  virtual std::vector<std::string> TakeNotices() = 0;

  // Lines for the --log file only, never shown: how the device was set up
  // on its latest open (for a tty, whether it runs at low latency), each
  // given once. A link with nothing to say has none.
  virtual std::vector<std::string> TakeLogNotes() { return {}; }
};

// What opening a port gave.
struct SerialOpenResult {
  // 0, or the number the program shows: 52 in use or not permitted,
  // 54 no such device, 5 invalid device text or rate.
  int error = 0;
  // A line for the terminal window explaining a failure (for example that
  // the user needs the dialout group); empty when there is nothing to add.
  std::string detail;
  std::unique_ptr<SerialLink> link;  // set when error is 0
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;

  // Opens `device` (a device path, "sim", "tcp:HOST:PORT" or
  // "rfc2217:HOST:PORT") raw 8N1
  // without flow control at `baud`, exclusively, and starts buffering.
  virtual SerialOpenResult Open(const std::string& device, int baud) = 0;
};

// A machine with no serial ports at all: every open fails with 54.
class NoSerialPorts : public SerialPorts {
 public:
  SerialOpenResult Open(const std::string&, int) override { return {54, "", nullptr}; }
};

}  // namespace klvd
