// VB's Err object as a C++ exception: number, source, description, help file and help context.
#pragma once
#include <stdexcept>
#include <string>

namespace vb {

class Error : public std::exception {
 public:
  Error() = default;
  explicit Error(long number, std::string source = {}, std::string description = {},
                 std::string helpFile = {}, long helpContext = 0);

  long number() const { return number_; }
  const std::string& source() const { return source_; }
  // The given description, or VB's standard text for the number when none was given.
  const std::string& description() const { return description_; }
  const std::string& helpFile() const { return helpFile_; }
  long helpContext() const { return helpContext_; }

  void setSource(std::string s) { source_ = std::move(s); }
  void setDescription(std::string d) { description_ = std::move(d); }

  const char* what() const noexcept override { return description_.c_str(); }

 private:
  long number_ = 0;
  std::string source_;
  std::string description_;
  std::string helpFile_;
  long helpContext_ = 0;
};

// VB's standard text for an error number ("Overflow" for 6, "Type mismatch" for 13, ...);
// "Application-defined or object-defined error" for numbers it does not know.
std::string StandardErrorText(long number);

// Err.Raise: throws vb::Error. An empty description takes the standard text.
[[noreturn]] void Raise(long number, std::string source = {}, std::string description = {},
                        std::string helpFile = {}, long helpContext = 0);

// The error in force (Err): the last error caught by an error handler of this thread, as VB keeps
// it until Err.Clear. Handlers that follow "On Error" call SetLastErr with what they caught.
struct ErrObject {
  long Number = 0;
  std::string Source;
  std::string Description;
  std::string HelpFile;
  long HelpContext = 0;
  void Clear() { *this = ErrObject{}; }
};
ErrObject& Err();
void SetLastErr(const Error& e);

}  // namespace vb
