// "plugin:print|save_pdf": writes the desktop window's page to a PDF file through the web view's
// own print path, so the file shows what paper would (the page's print styles apply). The page
// names only the file's base name; the folder is the user's documents folder or one the user
// picks in the desktop's folder dialog, so nothing the page sends decides where a file goes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {
class Dispatcher;
}

namespace host {

// Writes the page as `file_name` (a bare name ending ".pdf") into the documents folder, or into
// a folder the user picks when `choose_folder` is set. Returns the file written, or nullopt when
// the user cancelled the pick; throws with the reason when nothing could be written.
using PdfWriter = std::function<std::optional<std::filesystem::path>(const std::string& file_name,
                                                                     bool choose_folder)>;

// "<base_name>.pdf" for a base name of letters, digits, spaces, '-', '_' and '.' (1 to 100
// characters, not starting with '.'); throws std::invalid_argument for anything else.
std::string pdf_file_name(std::string_view base_name);

// `folder / file_name`, or "<stem> (2).pdf", "<stem> (3).pdf", ... when that file exists, so an
// earlier file is never overwritten.
std::filesystem::path unused_file_path(const std::filesystem::path& folder,
                                       const std::string& file_name);

#if PLOVERLY_WITH_WEBKIT
// Prints the desktop window's web view with WebKitGTK's print operation to a PDF file, without a
// print dialog. Call it from a worker thread: the work runs on the GTK main thread.
PdfWriter webview_pdf_writer();
#endif

// {baseName, chooseFolder?} -> {path} or null when the user cancelled the folder pick.
void register_print_service(ipc::Dispatcher& dispatcher, PdfWriter writer);

}  // namespace host
