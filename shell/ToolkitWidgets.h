#pragma once
// The few calls the program makes on the toolkit's own widgets and drawing
// surfaces, below what the toolkit's windows offer: declared here rather than
// through the toolkit's development headers, since the program runs on the
// libraries the toolkit was built with (linked by the shell). The file
// chooser's calls are declared beside their one user, shell/PathText.cpp.

#include <wx/window.h>

extern "C" {
struct _GtkWidget;
struct _GtkMenuShell;
struct _GdkWindow;
_GtkWidget* gtk_widget_get_parent(_GtkWidget* widget);
int gtk_widget_get_realized(_GtkWidget* widget);
_GdkWindow* gtk_widget_get_window(_GtkWidget* widget);
void gtk_container_add(_GtkWidget* container, _GtkWidget* widget);
void gtk_container_remove(_GtkWidget* container, _GtkWidget* widget);
void gtk_menu_shell_deactivate(_GtkMenuShell* shell);
void gdk_window_freeze_updates(_GdkWindow* window);
void gdk_window_thaw_updates(_GdkWindow* window);
void* g_object_ref(void* object);
void g_object_unref(void* object);
}

// The widget a window is to the toolkit.
inline _GtkWidget* ToolkitWidget(const wxWindow* window) {
  return window ? static_cast<_GtkWidget*>(static_cast<void*>(window->GetHandle())) : nullptr;
}
