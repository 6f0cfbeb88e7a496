// The network serial link against a loopback listener of the test's own,
// standing in for a serial server in raw mode.
#include "platform/serial_tcp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock_wait.h"
#include "kit/loopback_server.h"
#include "platform/real_clock.h"

namespace klvd {
namespace {

using Server = test::LoopbackServer;

// Runs the raw TCP link against a loopback server: bytes both ways, address forms, open errors,
// loss and reconnection, and waking the clock. Opened connects and then accepts, leaving the link
// in link_, and NoticesUntil gathers the link's notices while it polls. Tests of a lost connection
// stop the listener before dropping the connection, so that the link cannot reconnect until Listen
// is called again on the same port.
class TcpLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.listening()); }

  TcpSerialLink& Opened(const std::string& text) {
    SerialOpenResult opened = TcpSerialLink::Open(text, 9600);
    EXPECT_EQ(opened.error, 0) << opened.detail;
    link_.reset(static_cast<TcpSerialLink*>(opened.link.release()));
    EXPECT_TRUE(server_.Accept());
    return *link_;
  }

  // TakeNotices empties the link's list, so notices_ keeps the history. The count is a total for
  // the whole test: after one notice, waiting for the next takes 2.
  std::vector<std::string> NoticesUntil(std::size_t count) {
    EXPECT_TRUE(Eventually([&] {
      for (std::string& n : link_->TakeNotices()) notices_.push_back(n);
      return notices_.size() >= count;
    }));
    return notices_;
  }

  Server server_{"tcp"};
  // Destroyed before server_, being declared after it, so the link closes first.
  std::unique_ptr<TcpSerialLink> link_;
  std::vector<std::string> notices_;
};

TEST_F(TcpLinkTest, CarriesEveryByteBothWays) {
  TcpSerialLink& link = Opened(server_.Text());
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  server_.Send(all);
  // Raw mode has no escapes: 256 bytes sent are 256 waiting, with 255 and zero among them.
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == all.size(); }));
  EXPECT_EQ(link.Read(1000), all);

  link.Write(all);
  EXPECT_EQ(server_.Receive(all.size()), all);
  EXPECT_TRUE(link.TakeNotices().empty());
}

TEST_F(TcpLinkTest, AcceptsAnyCaseBracketsAndNames) {
  for (const std::string& text :
       {"TCP:127.0.0.1:" + std::to_string(server_.port()),
        "tcp:localhost:" + std::to_string(server_.port()),
        "tcp:[127.0.0.1]:" + std::to_string(server_.port())}) {
    SerialOpenResult opened = TcpSerialLink::Open(text, 9600);
    EXPECT_EQ(opened.error, 0) << text << ": " << opened.detail;
    EXPECT_TRUE(server_.Accept()) << text;
    // Each round makes its own connection; dropping this one clears the way for the next Accept.
    server_.Drop();
  }
}

TEST_F(TcpLinkTest, RateChangesAreAcceptedAndSendNothing) {
  TcpSerialLink& link = Opened(server_.Text());
  EXPECT_TRUE(link.SetBaud(19200));
  EXPECT_TRUE(link.SetBaud(300));
  EXPECT_FALSE(link.SetBaud(12345));
  // Anything sent for the changes would arrive before this.
  link.Write("X");
  // TCP keeps the order, so X as the first byte shows that nothing was sent before it.
  EXPECT_EQ(server_.Receive(1), "X");
}

// The port must be a plain number from 1 to 65535, and a host containing colons needs a complete
// pair of brackets: a:b:3333 is refused rather than split at a guess.
TEST(TcpLinkOpen, MalformedTextOrRateIsError5) {
  struct Case {
    std::string text;
    int baud;
  } cases[] = {{"tcp:", 9600},          {"tcp:host", 9600},       {"tcp::3333", 9600},
               {"tcp:host:", 9600},     {"tcp:host:0", 9600},     {"tcp:host:65536", 9600},
               {"tcp:host:12a", 9600},  {"tcp:a:b:3333", 9600},   {"tcp:[::1:3333", 9600},
               {"tcp:[::1]3333", 9600}, {"tcp:[]:3333", 9600},    {"tcp:host:-1", 9600},
               {"tcp:127.0.0.1:3333", 12345}};
  for (const Case& c : cases) {
    SerialOpenResult opened = TcpSerialLink::Open(c.text, c.baud);
    EXPECT_EQ(opened.error, 5) << c.text;
    EXPECT_EQ(opened.link, nullptr) << c.text;
  }
  EXPECT_EQ(TcpSerialLink::Open("tcp:host:12a", 9600).detail, "tcp:host:12a IS NOT tcp:HOST:PORT");
}

TEST(TcpLinkOpen, NoServerIsError54WithTheReason) {
  int port;
  {
    // The inner scope closes the listener, leaving a port number that was valid a moment ago and
    // now refuses connections.
    Server closed{"tcp"};  // a port just freed: nobody listens there now
    port = closed.port();
  }
  SerialOpenResult refused = TcpSerialLink::Open("tcp:127.0.0.1:" + std::to_string(port), 9600);
  EXPECT_EQ(refused.error, 54);
  EXPECT_EQ(refused.detail, "CONNECTION REFUSED BY 127.0.0.1:" + std::to_string(port));

  // The .invalid domain is reserved and never resolves, so this fails at the name lookup and not
  // at the connection.
  SerialOpenResult unknown = TcpSerialLink::Open("tcp:no-such-host.invalid:3333", 9600);
  EXPECT_EQ(unknown.error, 54);
  EXPECT_EQ(unknown.detail, "CANNOT FIND HOST no-such-host.invalid");
}

TEST_F(TcpLinkTest, LostConnectionActsAsUnpluggedAndReconnectsWhenTheServerIsBack) {
  TcpSerialLink& link = Opened(server_.Text());
  int port = server_.port();
  server_.StopListening();
  server_.Send("stale");
  // The bytes must be in the link before the drop, so that the later zero shows they were
  // discarded.
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 5; }));
  server_.Drop();

  EXPECT_EQ(NoticesUntil(1), std::vector<std::string>{server_.Text() + " DISCONNECTED"});
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(link.Waiting(), 0u);
  // Writing to a closed socket can raise SIGPIPE, which by default ends the process; several
  // writes give it the chance.
  for (int i = 0; i < 3; ++i) link.Write("dropped, and no SIGPIPE\r");
  // Two and a half intervals leave time for repeated attempts against the closed port.
  std::this_thread::sleep_for(std::chrono::duration<double>(kReopenInterval * 2.5));
  EXPECT_TRUE(link.TakeNotices().empty()) << "refused reconnects stay silent";

  server_.Listen(port);
  ASSERT_TRUE(server_.listening());
  ASSERT_TRUE(server_.Accept());
  EXPECT_EQ(NoticesUntil(2), (std::vector<std::string>{server_.Text() + " DISCONNECTED",
                                                       server_.Text() + " RECONNECTED"}));
  EXPECT_TRUE(link.Connected());
  server_.Send("-->");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 3; }));
  EXPECT_EQ(link.Read(3), "-->");
  link.Write("VER\r");
  // Had the writes made during the loss been kept, their text would arrive here ahead of VER.
  EXPECT_EQ(server_.Receive(4), "VER\r");
}

TEST_F(TcpLinkTest, ClockWaitEndsWhenDataArrives) {
  TcpSerialLink& link = Opened(server_.Text());
  RealClock clock;
  clock.AddWakeSource(&link);
  std::thread far([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server_.Send("x");
  });
  // The data comes after about 50 ms and the limit is 30 s, so a result under 20 tells a wake-up
  // from a timeout even on a slow machine.
  const double took = WaitForData(clock, link, 30);
  far.join();
  clock.RemoveWakeSource(&link);
  EXPECT_EQ(link.Waiting(), 1u);
  EXPECT_LT(took, 20) << "the wait ran to its deadline";
}

TEST_F(TcpLinkTest, ClosesCleanlyWhileReconnecting) {
  Opened(server_.Text());
  server_.StopListening();
  server_.Drop();
  // Waits until the loss is noticed, so that the reset meets a link that is trying to reconnect
  // and has to stop that to finish.
  NoticesUntil(1);
  link_.reset();
  SUCCEED();
}

}  // namespace
}  // namespace klvd
