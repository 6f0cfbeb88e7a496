// Editing: what the editor layer works on, the screen and the buffer.
#pragma once

#include "editor/editor_buffer.h"
#include "screen/ui.h"

namespace klvd {

struct Editing : Ui {
  using Ui::Ui;

  EditorBuffer editor;
};

}  // namespace klvd
