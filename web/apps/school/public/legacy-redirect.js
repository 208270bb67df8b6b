/*
 * Runs only in engines without module scripts (it is marked nomodule), which cannot run the
 * application bundle at all: such an engine is sent to the page that explains why.
 * Written in the oldest script dialect on purpose: no arrow functions, no let or const.
 */
(function () {
  var unsupportedPage = "unsupported.html";
  var path = "";
  try {
    if (typeof window !== "undefined" && window.location) {
      path = String(window.location.pathname || "");
    }
  } catch (ignored) {
    path = "";
  }
  if (path.indexOf(unsupportedPage) !== -1) {
    return;
  }
  try {
    window.location.replace("/" + unsupportedPage);
  } catch (ignored) {
    window.location.href = "/" + unsupportedPage;
  }
})();
