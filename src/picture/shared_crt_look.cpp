/*
 * Keeps idle looks on a stack under a mutex: render borrows one, draws with the lock released and
 * gives it back for the next caller.
 */
#include "picture/shared_crt_look.hpp"

#include <utility>

namespace picture {

SharedCrtLook::~SharedCrtLook() = default;

std::unique_ptr<CrtLook> SharedCrtLook::borrow() {
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<CrtLook> look = std::move(spare_.back());
      spare_.pop_back();
      return look;
    }
  }
  // Made outside the lock, so other threads need not wait for it.
  return std::make_unique<CrtLook>(size_);
}

void SharedCrtLook::giveBack(std::unique_ptr<CrtLook> look) {
  const std::lock_guard lock(mutex_);
  spare_.push_back(std::move(look));
}

void SharedCrtLook::render(const platform::Refresh& refresh, CrtTarget target) {
  std::unique_ptr<CrtLook> look = borrow();
  // If this throws, the look is destroyed with its pointer and does not return to the stack.
  look->render(refresh, target);
  giveBack(std::move(look));
}

void SharedCrtLook::render(const platform::Refresh& refresh, RgbImage& out) {
  std::unique_ptr<CrtLook> look = borrow();
  look->render(refresh, out);
  giveBack(std::move(look));
}

}  // namespace picture
