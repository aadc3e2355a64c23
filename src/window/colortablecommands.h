#pragma once

#include "colortable.h"

#include <optional>

class UserPrompts;

// Options > Color Table...: the file chosen in the "Color Table" dialog, read
// whole and told by its content. Nothing when the dialog is cancelled or the
// file refused; a refusal is told in an error box.
[[nodiscard]] std::optional<ColorTable> chooseColorTable(UserPrompts& prompts);
