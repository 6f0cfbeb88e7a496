#include "platform/logging_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/files.h"
#include "platform/termination.h"

namespace klvd {

std::string EscapeLogBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x9b is negative and would index before kHex; the
    // unsigned copy gives 9 and 11, hence \x9b.
    const unsigned char code = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      default:
        if (code >= 32 && code <= 126) {
          text += c;
        } else {
          text += "\\x";
          text += kHex[code >> 4];
          text += kHex[code & 15];
        }
        break;
    }
  }
  return text;
}

std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view direction,
                          std::string_view text) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
  long long millis = sinceEpoch.count() % 1000;
  long long seconds = sinceEpoch.count() / 1000;
  // Example: -1 ms divides to 0 s and -1 ms; the step makes it -1 s and 999 ms, printed as
  // 1969-12-31T23:59:59.999Z.
  if (millis < 0) {  // before 1970: floor, not truncate
    millis += 1000;
    --seconds;
  }
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  std::string line = stamp;
  line += ' ';
  line += direction;
  line += ' ';
  line += text;
  return line;
}

std::unique_ptr<SerialLog> SerialLog::Open(const std::string& path, std::string* error) {
  // A FIFO that nobody reads is refused at once instead of holding the
  // program before it starts; writes then block as usual, so a slow reader
  // loses nothing.
  const int fd =
      OpenWithoutWaiting(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (error != nullptr) *error = "cannot open the log file " + path + ": " + SaveErrorText(errno);
    return nullptr;
  }
  return std::unique_ptr<SerialLog>(new SerialLog(fd, path));
}

SerialLog::SerialLog(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  // The terminate signals are the main thread's business.
  TerminateSignalsBlocked blocked;
  // A thread inherits its creator's signal mask, so it must start while `blocked` is in scope.
  // Starting it in the body also means the mutex, queue and flags it uses are already constructed.
  writer_ = std::thread([this] { WriterLoop(); });
}

SerialLog::~SerialLog() { Close(); }

void SerialLog::Sent(std::string_view bytes) {
  if (!bytes.empty()) Queue('>', bytes);
}

void SerialLog::Received(std::string_view bytes) {
  if (!bytes.empty()) Queue('<', bytes);
}

void SerialLog::Note(std::string_view text) { Queue('-', text); }

void SerialLog::Queue(char kind, std::string_view bytes) {
  // The time and the copy are taken before locking, so the stamp doesn't include a wait for the
  // mutex and the lock is held just for the append.
  Entry entry{std::chrono::system_clock::now(), kind, std::string(bytes)};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once closing_ is set the writer may already have taken its last batch, so a later entry is
    // dropped instead of being left in the queue.
    if (closing_) return;
    queue_.push_back(std::move(entry));
  }
  wake_.notify_one();
}

int SerialLog::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return error_;
    closing_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
  // The writer has ended by now, so the descriptor is no longer in use and error_ can be read
  // without the lock. A failed close is reported just when no write failed earlier, keeping the
  // first error.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  closed_ = true;
  return error_;
}

namespace {

// Chunks that follow each other this closely, in the same direction, share
// a line until a line end: a listing read one character at a time is one
// line per drive line, not one per byte.
constexpr auto kJoinGap = std::chrono::milliseconds(100);
// Counted in raw bytes before escaping and tested after a chunk is added, so 200 held bytes plus a
// chunk of 100 give one line of 300.
constexpr std::size_t kLongestJoin = 256;

}  // namespace

void SerialLog::WriterLoop() {
  std::vector<Entry> batch;
  std::string text;
  Entry held;  // the line being joined, kind 0 when none
  held.kind = 0;
  std::chrono::system_clock::time_point heldLast;
  // Moves the held line into `text` and marks it empty by kind 0; with nothing held it does
  // nothing, so callers needn't check. The stamp is that of the line's first chunk.
  auto emit = [&] {
    if (held.kind == 0) return;
    const char* direction = held.kind == '>' ? "->" : held.kind == '<' ? "<-" : "--";
    const std::string body = held.kind == '-' ? held.bytes : EscapeLogBytes(held.bytes);
    text += FormatLogLine(held.when, direction, body);
    text += '\n';
    held.kind = 0;
  };
  for (;;) {
    bool last = false;
    bool quiet = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto ready = [this] { return closing_ || !queue_.empty(); };
      // With no line held there is nothing to time out, so the thread sleeps until woken. With one
      // held, a wait that ends without new entries or closing sets `quiet`, which releases the
      // unfinished line below.
      if (held.kind == 0) {
        wake_.wait(lock, ready);
      } else {
        quiet = !wake_.wait_for(lock, kJoinGap, ready);
      }
      // batch was cleared at the end of the last round, so the swap leaves queue_ empty. Reading
      // closing_ under the same lock makes a `last` batch complete, since Queue refuses entries
      // from then on.
      batch.swap(queue_);
      last = closing_;
    }
    text.clear();
    for (Entry& entry : batch) {
      const auto when = entry.when;
      // The gap runs from the previous chunk, not from the line's start: chunks at 0, 80 and 160
      // ms share a line although it spans more than 100 ms.
      const bool joins = held.kind != 0 && entry.kind == held.kind && entry.kind != '-' &&
                         when - heldLast < kJoinGap;
      if (joins) {
        held.bytes += entry.bytes;
      } else {
        emit();
        held = std::move(entry);
      }
      heldLast = when;
      // The last byte alone decides, so a line end in the middle of a chunk does not split it.
      const char end = held.bytes.empty() ? 0 : held.bytes.back();
      const bool lineEnd = held.kind == '-' || (held.kind == '>' && end == '\r') ||
                           (held.kind == '<' && end == '\n');
      if (lineEnd || held.bytes.size() >= kLongestJoin) emit();
    }
    batch.clear();
    if (quiet || last) emit();
    // After a failed write nothing more is written: a log with a hole in the
    // middle would read as if those bytes had never crossed the line.
    std::size_t done = 0;
    // write may take fewer bytes than asked, so `done` advances until all are out; an interrupted
    // call is repeated.
    while (error_ == 0 && done < text.size()) {
      const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
      } else {
        done += static_cast<std::size_t>(wrote);
      }
    }
    // After a write error the loop still runs on, emptying the queue without writing, so memory
    // doesn't grow and Close can still join.
    if (last) return;
  }
}

namespace {

class LoggingLink : public SerialLink {
 public:
  LoggingLink(std::unique_ptr<SerialLink> link, SerialLog& log)
      : link_(std::move(link)), log_(log) {}
  // The body runs before link_ is destroyed, so the note is queued ahead of the real link's own
  // teardown.
  ~LoggingLink() override { log_.Note("closed"); }

  std::size_t Waiting() override { return link_->Waiting(); }
  std::string Read(std::size_t n) override {
    std::string bytes = link_->Read(n);
    log_.Received(bytes);
    return bytes;
  }
  void Write(std::string_view bytes) override {
    // Logged before the write, so a quick answer can't get into the queue ahead of the command
    // that caused it.
    log_.Sent(bytes);
    link_->Write(bytes);
  }
  void Flush() override {
    // What is thrown away was received all the same; the log shows it.
    const std::size_t waiting = link_->Waiting();
    if (waiting > 0) log_.Received(link_->Read(waiting));
    link_->Flush();
  }
  bool Overrun() override { return link_->Overrun(); }
  bool SetBaud(int baud) override {
    const bool set = link_->SetBaud(baud);
    log_.Note((set ? "rate set to " : "rate could not be set to ") + std::to_string(baud) +
              " baud");
    return set;
  }
  std::vector<std::string> TakeNotices() override {
    std::vector<std::string> notices = link_->TakeNotices();
    for (const std::string& notice : notices) log_.Note(notice);
    // After the notices: a reconnect's set-up is noted after "RECONNECTED".
    // The reader sets a reopened device up before it gives that notice, so
    // set-up lines taken without a notice wait for it.
    if (!notices.empty()) NoteSetUp();
    return notices;
  }
  // The set-up lines of the link's latest open, for the log alone.
  void NoteSetUp() {
    for (const std::string& note : link_->TakeLogNotes()) log_.Note(note);
  }

 private:
  std::unique_ptr<SerialLink> link_;
  SerialLog& log_;
};

}  // namespace

SerialOpenResult LoggingSerialPorts::Open(const std::string& device, int baud) {
  SerialOpenResult opened = inner_.Open(device, baud);
  // Without a log the link goes back unwrapped, so its calls carry no extra cost.
  if (log_ == nullptr) return opened;
  const std::string where = device + " at " + std::to_string(baud) + " baud";
  if (opened.link == nullptr) {
    std::string note = "could not open " + where + " (error " + std::to_string(opened.error) + ")";
    if (!opened.detail.empty()) note += ": " + opened.detail;
    log_->Note(note);
    return opened;
  }
  log_->Note("opened " + where);
  auto logged = std::make_unique<LoggingLink>(std::move(opened.link), *log_);
  // Called while the pointer still has the LoggingLink type, as SerialLink has no such method
  // here; the set-up lines thus follow the "opened" note.
  logged->NoteSetUp();
  opened.link = std::move(logged);
  return opened;
}

}  // namespace klvd
