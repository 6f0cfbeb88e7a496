// What the file dialog draws: its window, the name field, the path and the
// header line, the two lists and the help overlay.
#pragma once

#include <filesystem>
#include <string>

#include "screen/file_dialog_list.h"

namespace klvd {

class TextScreen;

// The dialog's colours: the window's two and the selected list entry's.
struct DialogColors {
  int normal, reverse, selected;
};

// The name field on row 5.
inline constexpr int kFieldRow = 5, kFieldCol = 20, kFieldLength = 50;

// The whole window with its frames, labels and buttons; the title by mode.
void DrawDialogLayout(TextScreen& screen, FileDialogMode mode, const DialogColors& colors);

void DrawNameField(TextScreen& screen, const std::string& name, const DialogColors& colors);

// The current directory, its front cut off to fit.
void DrawPath(TextScreen& screen, const std::filesystem::path& path, const DialogColors& colors);

// Row 1: how many files match the mask, and the free bytes.
void DrawHeader(TextScreen& screen, int fileCount, const std::string& mask, long long freeBytes,
                const DialogColors& colors);

// The list's shown entries, the selected one in the selected colour.
void DrawList(TextScreen& screen, const DialogLists& lists, WhichList which,
              const DialogColors& colors);

// "< Loading >" over a list about to be read again.
void DrawLoading(TextScreen& screen, WhichList which, const DialogColors& colors);

// What each part of the dialog is for, drawn over it.
void DrawHelpOverlay(TextScreen& screen, const DialogColors& colors);

}  // namespace klvd
