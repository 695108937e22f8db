#include "gui/poster.h"

namespace vk::ui {

Poster::~Poster() = default;

} // namespace vk::ui
