/* The baseline for the desktop figures: a bare GTK 3 + WebKitGTK 4.1 window of the same size as
 * the application's, loading a small page with a sign-in form. Prints "loaded <ms since the
 * epoch>" when the form is in the page, stays idle for the given seconds (for memory readings),
 * then quits.
 *
 * Usage: bench/bare_window [idle seconds]   (built as build/bench/bare_window) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign In</title></head><body>"
    "<form aria-label=\"Sign In\"><label>Email <input type=\"email\"></label>"
    "<label>Password <input type=\"password\"></label><button>Sign In</button></form>"
    "</body></html>";

static gboolean quit_now(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("loaded %lld\n", (long long)(g_get_real_time() / 1000));
  fflush(stdout);
  g_timeout_add_seconds(GPOINTER_TO_UINT(data), quit_now, NULL);
}

int main(int argc, char** argv) {
  const guint idle_seconds = argc > 1 ? (guint)atoi(argv[1]) : 0;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed),
                   GUINT_TO_POINTER(idle_seconds));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
