#pragma once
// The crt look of one size for threads that draw at once, as an output's jobs do, or for the
// outputs of a run that share the size: its tables depend only on the size, so they are worked
// out once, on the first picture; each thread borrows a look made before, and a look (its
// drawing space only) is made when none is free. Every picture is the one a look made for it
// alone would draw.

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
  std::shared_ptr<const CrtLook::Tables> tables_;  // from the first picture on
  std::vector<std::unique_ptr<CrtLook>> spare_;    // looks not in use
};

}  // namespace picture
