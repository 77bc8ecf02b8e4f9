// The object broker "Kitra.ActXManager": one table per process that maps window captions to the
// objects created for them, shared by every ActXManager object of the process.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/server.h"
#include "shared/interfaces.h"

namespace broker {

inline constexpr const char* kActXManagerClsid = "{4B1D7A20-3C5E-4F61-9A2B-7E0C1D2F3A41}";
inline constexpr const char* kActXManagerProgID = interfaces::Broker::kProgID;

class ObjectTable {
 public:
  struct Record {
    com::Object object;
    std::string caption;
    std::string className;
  };
  using Creator = std::function<com::Object(const std::string& className)>;

  // Records are numbered with a signed 16-bit value.
  static constexpr std::size_t kMaxRecords = 32768;

  ObjectTable();

  // The first record of that caption (exact) for which a top-level window of that caption exists
  // and whose object is still served; Nothing when none. Brings the window to the top when asked.
  com::Object FindExisting(const std::string& caption, bool bringWindowToTop);
  // Creates an object of the class and appends a record; Nothing (and no record) when the creation
  // gives nothing. Creation errors pass through unchanged.
  com::Object CreateNew(const std::string& caption, const std::string& className);
  com::Object Get(const std::string& caption, const std::string& className, bool bringWindowToTop);
  // The counter: 1 on the first call; raises 6 once it stands at 32767.
  std::int16_t NextCounterValue();

  const std::vector<Record>& records() const { return records_; }
  void SetCreator(Creator creator) { creator_ = std::move(creator); }
  // Whether an object's server can still be reached (in-process objects always can).
  static bool ObjectServed(const com::Object& object);

 private:
  std::vector<Record> records_;
  std::int16_t counter_ = 0;
  Creator creator_;
};

// The process's table.
ObjectTable& Table();

// ActXManager: GetObject, GetNextCounterValue, CreateNewObject.
class ActXManager : public com::DispatchBase {
 public:
  ActXManager();
};

com::ClassInfo ActXManagerClass();

}  // namespace broker
