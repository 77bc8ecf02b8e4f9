// A process that links the COM runtime without the windows layer: its application has no widgets
// and Qt Widgets is not even loaded.
#include <gtest/gtest.h>

#include <link.h>

#include <QCoreApplication>
#include <QTimer>

#include <string>

#include "com/apartment.h"

namespace {

bool Loaded(const std::string& library) {
  struct Search {
    const std::string* name;
    bool found = false;
  } search{&library};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(*s->name) != std::string::npos) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

TEST(Application, WithoutTheWindowsLayerItIsAGuiApplicationAndItsLoopRuns) {
  ASSERT_TRUE(Loaded("libkitra_com.so")) << "the search sees the runtime's own library";
  QCoreApplication* app = com::Application();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(com::Application(), app);
  EXPECT_TRUE(app->inherits("QGuiApplication"));
  EXPECT_FALSE(app->inherits("QApplication"));
  EXPECT_FALSE(Loaded("libQt6Widgets")) << "the runtime links Qt Widgets";

  bool done = false;
  QTimer::singleShot(0, [&] {
    done = true;
    com::WakeModalLoops();
  });
  com::RunModalLoop([&] { return done; });
  EXPECT_TRUE(done);
}

}  // namespace
