// Image lists: the collection, the ImageList control and the icons lists draw from them.
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/forms.h"
#include "ui/hosted.h"
#include "ui/imagelist.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

long ImageList::Add(std::string key, const Picture& picture) {
  if (!picture) vb::Raise(380, "ImageList");
  if (!key.empty() && IndexOfKey(key)) vb::Raise(kErrKeyNotUnique, "ImageList", "Key is not unique in collection");
  images_.emplace_back(std::move(key), picture);
  return Count();
}

const Picture& ImageList::Item(long index) const {
  if (index < 1 || index > Count()) vb::Raise(kErrIndexOutOfBounds, "ImageList", "Index out of bounds");
  return images_[static_cast<std::size_t>(index - 1)].second;
}

const std::string& ImageList::Key(long index) const {
  Item(index);
  return images_[static_cast<std::size_t>(index - 1)].first;
}

long ImageList::IndexOfKey(const std::string& key) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (!key.empty() && images_[i].first == key) return static_cast<long>(i + 1);
  return 0;
}

QIcon IconOf(const Picture& picture) {
  if (!picture) return {};
  const auto& d = *picture.impl();
  return d.icon.isNull() ? QIcon(d.pixmap) : d.icon;
}

namespace {

class ImageListKind : public KindBehavior {
 public:
  bool Has(const std::string& p) const override {
    std::string arg, rest;
    return p == "imagewidth" || p == "imageheight" || PropertyPath(p, "listimages", &arg, &rest);
  }
  std::vector<std::string> Names() const override { return {"ListImages", "ImageWidth", "ImageHeight"}; }
  bool Get(const std::string& p, com::Variant& out) const override {
    std::string arg, rest;
    if (p == "imagewidth" || p == "imageheight") {
      int size = 0;
      if (list.Count()) size = p == "imagewidth" ? list.Item(1).width() : list.Item(1).height();
      out = static_cast<std::int16_t>(size);
    } else if (PropertyPath(p, "listimages", &arg, &rest)) {
      if (arg.empty() && rest == "count") {
        out = static_cast<std::int32_t>(list.Count());
        return true;
      }
      long i = Find(arg);
      if (rest == "key") out = list.Key(i);
      else if (rest == "picture" || rest.empty()) out = static_cast<std::int32_t>(list.Item(i).handle());
      else if (rest == "index") out = static_cast<std::int32_t>(i);
      else vb::Raise(438, "ImageList", "Object doesn't support this property or method: " + p);
    } else {
      return false;
    }
    return true;
  }
  bool Let(const std::string& p, const com::Variant&) override {
    if (!Has(p)) return false;
    vb::Raise(383, "ImageList", "'" + p + "' property is read-only");
  }
  QWidget* CreateWidget(QWidget* parent) override {
    auto* w = new QWidget(parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
  }
  void Sync(QWidget*) override {}

  ImageList list;

 private:
  long Find(const std::string& arg) const {
    if (!arg.empty() && std::all_of(arg.begin(), arg.end(), [](unsigned char c) { return std::isdigit(c); })) {
      long i = std::stol(arg.substr(0, 9));
      list.Item(i);
      return i;
    }
    for (long i = 1; i <= list.Count(); ++i) {
      const std::string k = win::ToAsciiLower(list.Key(i));
      if (!arg.empty() && k == arg) return i;
    }
    vb::Raise(kErrElementNotFound, "ImageList", "Element not found");
  }
};

}  // namespace

std::shared_ptr<KindBehavior> MakeImageList(Control&) { return std::make_shared<ImageListKind>(); }

ImageList& ImageListOf(Control& control) {
  auto* k = dynamic_cast<ImageListKind*>(ControlAccess::Behavior(control));
  if (!k) vb::Raise(13, "ImageList");
  return k->list;
}

const ImageList* FormImageList(const Form& form, const std::string& name) {
  if (name.empty()) return nullptr;
  Control* c = form.Find(name);
  auto* k = c ? dynamic_cast<ImageListKind*>(ControlAccess::Behavior(*c)) : nullptr;
  if (!k) vb::Raise(380, "ImageList");
  return &k->list;
}

}  // namespace ui
