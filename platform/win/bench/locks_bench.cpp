// Record reads and writes of a multi-user file through the file layer, which tests each transfer
// against the byte-range locks of every process, against pread and pwrite of the same records. The
// file is one that another account can open (a shared folder's) or one that only its owner can.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/bench_ratio.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

constexpr int kRecord = 64;
constexpr int kRecords = 256;

struct Files {
  testing_support::TempPrefix prefix;
  Files() {
    win::CreateDirectory("C:\\Shared");
    for (const auto& [name, mode] : {std::pair{"C:\\Shared\\shared.dat", 0666}, std::pair{"C:\\Shared\\own.dat", 0600}}) {
      win::WriteFileBytes(name, std::string(kRecord * kRecords, 'x'));
      chmod(prefix.host(name).c_str(), static_cast<mode_t>(mode));
    }
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_PreadPwrite(benchmark::State& state) {
  int fd = open(TheFiles().prefix.host("C:\\Shared\\shared.dat").c_str(), O_RDWR);
  char buf[kRecord] = {};
  int k = 0;
  testing_support::TimedLoop(state, "pread and pwrite", 2, [&] {
    off_t at = static_cast<off_t>((k++ % kRecords) * kRecord);
    benchmark::DoNotOptimize(pread(fd, buf, kRecord, at));
    benchmark::DoNotOptimize(pwrite(fd, buf, kRecord, at));
  });
  close(fd);
}
BENCHMARK(BM_PreadPwrite);

void Transfers(benchmark::State& state, const char* name, const char* file) {
  TheFiles();
  win::HANDLE h = win::CreateFile(file, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                  win::OPEN_EXISTING);
  char buf[kRecord] = {};
  win::DWORD done = 0;
  int k = 0;
  testing_support::TimedLoop(state, name, 2, [&] {
    std::int64_t at = (k++ % kRecords) * kRecord;
    win::SetFilePointer(h, at, win::FILE_BEGIN);
    benchmark::DoNotOptimize(win::ReadFile(h, buf, kRecord, &done));
    win::SetFilePointer(h, at, win::FILE_BEGIN);
    benchmark::DoNotOptimize(win::WriteFile(h, buf, kRecord, &done));
  });
  win::CloseHandle(h);
}

void BM_SharedFile(benchmark::State& state) { Transfers(state, "ReadFile and WriteFile, shared file", "C:\\Shared\\shared.dat"); }
BENCHMARK(BM_SharedFile);

void BM_OwnFile(benchmark::State& state) { Transfers(state, "ReadFile and WriteFile, owner-only file", "C:\\Shared\\own.dat"); }
BENCHMARK(BM_OwnFile);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "pread and pwrite", "pread and pwrite of the same records");
}
