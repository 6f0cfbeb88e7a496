// Arbitrary drive bytes as the listing of a receive (DUMP, DUMP TL, PLAY):
// the receive ends within its time-outs and leaves the editor within its
// limits. The first byte chooses the listing and how the bytes arrive; the
// drive's echo of the command is put in front so the listing itself is
// reached.
#include <cstdint>
#include <string>

#include "drivelink/receive.h"
#include "editor/editor_buffer.h"
#include "fuzz/fuzz_kit.h"
#include "screen/runtime_error.h"

using klvd::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  klvd::fuzz::Rig rig;
  klvd::Program& program = rig.program;
  using klvd::DocumentKind;
  static const DocumentKind kTypes[] = {DocumentKind::AllVariables, DocumentKind::TlVariables,
                                        DocumentKind::ScopeData, DocumentKind::AllVariables};
  static const char* const kEchoes[] = {"DUMP\r\n", "DUMP TL\r\n", "PLAY\r\n", ""};
  klvd::SetDocumentType(program, kTypes[mode & 3]);
  std::string bytes = kEchoes[mode & 3];
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  const double spacing = (mode & 0x80) ? 1.0 + (mode & 0x04) : 0.001;
  rig.Feed(bytes, 1 + ((mode >> 3) & 0x0f), spacing);

  const double start = rig.clock.Now();
  int ok = 0;
  try {
    ok = klvd::ReceiveFromDrive(program);
  } catch (const klvd::CommandAbandoned&) {
  }
  const klvd::EditorBuffer& editor = program.editor;
  Require(ok == 0 || ok == 1);
  Require(editor.EditorLineCount >= 1 &&
          editor.EditorLineCount <= klvd::EditorBuffer::EditorMaxLines + 1);
  if (ok == 0) Require(editor.EditorLineCount == 1 && editor.Lines[0].empty());
  // Every byte may take its 4 s, but no more: the receive cannot outlast
  // the input.
  Require(rig.clock.Now() - start < 5.0 + (bytes.size() + 2) * (4.0 + spacing));
  return 0;
}
