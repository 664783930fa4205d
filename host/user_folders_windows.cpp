/*
 * Finds this account's folders on Windows from environment variables and keeps other accounts out
 * with access lists instead of mode bits. owner_only_descriptor() builds the list as text from the
 * process's user, and make_owner_only() converts and applies it. prepare_private_folder() throws
 * when a step fails, whereas tighten_data_folder() returns quietly.
 */
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/config.h"
#include "host/options.h"
#include "host/user_folders.h"

namespace host {
namespace {

// Unset and empty look the same to callers: both give an empty string.
std::wstring environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// "D:P(A;OICI;FA;;;<this account>)": full control for this account alone, inherited by
// everything inside, and nothing inherited from the folder above.
std::wstring owner_only_descriptor() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This first call has no buffer and is expected to fail; it only reports the size the second
  // call needs.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  auto buffer = std::make_unique<unsigned char[]>(size);
  std::wstring descriptor;
  if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
    wchar_t* sid = nullptr;
    // The SID pointer leads into buffer, which must stay alive until the conversion is done.
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      descriptor = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return descriptor;
}

bool make_owner_only(const std::filesystem::path& folder) {
  const std::wstring text = owner_only_descriptor();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Empty text means the account could not be determined, and no access list is touched.
  if (text.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                          text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  bool ok = GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) &&
            SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
  // acl points into descriptor, so it is freed only after the list has been applied.
  LocalFree(descriptor);
  return ok;
}

// Junctions and symbolic links carry the reparse-point attribute, so they are refused even when
// they lead to a folder.
bool is_real_folder(const std::filesystem::path& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

// Nothing to set per process here: the OICI entry that tighten_data_folder() applies is inherited
// by files and subfolders created inside.
void restrict_new_files() {}

std::filesystem::path home_folder() { return environment(L"USERPROFILE"); }

std::filesystem::path launch_folder(const std::filesystem::path& data_dir) {
  return data_dir / "run";
}

void prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A junction planted in its place must not send the launch page elsewhere.
  if (error || !is_real_folder(folder) || !make_owner_only(folder)) {
    throw std::runtime_error("cannot prepare " + folder.string() + " for the launch page");
  }
}

std::filesystem::path default_data_dir(const EnvLookup&) {
  const std::wstring app_data = environment(L"APPDATA");
  // Raised for an unset and an empty APPDATA alike, rather than building a relative path.
  if (app_data.empty()) throw std::runtime_error("cannot find the folder APPDATA names");
  return std::filesystem::path(app_data) / config::kIdentifier;
}

std::string data_folder_hint() { return "%APPDATA%\\" + std::string(config::kIdentifier); }

void tighten_data_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // Created first, so that a new folder gets its access list before files inherit from it.
  std::filesystem::create_directories(folder, error);
  // The records, session tokens and backups: other accounts, even on a shared machine, read none.
  if (!error && is_real_folder(folder)) make_owner_only(folder);
}

}  // namespace host
