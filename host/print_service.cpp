/*
 * Saves the page shown in the desktop window as a PDF. A dispatcher call checks the name, posts a
 * job to the GTK main thread and blocks on a future; there the web view is found, a folder is
 * chosen or defaulted, and the print runs until its signals settle the job. Each callback owns a
 * counted reference to the job, so it outlives a caller that stopped waiting. GTK and WebKit
 * objects are touched on the main thread only.
 */
#include "host/print_service.h"

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/dispatcher.h"

#if PLOVERLY_WITH_WEBKIT
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#endif

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

// Counted in bytes and without ".pdf", so a full file name has at most 104.
constexpr std::size_t kMaxBaseName = 100;

#if PLOVERLY_WITH_WEBKIT

// A print of a few pages takes well under a second; this only guards against a print system that
// never answers, so the call does not hang for ever.
constexpr auto kPrintTimeout = std::chrono::seconds(120);

// Has three meanings: a path means saved, an error means failed, and neither means the user closed
// the folder dialog without choosing.
struct Outcome {
  std::optional<std::filesystem::path> path;
  std::string error;  // empty on success
};

// One save, shared by the waiting worker and the main-thread callbacks (either may finish last).
struct PrintJob {
  std::string file_name;
  bool choose_folder = false;
  std::promise<Outcome> promise;
  bool settled = false;  // main thread only
  std::filesystem::path target;
  // Set by the "failed" signal and read by "finished"; empty means the print went well.
  std::string failure;
  WebKitWebView* view = nullptr;

  // The first outcome wins. Setting a promise twice throws, and here that would pass through GTK's
  // C code.
  void settle(Outcome outcome) {
    if (settled) return;
    settled = true;
    promise.set_value(std::move(outcome));
  }
};

using JobRef = std::shared_ptr<PrintJob>;

// The application has one window and its child is the web view.
WebKitWebView* find_web_view(GtkWindow** window_out) {
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* found = nullptr;
  for (GList* node = windows; node && !found; node = node->next) {
    // Only a container with a single child can be asked for it this way; other windows are
    // skipped.
    if (!GTK_IS_BIN(node->data)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(node->data));
    if (child && WEBKIT_IS_WEB_VIEW(child)) {
      found = WEBKIT_WEB_VIEW(child);
      *window_out = GTK_WINDOW(node->data);
    }
  }
  // Frees the list alone; the windows in it still belong to GTK. When no web view was found,
  // window_out is left as it was.
  g_list_free(windows);
  return found;
}

// The user's special folder can be unset, and then Documents under the home folder is used. It
// need not exist, as print_to creates it.
std::filesystem::path documents_folder() {
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
    return documents;
  }
  return std::filesystem::path(g_get_home_dir()) / "Documents";
}

// Only notes the reason. The job is settled and its reference freed in on_print_finished, so this
// must not take ownership of data.
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<JobRef*>(data)->get()->failure = error ? error->message : "printing failed";
}

void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
  // Takes over the reference made in print_to, and frees it on return.
  std::unique_ptr<JobRef> job(static_cast<JobRef*>(data));
  PrintJob& self = **job;
  // Both signals carry the same pointer, so the handlers are cut off before it is freed. The
  // operation created in print_to is released next.
  g_signal_handlers_disconnect_by_data(operation, data);
  g_object_unref(operation);
  if (!self.failure.empty()) {
    self.settle({std::nullopt, "Could not save the PDF: " + self.failure});
  } else {
    self.settle({self.target, {}});
  }
}

// Runs on the main thread with job->view already set. It either settles the job with an error or
// starts a print whose signals settle it later.
void print_to(const JobRef& job, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    job->settle(
        {std::nullopt, "Could not create the folder " + folder.string() + ": " + error.message()});
    return;
  }
  job->target = unused_file_path(folder, job->file_name);
  GError* uri_error = nullptr;
  // The print settings take the target as a URI, not a path; the conversion also escapes spaces
  // and other special characters.
  gchar* uri = g_filename_to_uri(job->target.c_str(), nullptr, &uri_error);
  if (!uri) {
    job->settle({std::nullopt, std::string("Could not name the PDF file: ") +
                                   (uri_error ? uri_error->message : job->target.string())});
    // The message was copied into the outcome above, so the error can go now.
    if (uri_error) g_error_free(uri_error);
    return;
  }

  GtkPrintSettings* settings = gtk_print_settings_new();
  // Selects GTK's printer that writes to a file; the format and URI set below tell it what to
  // write and where.
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  GtkPaperSize* paper = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  GtkPageSetup* page = gtk_page_setup_new();
  gtk_page_setup_set_paper_size(page, paper);
  gtk_paper_size_free(paper);
  // The page's own 12 mm margins, whatever the printer's defaults: nothing is cut at the edge.
  constexpr double kMarginMm = 12;
  gtk_page_setup_set_top_margin(page, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(page, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(page, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(page, kMarginMm, GTK_UNIT_MM);

  WebKitPrintOperation* operation = webkit_print_operation_new(job->view);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, page);
  // The operation holds its own references to both, so these are given up.
  g_object_unref(settings);
  g_object_unref(page);
  // "failed" always comes before "finished", which releases this reference.
  auto* ref = std::make_unique<JobRef>(job).release();
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), ref);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), ref);
  // The result arrives later through the two signals, which is why they are connected first.
  webkit_print_operation_print(operation);
}

void on_folder_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<JobRef> job(static_cast<JobRef*>(data));
  std::optional<std::filesystem::path> folder;
  // Any other response, such as cancel or closing the dialog, leaves the folder unset. So does a
  // choice that has no local path.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      folder = chosen;
      g_free(chosen);
    }
  }
  // Must come after the chosen name is read from the dialog.
  g_object_unref(dialog);
  if (!folder) {
    (*job)->settle({std::nullopt, {}});
    return;
  }
  print_to(*job, *folder);
}

// Runs once per job, as G_SOURCE_REMOVE tells the main loop not to call it again. The reference it
// receives is freed on return unless the folder dialog takes it over.
gboolean start_on_main_thread(gpointer data) {
  std::unique_ptr<JobRef> job(static_cast<JobRef*>(data));
  GtkWindow* window = nullptr;
  (*job)->view = find_web_view(&window);
  if (!(*job)->view) {
    (*job)->settle({std::nullopt, "Saving as PDF needs the desktop window"});
    return G_SOURCE_REMOVE;
  }
  if (!(*job)->choose_folder) {
    print_to(*job, documents_folder());
    return G_SOURCE_REMOVE;
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Choose a folder for the PDF", window,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Save", "_Cancel");
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), documents_folder().c_str());
  // Ownership passes to on_folder_chosen here, so job is empty from this line on and must not be
  // used below.
  g_signal_connect(dialog, "response", G_CALLBACK(on_folder_chosen), job.release());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Returns without waiting for the user, so the main loop keeps running while the dialog is open.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

#endif  // PLOVERLY_WITH_WEBKIT

// Spelled out rather than left to the locale. With no slash or backslash in the set, a name cannot
// point into another folder.
bool allowed_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_' || c == '.';
}

}  // namespace

// Refuses a bad name instead of repairing it. A leading dot is not allowed, which rules out hidden
// files and ".."; dots further in are fine, so "v1.2" gives "v1.2.pdf".
std::string pdf_file_name(std::string_view base_name) {
  bool valid = !base_name.empty() && base_name.size() <= kMaxBaseName && base_name.front() != '.';
  for (char c : base_name) valid = valid && allowed_name_character(c);
  if (!valid) throw std::invalid_argument("invalid file name for the PDF");
  return std::string(base_name) + ".pdf";
}

std::filesystem::path unused_file_path(const std::filesystem::path& folder,
                                       const std::string& file_name) {
  std::filesystem::path candidate = folder / file_name;
  const std::string stem = std::filesystem::path(file_name).stem().string();
  const std::string extension = std::filesystem::path(file_name).extension().string();
  std::error_code error;
  // Counts from 2: if "report.pdf" exists, "report (2).pdf" is tried, then "report (3).pdf". A
  // failed check counts as free, so the loop ends and the later write reports the problem.
  for (int copy = 2; std::filesystem::exists(candidate, error); ++copy) {
    candidate = folder / (stem + " (" + std::to_string(copy) + ")" + extension);
  }
  return candidate;
}

#if PLOVERLY_WITH_WEBKIT
PdfWriter webview_pdf_writer() {
  return
      [](const std::string& file_name, bool choose_folder) -> std::optional<std::filesystem::path> {
        auto job = std::make_shared<PrintJob>();
        job->file_name = file_name;
        job->choose_folder = choose_folder;
        std::future<Outcome> outcome = job->promise.get_future();
        // Null means the default main context, the one GTK runs on. The writer must be called from
        // another thread: on the main thread the wait below would hold up the loop that has to
        // finish the print.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, start_on_main_thread,
                                   std::make_unique<JobRef>(job).release(), nullptr);
        // No wait for a folder pick: the user may take their time.
        if (!choose_folder && outcome.wait_for(kPrintTimeout) != std::future_status::ready) {
          // Giving up does not cancel the print. The callbacks still hold the job, so a late
          // outcome is stored with no one reading it, and the file may still appear.
          throw std::runtime_error("Saving the PDF took too long");
        }
        // With a folder choice this is where the worker blocks, for as long as the dialog stays
        // open and the print runs.
        Outcome result = outcome.get();
        if (!result.error.empty()) throw std::runtime_error(result.error);
        return result.path;
      };
}
#endif

void register_print_service(ipc::Dispatcher& dispatcher, PdfWriter writer) {
  dispatcher.add("plugin:print|save_pdf",
                 {{"baseName", ArgKind::kString}, {"chooseFolder", ArgKind::kBoolean, false}},
                 [writer = std::move(writer)](const json& args) -> nlohmann::ordered_json {
                   const std::string file_name =
                       pdf_file_name(args.at("baseName").get<std::string>());
                   const auto choose = args.find("chooseFolder");
                   // Anything but a true boolean, including a missing value, means the documents
                   // folder.
                   const bool choose_folder =
                       choose != args.end() && choose->is_boolean() && choose->get<bool>();
                   const auto path = writer(file_name, choose_folder);
                   // A cancelled folder choice is answered with null, not an error; a saved file
                   // gives {"path": "..."}.
                   if (!path) return nullptr;
                   return {{"path", path->string()}};
                 });
}

}  // namespace host
