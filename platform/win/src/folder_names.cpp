#include "folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <mutex>
#include <unordered_map>

#include "win/ascii_case.h"

namespace win::foldernames {

namespace {

// What tells a folder's listing has not changed: any entry added, removed or renamed changes the
// folder's modification and change times (and the folder itself may have been replaced).
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Stamp StampOf(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim}; }

struct Listing {
  Stamp stamp;
  std::unordered_map<std::string, std::string> byFolded;  // folded name -> first name listed
  std::list<std::string>::iterator age;
};

// A listing is kept only when the folder last changed this long before it was read: a change made
// later then gets a later time, even on file systems that keep coarse times.
constexpr time_t kSettledSeconds = 2;
constexpr std::size_t kMaxListings = 512;

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_listings;
std::list<std::string> g_ages;  // most recently used first

bool Settled(const timespec& t, const timespec& now) {
  return t.tv_sec + kSettledSeconds < now.tv_sec;
}

bool Read(const std::string& hostFolder, Listing* out) {
  DIR* d = opendir(hostFolder.empty() ? "/" : hostFolder.c_str());
  if (!d) return false;
  while (struct dirent* e = readdir(d)) out->byFolded.emplace(ToAsciiLower(e->d_name), e->d_name);
  closedir(d);
  return true;
}

}  // namespace

std::string FindNoCase(const std::string& hostFolder, std::string_view name) {
  const std::string folded = ToAsciiLower(name);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct stat st;
  if (stat(hostFolder.empty() ? "/" : hostFolder.c_str(), &st) != 0) return {};
  Stamp stamp = StampOf(st);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_listings.find(hostFolder);
    if (it != g_listings.end()) {
      if (it->second.stamp == stamp) {
        g_ages.splice(g_ages.begin(), g_ages, it->second.age);
        auto n = it->second.byFolded.find(folded);
        return n == it->second.byFolded.end() ? std::string() : n->second;
      }
      g_ages.erase(it->second.age);
      g_listings.erase(it);
    }
  }
  if (!Settled(stamp.mtime, now) || !Settled(stamp.ctime, now)) {
    // A folder changed just now is only looked through.
    DIR* d = opendir(hostFolder.empty() ? "/" : hostFolder.c_str());
    if (!d) return {};
    std::string found;
    while (struct dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (EqualAsciiNoCase(n, folded)) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
    return found;
  }
  Listing listing;
  listing.stamp = stamp;
  if (!Read(hostFolder, &listing)) return {};
  auto n = listing.byFolded.find(folded);
  std::string found = n == listing.byFolded.end() ? std::string() : n->second;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_listings.count(hostFolder)) {
      if (g_listings.size() >= kMaxListings) {
        g_listings.erase(g_ages.back());
        g_ages.pop_back();
      }
      g_ages.push_front(hostFolder);
      listing.age = g_ages.begin();
      g_listings.emplace(hostFolder, std::move(listing));
    }
  }
  return found;
}

}  // namespace win::foldernames
