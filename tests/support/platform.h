// Which target a test runs on, for the few expectations that differ by platform.
#pragma once

namespace vk::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

} // namespace vk::test
