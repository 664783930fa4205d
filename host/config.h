// Build-time configuration of the application: fixed in the executable, read from no file.
#pragma once

namespace config {

inline constexpr char kProductName[] = "Ploverly Farm Management";
inline constexpr char kVersion[] = "0.1.0";
// Names the per-user data folder and, through it, the web view's own storage.
inline constexpr char kIdentifier[] = "org.ploverly.farm";

inline constexpr char kWindowLabel[] = "main";
inline constexpr char kWindowTitle[] = "Ploverly Farm Management";
inline constexpr int kWindowWidth = 800;
inline constexpr int kWindowHeight = 600;
inline constexpr char kEntryPage[] = "index.html";

// The connection string the versioned migrations are bound to, and the file it names.
inline constexpr char kDatabaseUrl[] = "sqlite:acrewise.db";
inline constexpr char kDatabaseFile[] = "acrewise.db";

// Browser mode listens here by default so the page's origin, and with it the browser's local
// storage (theme, selected farm), stays the same from one run to the next.
inline constexpr int kDefaultPort = 47821;

}  // namespace config
