// Whether a found file was put in place only by accounts this one trusts (IsFileOfTrustedWriters).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <cstring>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/paths.h"
#include "win/trust.h"

namespace win {

namespace {

bool InMyGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = ::getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Whether the account is a member of the group (its primary group, or listed in it).
bool MemberOf(uid_t uid, gid_t gid) {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* who = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &who) != 0 || !who) return false;
  if (who->pw_gid == gid) return true;
  const std::string name = who->pw_name ? who->pw_name : "";
  std::vector<char> gbuf(65536);
  struct group gr {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &found) != 0 || !found || !found->gr_mem) return false;
  for (char** m = found->gr_mem; *m; ++m)
    if (name == *m) return true;
  return false;
}

// This account, root, or a member of the object's group when this account is one too.
bool TrustedOwner(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0 || (InMyGroups(st.st_gid) && MemberOf(st.st_uid, st.st_gid));
}

// The named users and groups of the object's access ACL that may write it (their entry and the
// mask both grant it) are this account, root, or groups of this account. An ACL that cannot be
// read or understood trusts nobody.
bool AclTrustsWritersOnly(const std::string& path) {
  const char* const kAccess = "system.posix_acl_access";
  ssize_t n = ::getxattr(path.c_str(), kAccess, nullptr, 0);
  if (n < 0) return errno == ENODATA || errno == ENOTSUP;  // no ACL: the mode bits say it all
  std::vector<unsigned char> acl(static_cast<std::size_t>(n) + 1);
  n = ::getxattr(path.c_str(), kAccess, acl.data(), acl.size());
  if (n < 4 || (n - 4) % 8 != 0) return false;
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(acl[at] | acl[at + 1] << 8); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(acl[at]) | static_cast<std::uint32_t>(acl[at + 1]) << 8 |
           static_cast<std::uint32_t>(acl[at + 2]) << 16 | static_cast<std::uint32_t>(acl[at + 3]) << 24;
  };
  if (u32(0) != 2) return false;  // the only version the kernel writes
  constexpr unsigned kUser = 0x02, kGroup = 0x08, kMask = 0x10, kWrite = 0x02;
  unsigned mask = 07;
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(n); at += 8)
    if (u16(at) == kMask) mask = u16(at + 2);
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(n); at += 8) {
    const unsigned tag = u16(at), perm = u16(at + 2);
    const std::uint32_t id = u32(at + 4);
    if (!(perm & mask & kWrite)) continue;
    if (tag == kUser && id != ::geteuid() && id != 0) return false;
    if (tag == kGroup && !InMyGroups(static_cast<gid_t>(id))) return false;
  }
  return true;
}

bool WritableByTrustedOnly(const struct stat& st, const std::string& path) {
  if (st.st_mode & S_IWOTH) return false;
  if ((st.st_mode & S_IWGRP) && !InMyGroups(st.st_gid)) return false;
  return TrustedOwner(st) && AclTrustsWritersOnly(path);
}

}  // namespace

bool IsFileOfTrustedWriters(std::string_view path) {
  MappedPath m = MapPath(path);
  if (!m.ok || m.missing > 0 || m.host.empty() || m.host.back() == '/') return false;
  const std::size_t slash = m.host.rfind('/');
  const std::string folder = slash == 0 ? "/" : m.host.substr(0, slash);
  struct stat file {}, dir {};
  if (::stat(m.host.c_str(), &file) != 0 || ::stat(folder.c_str(), &dir) != 0) return false;
  return WritableByTrustedOnly(file, m.host) && WritableByTrustedOnly(dir, folder);
}

}  // namespace win
