// main() of the window tests: initialises wxWidgets on the X display without
// running its main loop, so each test creates windows, pumps events for a
// bounded time and checks the result. Without a display the binary reports
// "skipped" (77). A failed wx assertion fails the test instead of opening a
// dialog, and so does a critical error of the toolkit and the libraries under
// it (GTK, GDK, GLib); logs go to stderr. Settings, data and cache folders are
// private to the process and removed at its end.

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/wx.h>

#include <cstring>
#include <string>

#include "shell/ImageFileDialog.h"
#include "shell/SingleInstanceApp.h"
#include "tests/support/WxTestSupport.h"

namespace {

// The application's own base (without an instance channel): what happens to
// an exception escaping a handler is the program's own doing.
class TestApp : public CSingleInstanceApp {
 public:
  bool OnInit() override { return true; }  // gtest parses the arguments
};

// Each test starts as the program does: what the program remembers only
// while it runs (the choosers' filters) starts afresh.
class FreshProgramState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { CImageFileDialog::ResetRememberedIndexes(); }
};

// A critical error of GTK, GDK or GLib (a function given a destroyed
// widget, a signal on a finalized object) fails the test that caused it,
// whichever thread reports it, and is printed as usual. Every message of the
// libraries reaches the writer, whether they log it structured or not.
GLogWriterOutput FailOnToolkitCriticals(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) {
    std::string domain, message;
    for (gsize i = 0; i < count; ++i) {
      const auto* value = static_cast<const char*>(fields[i].value);
      const std::string text = fields[i].length < 0 ? std::string(value) : std::string(value, fields[i].length);
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = text;
      if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = text;
    }
    ADD_FAILURE() << (domain.empty() ? "" : domain + "-") << "CRITICAL: " << message;
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!getenv("DISPLAY")) return 77;
  g_log_set_writer_func(FailOnToolkitCriticals, nullptr, nullptr);
  const testing_support::TempDir home;
  testing_support::UsePrivateUserFolders(home);
  // The toolkit's file chooser keeps its own settings: never the user's.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!wxEntryStart(argc, argv) || !wxGetApp().CallOnInit()) return 1;
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
  });
  delete wxLog::SetActiveTarget(new wxLogStderr);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
  wxInitAllImageHandlers();
  int rc;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    rc = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
