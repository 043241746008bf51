/*
 * Computes frame positions in whole pixels from the sizes passed in, keeping no state.
 */
#include "frame_geometry.h"

#include "platform/numbers.h"

namespace tvr {

Rect FitPlayer(int width, int height) {
  // Three quarters of the width less 16: 336 wide gives 240 high. In a height of 300 that fits, at
  // top 30; in 200 the height rules instead, giving 245 by 184 at left 45.
  const int fittedHeight = platform::RoundToInt((3.0 * width - 48.0) / 4.0);
  if (fittedHeight < height - 16) return {8, (height - fittedHeight) / 2, width - 16, fittedHeight};
  const int playerHeight = height - 16;
  const int playerWidth = platform::RoundToInt(playerHeight * 4.0 / 3.0);
  return {(width - playerWidth) / 2, 8, playerWidth, playerHeight};
}

// With width 700 and left 10 the columns are 278 and 378 wide, and the preview starts at 312.
PublishColumns LayOutPublishPage(int clientWidth, int buttonsLeft) {
  const int buttonsWidth = platform::RoundToInt(clientWidth * 3.0 / 7.0) - buttonsLeft - 12;
  const int previewWidth = platform::RoundToInt(clientWidth * 4.0 / 7.0) - buttonsLeft - 12;
  return {buttonsWidth, previewWidth, buttonsLeft + buttonsWidth + 24};
}

ButtonRow CentreButtonRow(int rowWidth, int leftWidth, int middleWidth, int gap) {
  const int middle = (rowWidth - middleWidth) / 2;
  return {middle - gap - leftWidth, middle, middle + middleWidth + gap};
}

}  // namespace tvr
