#include "testing/small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

namespace testing_support {

SmallDisk::SmallDisk(const std::string& hostFolder, std::size_t bytes) : at_(hostFolder) {
  if (mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
    why_ = "no small file system to fill here (mounting one needs root)";
    at_.clear();
  }
}

SmallDisk::~SmallDisk() {
  if (!at_.empty()) umount2(at_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(std::size_t room) {
  if (at_.empty()) return;
  std::ofstream fill(at_ + "/fill", std::ios::binary | std::ios::app);
  const std::string block(4096, 'x');
  struct statvfs fs {};
  while (statvfs(at_.c_str(), &fs) == 0 && fs.f_bavail * fs.f_frsize > room &&
         fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
  }
}

void SmallDisk::Empty() {
  std::error_code ec;
  if (!at_.empty()) std::filesystem::remove(at_ + "/fill", ec);
}

}  // namespace testing_support
