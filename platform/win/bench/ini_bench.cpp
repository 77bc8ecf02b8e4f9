// Reading one value of a large INI file against the plain library underneath: an fgets loop over
// the same file that stops at the key's line. The ratio of each read to the loop is printed at the
// end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testing/bench_ratio.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/ini.h"

namespace {

constexpr const char* kIni = "C:\\cfg\\report.ini";
constexpr int kSections = 400;
constexpr int kKeys = 50;

struct File {
  testing_support::TempPrefix prefix;
  std::string host;
  File() {
    std::string text = "; a report definition\r\n";
    for (int s = 0; s < kSections; ++s) {
      text += "[Section" + std::to_string(s) + "]\r\n";
      for (int k = 0; k < kKeys; ++k) text += "Field" + std::to_string(k) + " = CLIENTID," + std::to_string(k) + ",1,10\r\n";
      text += "\r\n";
    }
    win::CreateDirectory("C:\\cfg");
    win::WriteFileBytes(kIni, text);
    host = prefix.host(kIni);
  }
};

File& TheFile() {
  static File file;
  return file;
}

const std::string kLastSection = "Section" + std::to_string(kSections - 1);
const std::string kLastKey = "Field" + std::to_string(kKeys - 1);

// The yardstick: the lines read up to the header, then up to the key, as a hand-written reader would.
void BM_FgetsLoop(benchmark::State& state) {
  const std::string header = "[" + kLastSection + "]";
  const std::string key = kLastKey + " =";
  const std::string& host = TheFile().host;
  testing_support::Timed(state, "fgets loop", [] { return 0; }, [&](int) {
    std::FILE* f = std::fopen(host.c_str(), "r");
    char line[512];
    bool inSection = false;
    while (std::fgets(line, sizeof line, f)) {
      if (!inSection) {
        inSection = std::strncmp(line, header.c_str(), header.size()) == 0;
      } else if (std::strncmp(line, key.c_str(), key.size()) == 0) {
        benchmark::DoNotOptimize(line);
        break;
      }
    }
    std::fclose(f);
  });
}
BENCHMARK(BM_FgetsLoop)->Unit(benchmark::kMicrosecond);

void BM_GetPrivateProfileString(benchmark::State& state) {
  TheFile();
  char buffer[256];
  testing_support::Timed(state, "GetPrivateProfileString, last key", [] { return 0; }, [&](int) {
    benchmark::DoNotOptimize(win::GetPrivateProfileString(kLastSection.c_str(), kLastKey.c_str(), "", buffer,
                                                          sizeof buffer, kIni));
  });
}
BENCHMARK(BM_GetPrivateProfileString)->Unit(benchmark::kMicrosecond);

void BM_MissingKey(benchmark::State& state) {
  TheFile();
  testing_support::Timed(state, "GetProfileValue, missing key", [] { return 0; }, [&](int) {
    benchmark::DoNotOptimize(win::GetProfileValue(kLastSection, "Missing", "", kIni));
  });
}
BENCHMARK(BM_MissingKey)->Unit(benchmark::kMicrosecond);

void BM_SectionKeys(benchmark::State& state) {
  TheFile();
  testing_support::Timed(state, "GetProfileKeys, last section", [] { return 0; }, [&](int) {
    benchmark::DoNotOptimize(win::GetProfileKeys(kLastSection, kIni));
  });
}
BENCHMARK(BM_SectionKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "fgets loop", "an fgets loop up to the key's line");
}
