// Every test program, and every program a test starts, may write files of
// at most kLargestTestFile bytes: a writer that runs away (a slip in its
// padding that repeats forever) fails its test at that size, by SIGXFSZ in
// the test program or by a failed write in the converter (which ignores the
// signal), instead of filling the disk. Set before main, inherited by the
// children; a lower limit already set (a test's own, prlimit) is kept.
#include <sys/resource.h>

namespace {

// The largest file a test writes is a few hundred megabytes (an .asc scene
// of a large protein); four times that is no test's.
constexpr rlim_t kLargestTestFile = rlim_t{2} << 30;

[[maybe_unused]] const bool kCapped = [] {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kLargestTestFile) return true;
  limit.rlim_cur = kLargestTestFile;
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}();

}  // namespace
