// The COM objects over the model.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "com/events.h"
#include "model.h"

namespace office::detail {

// Every member raises kErrDeleted once the model item is gone (Unadvise excepted).
class Guarded : public com::DispatchBase {
 public:
  Guarded(std::string typeName, const std::shared_ptr<Model>& m) : DispatchBase(std::move(typeName)), model_(m) {}
  com::Variant Invoke(com::DispId id, unsigned kind, com::Args& args) override;

 protected:
  virtual bool alive() const = 0;
  std::shared_ptr<Model> model() const;
  std::weak_ptr<Model> model_;
};

class CollectionObject : public Guarded {
 public:
  explicit CollectionObject(const std::shared_ptr<Model>& m);

 protected:
  bool alive() const override { return !model_.expired(); }
};

class BarObject : public Guarded {
 public:
  BarObject(const std::shared_ptr<Model>& m, std::shared_ptr<Bar> bar);

 protected:
  bool alive() const override;
  std::shared_ptr<Bar> bar_;
};

class ControlsObject : public Guarded {
 public:
  ControlsObject(const std::shared_ptr<Model>& m, std::shared_ptr<Bar> bar);

 protected:
  bool alive() const override;
  std::shared_ptr<Bar> bar_;
};

class ControlObject : public Guarded {
 public:
  ControlObject(const std::shared_ptr<Model>& m, std::shared_ptr<Control> control);
  com::Variant Invoke(com::DispId id, unsigned kind, com::Args& args) override;
  // Raises Click to this object's sinks (only those of onlyAddIn, and those of no known add-in,
  // when it is given). Errors of sinks go to the sinkError hook.
  void RaiseClick(const com::Object& ctrl, com::Variant& cancel, const std::string& onlyAddIn);
  const std::shared_ptr<Control>& control() const { return c_; }
  bool HasSinks() const { return !sinks_.empty(); }

 protected:
  bool alive() const override;

 private:
  struct Sink {
    long cookie = 0;
    std::string owner;
    std::shared_ptr<com::EventSource> source;
  };
  std::shared_ptr<Control> c_;
  std::vector<Sink> sinks_;
};

// A control's object from a Variant (nullptr for anything else).
ControlObject* AsControl(const com::Object& o);

}  // namespace office::detail
