// Page script of the sign-in benchmark, the same for the program and for the floor. It reports,
// in milliseconds since the navigation began, when the sign-in screen was drawn in its final
// state: the submit button is there and enabled and the page has not changed for longer than
// the restore's host calls take. The drawn time is the first paint when the screen was complete
// by then, else the first animation frame after the last change.
// WebKit's own timings of the page (navigation and paint entries) come along, for the
// break-down; it keeps none for the app: and ipc: schemes.
(function () {
  if (location.pathname !== "/index.html" && location.pathname !== "/") return;
  var QUIET_MS = 500;
  var capture = window.__QB_BENCH_CAPTURE__ === true;
  var lastChange = 0;
  var firstRootChild = -1;
  var drawnAt = -1;
  var done = false;

  var changed = function () {
    lastChange = performance.now();
    drawnAt = -1;
  };

  var round = function (value) {
    return Math.round(value * 10) / 10;
  };

  // The element tree of the screen, so that the floor can draw the same markup.
  var tree = function (node) {
    if (node.nodeType === 3) return node.nodeValue;
    if (node.nodeType !== 1) return null;
    var attributes = {};
    for (var i = 0; i < node.attributes.length; i += 1) {
      attributes[node.attributes[i].name] = node.attributes[i].value;
    }
    var children = [];
    for (var child = node.firstChild; child; child = child.nextSibling) {
      var item = tree(child);
      if (item !== null) children.push(item);
    }
    // A select's choice is a property, not an attribute.
    if (node.localName === "select") attributes["@value"] = node.value;
    return [node.localName, attributes, children];
  };

  var report = function () {
    done = true;
    var navigation = performance.getEntriesByType("navigation")[0] || {};
    var paints = {};
    performance.getEntriesByType("paint").forEach(function (entry) {
      paints[entry.name] = round(entry.startTime);
    });
    // A screen complete before the first paint was drawn by that paint; WebKit times it, while
    // the next animation frame may come a good while later.
    var firstPaint = paints["first-contentful-paint"];
    var drawn = firstPaint !== undefined && lastChange <= firstPaint ? firstPaint : drawnAt;
    var value = {
      drawn: round(drawn),
      page: round(navigation.responseEnd || 0),
      interactive: round(navigation.domInteractive || 0),
      contentLoaded: round(navigation.domContentLoadedEventEnd || 0),
      firstRootChild: round(firstRootChild),
      paints: paints,
      quit: true,
    };
    if (capture) {
      var root = document.documentElement;
      value.html = { lang: root.getAttribute("lang"), dir: root.getAttribute("dir"), theme: root.getAttribute("data-theme") };
      value.title = document.title;
      value.tree = Array.prototype.map.call(document.getElementById("root").childNodes, tree);
    }
    var send = window.__QB_HOST__ ? window.__QB_HOST__.invoke : null;
    if (send) send("plugin:qbtest|report", value);
  };

  var settled = function () {
    var submit = document.querySelector('[data-ui-id="core.auth.submit"]');
    return submit !== null && !submit.disabled;
  };

  var frame = function () {
    if (done) return;
    var now = performance.now();
    if (drawnAt < 0 && lastChange > 0) drawnAt = now;
    if (drawnAt >= 0 && settled() && now - lastChange >= QUIET_MS) {
      report();
      return;
    }
    requestAnimationFrame(frame);
  };

  var observer = new MutationObserver(function () {
    if (firstRootChild < 0) {
      var root = document.getElementById("root");
      if (root && root.firstChild) firstRootChild = performance.now();
    }
    changed();
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  requestAnimationFrame(frame);
})();
