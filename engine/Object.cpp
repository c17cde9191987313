/*
 * Ties the shared life token to construction and destruction, so a Ref may outlive its target.
 */
#include "engine/Object.h"

namespace arena {

Object::Object() : token_(std::make_shared<LifeToken>()) {}

Object::~Object() {
  token_->alive = false;
}

}  // namespace arena
