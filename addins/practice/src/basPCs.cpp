#include "practice/basPCs.h"

#include "practice/basVLMR.h"
#include "vb/strings.h"

namespace basPCs {

void SetExcelPCsShown(bool show, const com::Object& app) {
  std::string refersTo;
  basVLMR::Try([&] {
    refersTo = app.Get("ActiveWorkbook").ToObject().Get("Names").ToObject().Call("Item", "PCs").ToObject().Get(
        "RefersTo").ToString();
  });
  if (refersTo.empty()) return;
  for (const std::string& area : vb::Split(refersTo.substr(1), ","))
    app.Call("Range", area).ToObject().Get("EntireRow").ToObject().Let("Hidden", !show);
}

}  // namespace basPCs
