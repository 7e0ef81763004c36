// What the window tests' own main makes of the toolkit's complaints: a
// critical error of GTK, GDK or GLib fails the test that caused it, from the
// test's own thread and from any other.

#include <glib-object.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// A destroyed widget or a finalized object handed to the toolkit is reported
// as a critical error of its library: here an object that is none.
void HandAnObjectThatIsNone() { g_object_unref(nullptr); }

TEST(WindowTestMain, AToolkitCriticalErrorFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(HandAnObjectThatIsNone(), "GLib-GObject-CRITICAL");
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread(HandAnObjectThatIsNone).join(), "G_IS_OBJECT");
}

}  // namespace
