#pragma once

#include <functional>

// A yardstick is only worth something if it draws what it stands for. This
// draws one frame each way and compares what GL holds afterwards: every pixel
// of the back buffer, both matrices, and the light and material values.
namespace FrameCheck {
bool drawsTheSame(const std::function<void()>& viewerFrame, const std::function<void()>& rawFrame);
}
