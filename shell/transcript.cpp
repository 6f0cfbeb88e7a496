/*
 * Records terminal output in an append-only file, one finished line at a time. Text fed in passes
 * through the line printer, and each line that comes out is converted to UTF-8, stamped if wanted
 * and appended. The time is taken when a line begins, not when it ends, so it is kept between Feed
 * calls. Closing writes the unfinished line and makes later feeds do nothing.
 */
#include "shell/transcript.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <utility>

#include "base/text.h"
#include "platform/cp437.h"
#include "screen/ui.h"
#include "shell/exit_status.h"

namespace klvd {

std::string TranscriptText(std::string_view windowLine) {
  std::string text;
  text.reserve(windowLine.size());
  for (char c : windowLine) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
      text += c;
    } else {
      AppendUtf8(text, Cp437ToUnicode(code));
    }
  }
  return text;
}

std::string TranscriptTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since = when.time_since_epoch();
  const std::time_t whole = duration_cast<seconds>(since).count();
  // Both parts come from the same instant, so the milliseconds always belong to the second printed
  // before them.
  const long long millis = duration_cast<milliseconds>(since).count() % 1000;
  std::tm local{};
  localtime_r(&whole, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return stamp;
}

std::unique_ptr<Transcript> Transcript::Open(const std::string& path, bool timestamps,
                                             std::string* error, Clock now) {
  std::unique_ptr<AppendFile> file = AppendFile::Open(path, error);
  if (file == nullptr) return nullptr;
  // An empty function would throw when called, so the system clock takes its place here.
  if (!now) now = [] { return std::chrono::system_clock::now(); };
  return std::unique_ptr<Transcript>(new Transcript(std::move(file), timestamps, std::move(now)));
}

Transcript::Transcript(std::unique_ptr<AppendFile> file, bool timestamps, Clock now)
    : file_(std::move(file)), timestamps_(timestamps), now_(std::move(now)) {}

void Transcript::Feed(std::string_view windowText) {
  if (closed_ || windowText.empty()) return;
  if (!lineStarted_) {
    lineStart_ = now_();
    lineStarted_ = true;
  }
  // The first finished line gets the time kept from when it began, perhaps in an earlier call;
  // each further line in the same text began when the one before it ended. Feeding "AB" and later
  // "C\n" writes ABC with the time of "AB".
  for (const std::string& line : printer_.Feed(windowText)) {
    WriteLine(lineStart_, line);
    lineStart_ = now_();
  }
  // After a closing line feed nothing of the next line has been shown yet.
  lineStarted_ = windowText.back() != '\n';
}

// Can be called again: the partial line is written once, and each call returns the file's error
// state.
int Transcript::Close() {
  if (!closed_) {
    const std::string partial = printer_.TakePartial();
    if (!partial.empty()) WriteLine(lineStart_, partial);
    closed_ = true;
  }
  return file_->Error();
}

void Transcript::Attach(Ui& ui) {
  // The earlier observer is moved into the new one, so attaching several transcripts builds a
  // chain in which each calls the one before it first.
  ui.TerminalEcho = [this, before = std::move(ui.TerminalEcho)](std::string_view text) {
    if (before) before(text);
    Feed(text);
  };
}

void Transcript::WriteLine(std::chrono::system_clock::time_point when, const std::string& line) {
  std::string out;
  if (timestamps_) {
    out = TranscriptTimestamp(when);
    if (!line.empty()) out += ' ';
  }
  out += TranscriptText(line);
  out += '\n';
  file_->Append(out);
}

bool OpenTranscriptOption(const std::string& path, bool timestamps,
                          std::unique_ptr<Transcript>& transcript) {
  // No path means no transcript was asked for, which is success; the pointer is left as it was.
  if (path.empty()) return true;
  std::string error;
  transcript = Transcript::Open(path, timestamps, &error);
  if (transcript != nullptr) return true;
  std::cerr << "kelvadrome: " << OutsideText(error) << '\n';
  return false;
}

int CloseTranscriptOption(Transcript* transcript, int status) {
  if (transcript == nullptr) return status;
  if (const int error = transcript->Close(); error != 0) {
    std::cerr << "kelvadrome: the transcript " << OutsideText(transcript->Path())
              << " could not be written in full: " << std::strerror(error) << '\n';
    // A status that already reports another failure is kept.
    if (status == kExitOk) status = kExitFileProblem;
  }
  return status;
}

}  // namespace klvd
