/*
 * Checks how the document type decides the extension, description and current name, and what
 * counts as an empty editor. The type cases build a new bench each time, so nothing carries over
 * from one to the next. The buffer checks work on a single EditorBuffer in sequence, so they
 * depend on the steps before them.
 */
#include "editor/editor_buffer.h"

#include <gtest/gtest.h>

#include "kit/test_platform.h"

namespace klvd {
namespace {

TEST(SetDocumentType, DerivesExtensionAndDescriptionAndStripsTheName) {
  struct Case { const char* code; const char* name; const char* type; const char* extension;
                const char* description; const char* nameAfter; };
  const Case cases[] = {
      {"1", "MOTOR.TXT", "1", "HXP", "HX PROGRAM", "MOTOR"},
      {"2", "A.B.C", "2", "DVA", "ALL VARIABLES", "A"},
      {"3", "CAP", "3", "DCA", "CAPTURE DATA", "CAP"},
      {"4", "TL.DTL", "4", "DTL", "TL VARIABLES", "TL"},
      {"5", "notes.txt", "5", "*", "GENERAL", "notes.txt"},
      {"6", "RUN1.CSV", "6", "CSV", "SCOPE DATA", "RUN1"},
      {"9", "KEEP.ME", "0", "DVA", "ALL VARIABLES", "KEEP.ME"},  // unknown: only the code changes
  };
  for (const Case& c : cases) {
    test::TestBench bench;
    bench.program.editor.CurrentFileName = c.name;
    // A name is cut at its first dot, A.B.C to A, while type 5 and an unknown code leave it whole.
    SetDocumentType(bench.program, DocumentKindFromCode(c.code));
    const EditorBuffer& e = bench.program.editor;
    EXPECT_EQ(DocumentCode(e.DocumentType), c.type) << c.code;
    EXPECT_EQ(e.FileExtension, c.extension) << c.code;
    EXPECT_EQ(e.TypeDescription, c.description) << c.code;
    EXPECT_EQ(e.CurrentFileName, c.nameAfter) << c.code;
  }
}

TEST(EditorBuffer, ClearAndEmptiness) {
  EditorBuffer editor;
  EXPECT_TRUE(IsEditorEmpty(editor));
  editor.Lines[0] = "X";
  EXPECT_FALSE(IsEditorEmpty(editor));
  editor.Lines[0] = "";
  editor.EditorLineCount = 2;
  EXPECT_FALSE(IsEditorEmpty(editor));  // two empty lines are text
  editor.EditorModified = true;
  editor.DisplayName = "SAMPLE";
  ClearEditor(editor);
  EXPECT_TRUE(IsEditorEmpty(editor));
  EXPECT_FALSE(editor.EditorModified);
  EXPECT_EQ(editor.DisplayName, "");
  // Clearing empties the lines but keeps the fixed number of slots.
  EXPECT_EQ(editor.Lines.size(), 2002u);
}

}  // namespace
}  // namespace klvd
