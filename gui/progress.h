// How both windows show a job's overall fraction: the progress bar's position (range
// 0..1000) and the percentage of the status line. A report outside 0..1, or not a
// number, must not wrap the bar around or reach an undefined conversion.
#pragma once

namespace vk::ui {

// The fraction within 0..1; a NaN counts as 0.
double clamp_fraction(double fraction);

// Truncated toward zero, after clamping.
int progress_bar_position(double fraction);
int progress_percent(double fraction);

} // namespace vk::ui
