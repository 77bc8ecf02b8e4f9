// The Word that a step of the disclosure search starts for itself: created invisible, and quit
// without saving on every way out while the user has not been given it.
#pragma once
#include "com/com.h"
#include "com/dispatch.h"

namespace VQNSearchSupport::detail {

class HiddenWord {
 public:
  HiddenWord() = default;
  HiddenWord(const HiddenWord&) = delete;
  HiddenWord& operator=(const HiddenWord&) = delete;
  // A hidden Word that was not handed over quits when its holder goes.
  ~HiddenWord() { QuitQuietly(); }

  // A new "Word.Application" (not visible). Failures raise.
  void Start() { app_ = com::CreateObject("Word.Application"); }
  const com::Object& app() const { return app_; }
  bool held() const { return static_cast<bool>(app_); }
  // Quits without saving (failures passed over) and releases, unless Word has been shown.
  void QuitQuietly() {
    if (!app_) return;
    try {
      if (!app_.Get("Visible").ToBool()) app_.Call("Quit", false);
    } catch (...) {
    }
    app_.Reset();
  }
  // Releases Word as it is (shown to the user, or already quit).
  void Release() { app_.Reset(); }

 private:
  com::Object app_;
};

}  // namespace VQNSearchSupport::detail
