// Runs before the page is drawn, so the static sign-in form already has the chosen theme and is
// never shown to someone whose session the interface is about to restore. The keys are the
// interface's own (THEME_STORAGE_KEY, SIGNED_IN_KEY).
(function () {
  var root = document.documentElement;
  var theme = "system";
  var signedIn = false;
  try {
    theme = localStorage.getItem("acrewise-ui-theme") || "system";
    signedIn = localStorage.getItem("ploverly-signed-in") !== null;
  } catch (error) {
    // Without storage the interface reads the session before showing anything, so the form waits.
    signedIn = true;
  }
  if (theme !== "light" && theme !== "dark") {
    var dark = window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches;
    theme = dark ? "dark" : "light";
  }
  root.classList.add(theme);
  if (signedIn) root.setAttribute("data-signed-in", "");
})();
