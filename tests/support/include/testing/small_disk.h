// A small file system of the test's own (tmpfs) mounted on a host folder, to fill up: saves and
// prints there meet a full disk. Mounting needs root; why() says so where it cannot be had.
//
//   testing_support::SmallDisk disk(host, 256 * 1024);
//   if (!disk.why().empty()) GTEST_SKIP() << disk.why();
//   disk.Fill(12 * 1024);  // all but about 12 KB taken
#pragma once
#include <cstddef>
#include <string>

namespace testing_support {

class SmallDisk {
 public:
  SmallDisk(const std::string& hostFolder, std::size_t bytes);
  ~SmallDisk();  // unmounted, with what was written there
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& why() const { return why_; }
  // Takes the room with a file "fill" until at most `room` bytes are left.
  void Fill(std::size_t room = 0);
  // Gives the room back.
  void Empty();

 private:
  std::string at_, why_;
};

}  // namespace testing_support
