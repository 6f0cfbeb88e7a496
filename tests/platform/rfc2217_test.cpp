// The COM-PORT-OPTION client: its telnet codec on its own, and the link
// against a loopback listener of the test's own that plays a server which
// never answers anything (as ser2net on a pty does for modem control).
#include "platform/rfc2217.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/clock_wait.h"
#include "kit/loopback_server.h"
#include "platform/real_clock.h"

namespace klvd {
namespace {

// Checks the telnet codec as plain string-in, string-out code, then the link built on it over a
// real loopback socket. Bytes writes wire sequences by hand, zero bytes included, and Parse splits
// what the client sent into data, option commands and subcommands. Codec tests call Start before
// Decode, because whether a command needs a reply depends on what the client has already offered.
// Link tests open first and accept second, then talk through the server's Send and ReceiveAll.
// Incoming bytes show up in the link some time later, so the tests poll with Eventually rather
// than check once.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Kept as int so they go straight into Bytes and compare with bytes cast to unsigned char. Where
// char is signed, an uncast 0xFF is -1 and would not equal 255.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// What a server sees on its side of the wire: the data, the option commands
// and the COM-PORT-OPTION subcommands with their values.
struct ServerView {
  std::string data;
  std::vector<std::pair<int, int>> commands;            // (WILL/DO/.., option)
  std::vector<std::pair<int, std::string>> subcommands;  // (number, value)
};

// Walks the wire once and expects whole commands: at() throws when a command is cut off at the
// end, which fails the test instead of reading past the string.
ServerView Parse(const std::string& wire) {
  ServerView view;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    const auto c = static_cast<unsigned char>(wire[i]);
    if (c != IAC) {
      view.data += wire[i];
      continue;
    }
    const auto next = static_cast<unsigned char>(wire.at(++i));
    if (next == IAC) {
      view.data += wire[i];
    } else if (next == SB) {
      // Here i stands on SB, so the option is one byte on and the subcommand number two.
      EXPECT_EQ(static_cast<unsigned char>(wire.at(i + 1)), 44);
      const int number = static_cast<unsigned char>(wire.at(i + 2));
      std::string value;
      // The value starts three bytes past SB and ends at the pair IAC SE. An IAC before anything
      // else is an escape: it is skipped and the byte after it taken, so IAC IAC IAC SE gives the
      // single value byte 255 and then the end.
      for (i += 3; !(static_cast<unsigned char>(wire.at(i)) == IAC &&
                     static_cast<unsigned char>(wire.at(i + 1)) == SE);
           ++i) {
        if (static_cast<unsigned char>(wire[i]) == IAC) ++i;
        value += wire[i];
      }
      // Moves from the closing IAC onto SE; the outer loop's own step then leaves the command.
      ++i;
      view.subcommands.push_back({number, value});
    } else {
      // Everything else is taken as a three-byte command with an option, which fits WILL, WONT, DO
      // and DONT but not a two-byte command such as NOP.
      view.commands.push_back({next, static_cast<unsigned char>(wire.at(++i))});
    }
  }
  return view;
}

// The rate as four bytes, highest first: 19200 is 0x4B00 and gives 0, 0, 0x4B, 0. No IAC doubling
// is needed here, as Parse has already undone it.
std::string BaudValue(unsigned rate) {
  return Bytes({static_cast<int>(rate >> 24 & 255), static_cast<int>(rate >> 16 & 255),
                static_cast<int>(rate >> 8 & 255), static_cast<int>(rate & 255)});
}

TEST(TelnetComPort, StartOffersOptionsAndSets8N1AtTheRate) {
  TelnetComPort telnet;
  ServerView view = Parse(telnet.Start(19200));
  EXPECT_EQ(view.data, "");
  EXPECT_EQ(view.commands, (std::vector<std::pair<int, int>>{
                               {WILL, 0}, {WILL, 3}, {WILL, 44}, {DO, 0}, {DO, 3}}));
  // After the rate come data size 8, parity 1 (none) and stop size 1 (one bit). The comparison
  // fixes their order as well as their values.
  EXPECT_EQ(view.subcommands, (std::vector<std::pair<int, std::string>>{
                                  {1, BaudValue(19200)}, {2, "\x08"}, {3, "\x01"}, {4, "\x01"}}));
  // LineSettings gives the subcommands without a Start, rate first; 300 is 0x012C, so its last two
  // bytes are 1 and 44.
  EXPECT_EQ(Parse(TelnetComPort::LineSettings(300)).subcommands.front().second, BaudValue(300));
}

TEST(TelnetComPort, DecodesDataAndAnswersNegotiation) {
  struct Case {
    const char* what;
    std::string received;
    std::string data;
    std::string reply;
  } cases[] = {
      {"plain data", "VER\r\n-->", "VER\r\n-->", ""},
      {"doubled IAC is one 0xFF", Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', 255, 'b'}), ""},
      {"answers to our own offers and requests need no reply",
       Bytes({IAC, DO, 0, IAC, DO, 3, IAC, DO, 44, IAC, WILL, 0, IAC, WILL, 3, 'x'}), "x", ""},
      {"an offer of echo is refused", Bytes({IAC, WILL, 1}), "", Bytes({IAC, DONT, 1})},
      {"a request for an unknown option is refused", Bytes({IAC, DO, 24}), "",
       Bytes({IAC, WONT, 24})},
      {"the server's modem and line state reports are dropped",
       Bytes({'a', IAC, SB, 44, 107, 0, IAC, SE, IAC, SB, 44, 106, 0, IAC, SE, 'b'}), "ab", ""},
      {"a subnegotiation value with a doubled IAC",
       Bytes({IAC, SB, 44, 110, IAC, IAC, IAC, SE, 'z'}), "z", ""},
      {"NOP and go-ahead carry nothing", Bytes({'a', IAC, 241, IAC, 249, 'b'}), "ab", ""},
      {"binary refused both ways: acknowledged once",
       Bytes({IAC, DONT, 0, IAC, WONT, 0}), "", ""},
  };
  for (const Case& c : cases) {
    // A fresh codec for each case, since the option states one case leaves behind would change the
    // replies of the next.
    TelnetComPort telnet;
    telnet.Start(9600);
    std::string reply;
    EXPECT_EQ(telnet.Decode(c.received, &reply), c.data) << c.what;
    EXPECT_EQ(reply, c.reply) << c.what;
  }
}

TEST(TelnetComPort, CommandsSplitAcrossReadsAreKept) {
  const std::string wire = Bytes({'A', IAC, WILL, 1, 'B', IAC, SB, 44, 101, 0, 0, 0x4B, 0,
                                  IAC, SE, 'C', IAC, IAC, 'D'});
  // Both ends are included, so the first or the second read may be empty. The cuts between also
  // fall inside WILL 1, inside the subnegotiation and between the two bytes of a doubled IAC.
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    TelnetComPort telnet;
    telnet.Start(9600);
    std::string reply;
    std::string data = telnet.Decode(wire.substr(0, cut), &reply);
    // The same reply string goes through both calls: the one DONT must survive the second call and
    // must not be repeated by it.
    data += telnet.Decode(wire.substr(cut), &reply);
    EXPECT_EQ(data, Bytes({'A', 'B', 'C', 255, 'D'})) << "cut at " << cut;
    EXPECT_EQ(reply, Bytes({IAC, DONT, 1})) << "cut at " << cut;
    // Subcommand 101 is the server's answer to subcommand 1; its value 0, 0, 0x4B, 0 is 75 * 256 =
    // 19200.
    EXPECT_EQ(telnet.ServerBaud(), 19200) << "cut at " << cut;
  }
}

TEST(TelnetComPort, CarriageReturnFramingFollowsTheBinaryAgreement) {
  TelnetComPort telnet;
  telnet.Start(9600);
  std::string reply;
  // Binary offered and not yet answered: sent as is.
  EXPECT_EQ(telnet.Encode(Bytes({'\r', 255, 0})), Bytes({'\r', 255, 255, 0}));

  // DONT 0 refuses only our sending in binary. From here a CR goes out as CR NUL, while the
  // receiving direction is still undecided.
  telnet.Decode(Bytes({IAC, DONT, 0}), &reply);
  EXPECT_FALSE(telnet.SendingBinary());
  // The explicit length keeps the NUL: V, E, R, CR, NUL are five bytes, where a plain literal
  // would stop at four.
  EXPECT_EQ(telnet.Encode("VER\r"), std::string("VER\r\0", 5));

  // Receiving, CR NUL is a CR until the server sends binary; then NUL is data.
  EXPECT_EQ(telnet.Decode(std::string("a\r\0b", 4), &reply), "a\rb");
  telnet.Decode(Bytes({IAC, WILL, 0}), &reply);
  EXPECT_TRUE(telnet.ReceivingBinary());
  EXPECT_EQ(telnet.Decode(std::string("a\r\0b", 4), &reply), std::string("a\r\0b", 4));
  // Both the DONT and the WILL answered offers of our own, so neither may cause a reply; replying
  // to answers could go round in a loop.
  EXPECT_EQ(reply, "");
}

TEST(TelnetComPort, RenegotiationOfAnAgreedOptionIsAcknowledged) {
  TelnetComPort telnet;
  telnet.Start(9600);
  std::string reply;
  // Settles binary in both directions. These are answers to Start's offers, hence the empty reply.
  telnet.Decode(Bytes({IAC, DO, 0, IAC, WILL, 0}), &reply);
  ASSERT_EQ(reply, "");
  // The same two bytes sequences as a first refusal would need no reply, but here they change an
  // agreed state, so each must be acknowledged with its counterpart.
  telnet.Decode(Bytes({IAC, DONT, 0, IAC, WONT, 0}), &reply);
  EXPECT_EQ(reply, Bytes({IAC, WONT, 0, IAC, DONT, 0}));
  // Decode adds to the reply, so the old acknowledgements must go before the next check.
  reply.clear();
  telnet.Decode(Bytes({IAC, DO, 0, IAC, WILL, 0}), &reply);
  EXPECT_EQ(reply, Bytes({IAC, WILL, 0, IAC, DO, 0}));
}

using Server = test::LoopbackServer;

class Rfc2217LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.listening()); }

  // Open returns before Accept is called because the system completes a TCP connection to a
  // listening socket by itself. The link moves into link_, so the returned reference holds until
  // link_ is reset or the test ends.
  Rfc2217SerialLink& Opened(int baud = 9600) {
    SerialOpenResult opened = Rfc2217SerialLink::Open(server_.Text(), baud);
    EXPECT_EQ(opened.error, 0) << opened.detail;
    link_.reset(static_cast<Rfc2217SerialLink*>(opened.link.release()));
    EXPECT_TRUE(server_.Accept());
    return *link_;
  }

  Server server_{"rfc2217"};
  // Declared after server_ and therefore destroyed before it: the link closes while its server
  // still exists.
  std::unique_ptr<Rfc2217SerialLink> link_;
};

TEST_F(Rfc2217LinkTest, OpenSetsTheRemoteLineWithoutWaitingForAnswers) {
  Rfc2217SerialLink& link = Opened(19200);
  // The server says nothing at all, yet data goes through at once.
  link.Write("VER\r");
  ServerView view = Parse(server_.ReceiveAll());
  EXPECT_EQ(view.data, "VER\r");
  ASSERT_EQ(view.subcommands.size(), 4u);
  EXPECT_EQ(view.subcommands[0], (std::pair<int, std::string>{1, BaudValue(19200)}));
  // Zero means the server has reported no rate; the rate asked for is not passed off as the
  // server's.
  EXPECT_EQ(link.ServerBaud(), 0);
}

TEST_F(Rfc2217LinkTest, RateChangesReachTheServer) {
  Rfc2217SerialLink& link = Opened(9600);
  // Takes the opening negotiation off the wire, so that the later Parse sees only what SetBaud
  // sent.
  server_.ReceiveAll();
  EXPECT_TRUE(link.SetBaud(2400));
  EXPECT_FALSE(link.SetBaud(12345));
  ServerView view = Parse(server_.ReceiveAll());
  ASSERT_FALSE(view.subcommands.empty());
  EXPECT_EQ(view.subcommands.front(), (std::pair<int, std::string>{1, BaudValue(2400)}));
  // One accepted change sends all four line settings, so a count above 4 would mean that 12345
  // sent something too.
  EXPECT_EQ(view.subcommands.size(), 4u) << "nothing is sent for a rate that is refused";

  // The server's report of 2400: 0x09 * 256 + 0x60 = 2304 + 96.
  server_.Send(Bytes({IAC, SB, 44, 101, 0, 0, 0x09, 0x60, IAC, SE}));
  EXPECT_TRUE(Eventually([&] { return link.ServerBaud() == 2400; }));
}

TEST_F(Rfc2217LinkTest, EveryByteValueCrossesBothWays) {
  Rfc2217SerialLink& link = Opened();
  server_.ReceiveAll();
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);

  link.Write(all);
  // Parse folds each doubled IAC into one byte, so equality shows that Write doubled the 255 and
  // altered nothing else.
  EXPECT_EQ(Parse(server_.ReceiveAll()).data, all);

  // The server has to double the 255 as well, which makes 257 bytes on the wire for 256 of data.
  std::string wire;
  for (char c : all) {
    wire += c;
    if (static_cast<unsigned char>(c) == IAC) wire += c;
  }
  // Negotiation mixed in is answered and taken out.
  server_.Send(Bytes({IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 1}) + wire);
  // Waiting counts decoded data: 256, without the second IAC and the nine negotiation bytes.
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == all.size(); }));
  EXPECT_EQ(link.Read(1000), all);
  // WILL 0 and DO 0 answer our own offers; only the unasked offer of option 1 gets a reply.
  EXPECT_EQ(Parse(server_.ReceiveAll()).commands, (std::vector<std::pair<int, int>>{{DONT, 1}}));
}

TEST_F(Rfc2217LinkTest, FlushDropsDecodedAndWaitingData) {
  Rfc2217SerialLink& link = Opened();
  server_.Send("stale");
  // Without this wait the bytes could arrive after the Flush and survive it.
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 5; }));
  link.Flush();
  EXPECT_EQ(link.Waiting(), 0u);
  server_.Send("new");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 3; }));
  EXPECT_EQ(link.Read(10), "new");
}

TEST_F(Rfc2217LinkTest, ReconnectSendsTheCurrentSettingsAgain) {
  Rfc2217SerialLink& link = Opened(9600);
  link.SetBaud(19200);
  server_.ReceiveAll();
  const int port = server_.port();
  // The listener goes first; otherwise the link could reconnect at once, before the test has seen
  // the loss.
  server_.StopListening();
  server_.Drop();
  std::vector<std::string> notices;
  // TakeNotices hands each notice out once, so they are collected across polls and count is the
  // total so far, not the number of new ones.
  auto noticesUntil = [&](std::size_t count) {
    return Eventually([&] {
      for (std::string& n : link.TakeNotices()) notices.push_back(n);
      return notices.size() >= count;
    });
  };
  ASSERT_TRUE(noticesUntil(1));
  EXPECT_EQ(notices[0], server_.Text() + " DISCONNECTED");

  server_.Listen(port);
  ASSERT_TRUE(server_.listening());
  ASSERT_TRUE(server_.Accept());
  ASSERT_TRUE(noticesUntil(2));
  EXPECT_EQ(notices[1], server_.Text() + " RECONNECTED");
  ServerView view = Parse(server_.ReceiveAll());
  EXPECT_EQ(view.commands.size(), 5u);
  ASSERT_FALSE(view.subcommands.empty());
  // The rate set last, 19200, and not the 9600 given at open.
  EXPECT_EQ(view.subcommands.front(), (std::pair<int, std::string>{1, BaudValue(19200)}));

  // The new connection's negotiation starts afresh: our offers are answered
  // without a reply, and data flows.
  server_.Send(Bytes({IAC, DO, 0, IAC, WILL, 0}) + "-->");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 3; }));
  EXPECT_EQ(link.Read(3), "-->");
  EXPECT_EQ(server_.ReceiveAll(), "");
}

// A server that drops every connection the moment it takes it: the reader
// loses the connection right at open, and reconnects, while Open is still
// running. Run under ThreadSanitizer this shows the link is complete before
// its reader starts.
TEST(Rfc2217LinkOpen, ServerThatDropsAtOnceMeetsACompleteLinkEveryTime) {
  Server server("rfc2217");
  ASSERT_TRUE(server.listening());
  std::atomic<bool> stop{false};
  std::thread dropper([&] {
    while (!stop) {
      if (server.Accept()) server.Drop();
    }
  });
  for (int i = 0; i < 40; ++i) {
    SerialOpenResult opened = Rfc2217SerialLink::Open(server.Text(), 9600);
    ASSERT_EQ(opened.error, 0) << "open " << i << ": " << opened.detail;
    // The connection may already be lost here. Nothing is checked about the results; the calls
    // only have to work on such a link.
    opened.link->Write("X");
    opened.link->Waiting();
  }
  stop = true;
  // The dropper's last wait ends with one more connection.
  SerialOpenResult last = Rfc2217SerialLink::Open(server.Text(), 9600);
  // The dropper uses the same server object, so it must have ended before this thread accepts on
  // it. The last link stays alive meanwhile and can reconnect.
  dropper.join();
  ASSERT_EQ(last.error, 0) << last.detail;

  // The connection after such a loss is negotiated in full.
  ASSERT_TRUE(server.Accept());
  ServerView view = Parse(server.ReceiveAll());
  EXPECT_EQ(view.commands.size(), 5u);
  ASSERT_FALSE(view.subcommands.empty());
  EXPECT_EQ(view.subcommands.front(), (std::pair<int, std::string>{1, BaudValue(9600)}));
}

// Covers a missing host, a missing port, port 0, another kind of text, and a good address with a
// rate that is not supported.
TEST(Rfc2217LinkOpen, MalformedTextOrRateIsError5) {
  struct Case {
    std::string text;
    int baud;
  } cases[] = {{"rfc2217:", 9600},
               {"rfc2217:host", 9600},
               {"rfc2217:host:0", 9600},
               {"tcp:127.0.0.1:3333", 9600},
               {"rfc2217:127.0.0.1:3333", 12345}};
  for (const Case& c : cases) {
    SerialOpenResult opened = Rfc2217SerialLink::Open(c.text, c.baud);
    EXPECT_EQ(opened.error, 5) << c.text;
    EXPECT_EQ(opened.link, nullptr) << c.text;
  }
  EXPECT_EQ(Rfc2217SerialLink::Open("rfc2217:host", 9600).detail,
            "rfc2217:host IS NOT rfc2217:HOST:PORT");
  // The prefix counts in any case, but its colon is required.
  EXPECT_TRUE(IsRfc2217Text("RFC2217:x:1"));
  EXPECT_FALSE(IsRfc2217Text("rfc2217"));
}

}  // namespace
}  // namespace klvd
