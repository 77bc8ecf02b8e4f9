// LibreOffice as the peer that must open what the hosts write. Each conversion runs soffice headless
// with a profile folder of its own, so conversions may run in parallel (two soffice processes on one
// profile hand their work to each other or fail).
//
// Where soffice is not installed the checks are skipped with the reason, except under CI
// (KITRA_CI set, as .ci/run does), where a missing peer fails them:
//
//   KITRA_REQUIRE_LIBREOFFICE();
//   testing_support::LibreOffice lo;
//   ASSERT_TRUE(lo.Convert("/tmp/x/doc.fodt", "pdf", "/tmp/x/out")) << lo.LastOutput();
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

// The soffice program on PATH, or "".
std::string FindSoffice();
// True when a missing peer must fail the check (KITRA_CI is set and not "0").
bool PeerRequired();

class LibreOffice {
 public:
  // profileRoot: where the profile folders go ("" = a folder under the system's temporary folder,
  // removed at the end).
  explicit LibreOffice(std::string profileRoot = "");
  ~LibreOffice();
  LibreOffice(const LibreOffice&) = delete;
  LibreOffice& operator=(const LibreOffice&) = delete;

  // Converts host files into outDir ("pdf", "txt:Text", "fodt", "fods", "csv", ...); the output
  // file of input "a/b.x" is "<outDir>/b.<extension of format>". True when soffice ended with 0 and
  // wrote every output file. Several inputs are converted by one soffice run.
  bool Convert(const std::vector<std::string>& inputs, const std::string& format, const std::string& outDir,
               int timeoutMs = 300000);
  bool Convert(const std::string& input, const std::string& format, const std::string& outDir,
               int timeoutMs = 300000) {
    return Convert(std::vector<std::string>{input}, format, outDir, timeoutMs);
  }
  // Has LibreOffice open host file `file` (a flat document whatever its extension) and save it again
  // as flat ODF ("fodt" or "fods") into host file `out`. LibreOffice goes by the extension: the file
  // is handed over under that extension.
  bool SaveAgain(const std::string& file, const std::string& flat, const std::string& out);
  // What soffice printed in the last conversion (for a failure message).
  const std::string& LastOutput() const { return output_; }

  // The output file that Convert writes for input and format.
  static std::string OutputOf(const std::string& input, const std::string& format, const std::string& outDir);

 private:
  std::string root_;
  bool ownRoot_ = false;
  int runs_ = 0;
  std::string output_;
};

// The text of a PDF file as pdftotext gives it ("" when pdftotext is missing or fails).
std::string PdfText(const std::string& pdf);

}  // namespace testing_support

// Skips the test where soffice is missing, or fails it under CI.
#define KITRA_REQUIRE_LIBREOFFICE()                                                                  \
  do {                                                                                               \
    if (::testing_support::FindSoffice().empty()) {                                                  \
      if (::testing_support::PeerRequired()) FAIL() << "soffice is not installed (required under CI)"; \
      GTEST_SKIP() << "soffice is not installed: the LibreOffice check is skipped";                   \
    }                                                                                                \
  } while (0)
