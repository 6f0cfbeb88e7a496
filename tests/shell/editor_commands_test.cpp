#include "shell/editor_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "scope/save_to_disk.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"
#include "shell/commands.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

const int kEsc = 27;

// A bench whose current directory is a fresh temporary folder.
class EditorCommandsTest : public ::testing::Test {
 protected:
  EditorCommandsTest()
      : dir(fs::temp_directory_path() / ("klvd-editcmd-" + std::to_string(getpid()))),
        old(fs::current_path()) {
    fs::create_directories(dir);
    fs::current_path(dir);
    p.colors.NormalAttr = 0x1F;
    p.colors.ReverseAttr = 0x70;
    TerminalReset(p);
    SetDocumentType(p, DocumentKind::AllVariables);
  }
  ~EditorCommandsTest() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  static std::string Read(const fs::path& path) { return test::ReadBytes(path); }
  void SetText(std::initializer_list<const char*> lines) {
    int i = 0;
    for (const char* line : lines) p.editor.Lines[i++] = line;
    p.editor.EditorLineCount = i;
  }

  test::TestBench bench;
  Program& p = bench.program;
  fs::path dir;
  fs::path old;
};

TEST_F(EditorCommandsTest, CheckEditorModifiedAnswers) {
  // Not modified: nothing asked (no key is read).
  CheckEditorModified(p);

  // Modified but empty: only the message.
  p.editor.EditorModified = true;
  // Watch has to come before the call, because the message is gone from the screen once the key
  // has closed it.
  bench.display.Watch("SORRY - THE BUFFER IS EMPTY !");
  bench.Key(13);
  CheckEditorModified(p);
  EXPECT_GE(bench.display.TimesShown("SORRY - THE BUFFER IS EMPTY !"), 1);
  EXPECT_TRUE(p.editor.EditorModified);

  SetText({"VKP 1"});
  bench.Key(kEsc);
  CheckEditorModified(p);
  EXPECT_TRUE(p.editor.EditorModified);  // Esc changes nothing

  // N discards the changes: the flag is cleared and no file is written, whereas Esc above left the
  // flag set so the question can come again.
  bench.Key('N');
  CheckEditorModified(p);
  EXPECT_FALSE(p.editor.EditorModified);
  EXPECT_FALSE(fs::exists("SAMPLE.DVA"));
}

TEST_F(EditorCommandsTest, YesSavesThroughTheFileDialogWithTheTypesExtension) {
  SetText({"VKP 1", "VKI 2"});
  p.editor.EditorModified = true;
  bench.Keys({'Y', 13});  // yes, then accept the offered name in the dialog
  CheckEditorModified(p);
  // Each line is written with CR LF, including the last one.
  EXPECT_EQ(Read(dir / "SAMPLE.DVA"), "VKP 1\r\nVKI 2\r\n");
  EXPECT_FALSE(p.editor.EditorModified);
  EXPECT_EQ(p.editor.CurrentFileName, "SAMPLE.DVA");
  EXPECT_EQ(p.editor.DisplayName, "SAMPLE.DVA");
  std::string window;
  for (int r = 2; r <= 24; ++r) window += bench.Row(r) + "\n";
  EXPECT_NE(window.find("** SAVING ALL VARIABLES TO DISK **"), std::string::npos) << window;
  EXPECT_NE(window.find("ALL VARIABLES SAVED TO DISK FILENAME -> SAMPLE.DVA"), std::string::npos);
}

// Only a document type that takes any file ("*") lets a wildcard name typed
// into the save dialog become its mask.
TEST_F(EditorCommandsTest, ATypedWildcardBecomesTheSaveDialogsMaskOnlyForAnyFile) {
  std::ofstream("one.bak", std::ios::binary) << "x";
  const std::string newMask = " 1 *.BAK Files found";
  bench.display.Watch(newMask);
  struct Case {
    DocumentKind type;
    bool maskChanges;
  };
  for (const Case& c :
       {Case{DocumentKind::General, true}, Case{DocumentKind::DriveProgram, false}}) {
    SCOPED_TRACE(DocumentCode(c.type));
    SetDocumentType(p, c.type);
    SetText({"VKP 1"});
    const int before = bench.display.TimesShown(newMask);
    bench.Type("*.BAK\r");
    bench.Key(kEsc);
    EXPECT_FALSE(SaveToDisk(p));
    EXPECT_EQ(bench.display.TimesShown(newMask) > before, c.maskChanges);
  }
}

// The menus' Save of variables: an empty buffer is refused with a box and
// nothing is written; a buffer with text goes to disk by the file dialog.
TEST_F(EditorCommandsTest, TheVariablesMenusSaveRefusesAnEmptyBuffer) {
  const std::string refusal = "SORRY - THE BUFFER IS EMPTY !";
  bench.display.Watch(refusal);
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "with text");
    ClearEditor(p.editor);
    if (!empty) SetText({"KP=1"});
    bench.Key(13);  // closes the box, or accepts the name offered
    const int refusedBefore = bench.display.TimesShown(refusal);
    ASSERT_NE(FindCommand(14), nullptr);
    EXPECT_EQ(FindCommand(14)->then, BarMenu::None);
    FindCommand(14)->run(p);
    EXPECT_EQ(bench.display.TimesShown(refusal) > refusedBefore, empty);
    EXPECT_EQ(fs::exists(dir / "SAMPLE.DVA"), !empty);
  }
}

TEST_F(EditorCommandsTest, SaveToDiskRefusesTlDataWithoutTheDriveNameAndWritesScopeTime) {
  SetDocumentType(p, DocumentKind::TlVariables);
  SetText({"; SOMETHING ELSE", "X 1"});
  bench.display.Watch("ERROR - INVALID START OF TL VARIABLE DATA");
  bench.Key(13);
  EXPECT_FALSE(SaveToDisk(p));
  EXPECT_GE(bench.display.TimesShown("ERROR - INVALID START OF TL VARIABLE DATA"), 1);
  EXPECT_TRUE(fs::is_empty(dir));

  SetDocumentType(p, DocumentKind::ScopeData);
  p.editor.CurrentFileName = "RUN1.OLD";
  SetText({"HX RECORDING", "2,1", "\"PFB\"", "10", "20"});
  bench.Key(13);
  EXPECT_TRUE(SaveToDisk(p));
  EXPECT_EQ(Read(dir / "RUN1.CSV"), "HX RECORDING\r\n2,1\r\n\"TIME\",\"PFB\"\r\n 0,10\r\n .0005,20\r\n");
}

TEST_F(EditorCommandsTest, OpenFromDiskLoadsTheChosenFileOrReportsCancel) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the dialog looks for it.
  std::ofstream("motor.dva", std::ios::binary) << "VKP 5\r\nVKI 6\r\n";
  p.editor.CurrentFileName = "MOTOR";
  CellGrid before = p.screen.Cells();
  bench.Key(13);
  EXPECT_TRUE(OpenFromDisk(p));
  EXPECT_EQ(p.editor.EditorLineCount, 2);
  EXPECT_EQ(p.editor.Lines[1], "VKI 6");
  EXPECT_EQ(p.editor.CurrentFileName, "motor.dva");  // the file as the list shows it

  // Taken again after the successful load, which may itself have changed the screen. Esc must
  // restore exactly this picture.
  before = p.screen.Cells();
  bench.Key(kEsc);
  EXPECT_FALSE(OpenFromDisk(p));
  EXPECT_EQ(p.screen.Cells(), before);
}

TEST_F(EditorCommandsTest, TlEditorStepNeedsTheServiceWordOnTheCommandLine) {
  SetDocumentType(p, DocumentKind::TlVariables);
  SetText({"; Halvex Unit TL VARIABLES", "TLA 1"});
  p.commandLine = "/VGA";
  TlEditorStep(p);  // no editor, no key read
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);

  p.commandLine = "TARNLEY";
  bench.display.Watch("TL VARIABLES");
  bench.Key(kEsc);  // leave the editor; nothing was changed, so no question
  TlEditorStep(p);
  EXPECT_GE(bench.display.TimesShown("TL VARIABLES"), 1);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(EditorCommandsTest, ViewTlFileShowsTheChosenFileWithoutLoadingIt) {
  std::ofstream("drive.dtl", std::ios::binary) << "; Halvex Unit TL VARIABLES\r\nTLA 7\r\n";
  p.editor.CurrentFileName = "DRIVE";
  SetText({"KEEP ME"});
  bench.display.Watch("TLA 7");
  // Both keys are consumed inside the one call: Enter by the file dialog and Esc by the viewer.
  bench.Keys({13, kEsc});  // choose the offered file, then leave the viewer
  ViewTlFile(p);
  EXPECT_GE(bench.display.TimesShown("TLA 7"), 1);
  // Viewing leaves the editor's text alone, yet the current file name does change to the chosen
  // file.
  EXPECT_EQ(p.editor.Lines[0], "KEEP ME");
  EXPECT_EQ(p.editor.CurrentFileName, "drive.dtl");
}

}  // namespace
}  // namespace klvd
