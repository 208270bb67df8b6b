/*
 * Runs in every engine before the application bundle. An engine that lacks what the
 * application needs is sent to the unsupported page instead of showing a broken window.
 * Written in the oldest script dialect on purpose, so that it can itself run on such an engine.
 */
(function () {
  var unsupportedPage = "unsupported.html";

  function currentPath() {
    try {
      if (typeof window !== "undefined" && window.location) {
        return String(window.location.pathname || "");
      }
    } catch (ignored) {}
    return "";
  }

  // The aspect-ratio property arrived in the engines that the unsupported page names as the
  // oldest supported (WebKit of iOS 15) and is absent from every engine older than those.
  function supportsStyleFeature() {
    try {
      return (
        typeof CSS !== "undefined" &&
        CSS !== null &&
        typeof CSS.supports === "function" &&
        CSS.supports("aspect-ratio", "1 / 1") === true
      );
    } catch (ignored) {
      return false;
    }
  }

  function hasPromise() {
    return typeof Promise !== "undefined";
  }

  function hasFetch() {
    return typeof fetch !== "undefined";
  }

  function hasDateTimeFormat() {
    return typeof Intl !== "undefined" && Intl !== null && typeof Intl.DateTimeFormat === "function";
  }

  if (currentPath().indexOf(unsupportedPage) !== -1) {
    return;
  }
  var supported = supportsStyleFeature() && hasPromise() && hasFetch() && hasDateTimeFormat();
  if (!supported) {
    try {
      window.location.replace("/" + unsupportedPage);
    } catch (ignored) {
      window.location.href = "/" + unsupportedPage;
    }
  }
})();
