// Files this process writes cannot grow beyond the limit while the object
// lives; a write that would fails with EFBIG instead of raising SIGXFSZ, as
// on a full disk.
#ifndef ZEF_TESTS_SUPPORT_FILE_SIZE_LIMIT_H
#define ZEF_TESTS_SUPPORT_FILE_SIZE_LIMIT_H

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>

namespace zef::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace zef::test

#endif  // Windows has no limit of this kind: the full-disk tests are Linux-only.

#endif
