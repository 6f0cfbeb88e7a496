// Arbitrary bytes as an editor file: the load keeps the editor's rules, and
// a save of what was loaded loads back as the same text.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_files.h"
#include "fuzz/fuzz_kit.h"

using klvd::fuzz::Require;

namespace {

// Entries of Lines at or past EditorLineCount are left out, so they take no part in the
// comparison.
std::vector<std::string> TextOf(const klvd::EditorBuffer& editor) {
  return {editor.Lines.begin(), editor.Lines.begin() + editor.EditorLineCount};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = klvd::fuzz::ScratchDir() + "INPUT.DVA";
  const std::string copy = klvd::fuzz::ScratchDir() + "COPY.DVA";
  {
    // The inner block closes the stream, so the bytes are written out before the load opens the
    // file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  klvd::fuzz::Rig rig;
  klvd::Program& program = rig.program;
  program.editor.CurrentFileName = path;
  Require(klvd::LoadEditorFile(program, path));
  const klvd::EditorBuffer& editor = program.editor;
  // Even an empty input must leave one line, which keeps the EditorLineCount - 1 given to the save
  // from going below 0.
  Require(editor.EditorLineCount >= 1 &&
          editor.EditorLineCount <= klvd::EditorBuffer::EditorMaxLines + 1);
  for (const std::string& line : TextOf(editor)) {
    Require(line.find_first_of("\r\n\t") == std::string::npos);
    Require(line.empty() || line.back() != ' ');
  }
  // Copied by value because editor refers to the same buffer the second load fills; a reference
  // would compare the text with itself.
  std::vector<std::string> loaded = TextOf(editor);
  Require(klvd::SaveEditorFile(program, copy, 0, editor.EditorLineCount - 1));
  Require(klvd::LoadEditorFile(program, copy));
  Require(TextOf(program.editor) == loaded);
  return 0;
}
