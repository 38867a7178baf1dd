/*
 * Each render takes a look off the spare list, draws with the mutex released and puts it back, so
 * the list never outgrows the largest number of renders that overlapped.
 */
#include "picture/shared_crt_look.hpp"

#include <utility>

namespace picture {

SharedCrtLook::~SharedCrtLook() = default;

std::unique_ptr<CrtLook> SharedCrtLook::borrow() {
  std::shared_ptr<const CrtLook::Tables> tables;
  {
    // Threads that come while the tables are worked out wait for them rather than work them
    // out too.
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<CrtLook> look = std::move(spare_.back());
      spare_.pop_back();
      return look;
    }
    // If this throws, tables_ stays null and the next borrow tries again.
    if (!tables_) tables_ = CrtLook::makeTables(size_);
    tables = tables_;
  }
  // Built after the lock is released, so others can borrow meanwhile.
  return std::make_unique<CrtLook>(std::move(tables));
}

void SharedCrtLook::giveBack(std::unique_ptr<CrtLook> look) {
  const std::lock_guard lock(mutex_);
  spare_.push_back(std::move(look));
}

void SharedCrtLook::render(const platform::Refresh& refresh, CrtTarget target) {
  std::unique_ptr<CrtLook> look = borrow();
  look->render(refresh, target);
  giveBack(std::move(look));
}

void SharedCrtLook::render(const platform::Refresh& refresh, RgbImage& out) {
  std::unique_ptr<CrtLook> look = borrow();
  look->render(refresh, out);
  // Skipped when drawing throws: that look is destroyed, not reused.
  giveBack(std::move(look));
}

}  // namespace picture
