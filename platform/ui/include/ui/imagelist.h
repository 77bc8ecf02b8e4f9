// Image lists: pictures by index (from 1) and key, as the image list control and the image
// collections of list controls hold them. By name on an ImageList control: "ListImages.Count",
// "ListImages(i).Key", "ListImages(i).Picture" (the picture's handle; i may be a key), ImageWidth
// and ImageHeight (the first picture's size, 0 when empty). A missing index raises 35600, an unknown
// key 35601, a taken key 35602, a picture that is Nothing 380.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ui/controls.h"

namespace ui {

class ImageList {
 public:
  long Add(std::string key, const Picture& picture);
  long Count() const { return static_cast<long>(images_.size()); }
  const Picture& Item(long index) const;  // 35600
  const std::string& Key(long index) const;
  long IndexOfKey(const std::string& key) const;  // 0 when none; keys compare exactly
  void Clear() { images_.clear(); }

 private:
  std::vector<std::pair<std::string, Picture>> images_;
};

// The image list of an ImageList control; raises 13 (Type mismatch) for another control.
ImageList& ImageListOf(Control& control);

}  // namespace ui
