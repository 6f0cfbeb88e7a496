// The steps the menu commands share around the editor: the save-changes
// question, opening a file into the editor, the TL editor step and the TL
// file viewer.
#pragma once

namespace klvd {

struct Program;

// Asks "THE EDITOR HAS BEEN MODIFIED - DO YOU WANT TO SAVE IT TO DISK ?"
// while EditorModified is set: Y saves (SaveToDisk), N drops the changes
// (the flag is cleared), Esc keeps everything. An empty editor only gets
// "SORRY - THE BUFFER IS EMPTY !". The calling command goes on in every case.
void CheckEditorModified(Program& program);

// The file dialog on the document type's mask with CurrentFileName
// proposed; a chosen file is loaded into the editor. Returns true when a
// file was loaded.
bool OpenFromDisk(Program& program);

// After TL variables were loaded or received: only when the command line
// holds the service word, the editor shows them, and a save-changes
// question follows when line 1 names the drive.
void TlEditorStep(Program& program);

// SETUP > VIEW TL: a chosen .DTL file in the text viewer; nothing is loaded
// into the editor.
void ViewTlFile(Program& program);

}  // namespace klvd
