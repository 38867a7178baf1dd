#pragma once
// The crt look of one size for threads that draw at once, as an output's jobs do: its tables
// depend only on the size, so each thread borrows a look made before, and a look is made only
// when none is free. Every picture is the one a look made for it alone would draw.

#include <memory>
#include <mutex>
#include <vector>

#include "picture/crt_look.hpp"

namespace picture {

class SharedCrtLook {
 public:
  explicit SharedCrtLook(ImageSize output) : size_(output) {}
  SharedCrtLook(const SharedCrtLook&) = delete;
  SharedCrtLook& operator=(const SharedCrtLook&) = delete;
  ~SharedCrtLook();

  ImageSize size() const { return size_; }

  // Each may be called from several threads at once; each draws on the calling thread alone.
  void render(const platform::Refresh& refresh, CrtTarget target);
  void render(const platform::Refresh& refresh, RgbImage& out);

 private:
  std::unique_ptr<CrtLook> borrow();
  void giveBack(std::unique_ptr<CrtLook> look);

  ImageSize size_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<CrtLook>> spare_;  // looks not in use
};

}  // namespace picture
