// In a process that links this layer the application has widgets, even when the COM runtime
// makes it before anything here is called.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "com/apartment.h"
#include "ui/app.h"

namespace {

TEST(Application, TheRuntimeMakesAQApplicationWhereWindowsAreLinked) {
  QCoreApplication* made = com::Application();  // first: before any call into this layer
  auto* app = qobject_cast<QApplication*>(made);
  ASSERT_NE(app, nullptr) << made->metaObject()->className();
  EXPECT_EQ(ui::Application(), app);
  QWidget window;
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
}

}  // namespace
