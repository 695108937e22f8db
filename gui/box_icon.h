// The icon of a message box as the programs' portable code decides it; the window code
// turns it into the MB_ICON flag (vk::ui::message_box_icon).
#pragma once

namespace vk::ui {

enum class BoxIcon { Information, Warning, Error, Question };

} // namespace vk::ui
