/*
 * Limits a bar's fill before storing it.
 */
#include "engine/Image.h"

namespace arena {

Image::~Image() = default;

void Image::SetFillAmount(float amount) {
  // NaN fails the first comparison, so it takes the 0 branch.
  fillAmount_ = amount >= 0 ? (amount <= 1 ? amount : 1.0f) : 0.0f;
}

}  // namespace arena
