// Page script of the window benchmark, the same for the program and for the floor (the runner
// puts `window.__QB_BENCH__`, the run's settings, in front of it). A tab is drawn when its list
// (found by its data-ui-id) has rows or its empty state shows, no part of the page is loading,
// and two animation frames have passed: the frame that paints the rows has then ended. The
// same rule holds on both sides, and it holds whether a list draws all its rows or only those in
// view.
//   mode "capture" (program only): signs in, opens each tab and reports its drawn markup, the
//                   shell around it, and when each tab was clicked and drawn (for the service's
//                   log), in pieces;
//   mode "tabs":    times each click on a tab until its list is drawn, cycle after cycle, then
//                   (with `filter`) each search step on the students list until it shows its
//                   matches;
//   mode "memory":  reports {pss: "before"} once settled, switches tabs `switches` times, then
//                   reports {pss: "after"}, each after an idle pause, for the runner to read the
//                   memory in use.
(function () {
  if (location.pathname !== "/index.html" && location.pathname !== "/") return;
  var config = window.__QB_BENCH__ || {};
  var floor = typeof window.__QB_BENCH_REPORT__ === "function";
  var GIVE_UP_MS = 120000;
  var TABS = [
    { name: "teaching", click: "sch.nav.teaching", list: ["sch.teaching.classList", "sch.teaching.empty"] },
    { name: "agents", click: "sch.nav.operations", list: ["sch.operations.agentList"] },
    { name: "devices", click: "sch.operations.tab.devices", list: ["sch.operations.deviceList"] },
    { name: "organisation", click: "sch.operations.tab.org", list: ["sch.org.classList"] },
    { name: "teachers", click: "sch.operations.tab.teachers", list: ["sch.teachers.list"] },
    { name: "students", click: "sch.operations.tab.students", list: ["sch.students.list"] },
    { name: "governance", click: "sch.operations.tab.governance", list: ["sch.governance.auditList"] },
    { name: "overview", click: "sch.nav.overview", list: ["sch.overview.alerts", "sch.overview.alertsEmpty"] },
  ];
  var SEARCH = "sch.students.search";
  var STUDENTS = "sch.students.list";
  var ROW = "sch.students.student.";

  var report = function (value) {
    if (floor) {
      window.__QB_BENCH_REPORT__(value);
      return Promise.resolve();
    }
    return window.__QB_HOST__.invoke("plugin:qbtest|report", value);
  };
  var wait = function (ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  };
  var byId = function (id) { return document.querySelector('[data-ui-id="' + id + '"]'); };
  var until = async function (find, ms) {
    var end = Date.now() + ms;
    while (Date.now() < end) {
      var found = find();
      if (found) return found;
      await wait(50);
    }
    return null;
  };
  var tabNamed = function (name) {
    return TABS.filter(function (tab) { return tab.name === name; })[0];
  };

  var listOf = function (tab) {
    for (var i = 0; i < tab.list.length; i += 1) {
      var found = byId(tab.list[i]);
      if (found) return found;
    }
    return null;
  };
  var shown = function (tab) {
    var list = listOf(tab);
    if (!list || document.querySelector('[data-ui-id$=".loading"]')) return false;
    return list.getAttribute("data-ui-id") !== tab.list[0] || list.childElementCount > 0;
  };

  // The time at which `check` first holds after the call, once two frames have passed.
  var whenDrawn = function (check) {
    return new Promise(function (resolve, reject) {
      var done = false;
      var observer = new MutationObserver(function () { if (check()) finish(); });
      var timer = setTimeout(function () {
        if (done) return;
        done = true;
        observer.disconnect();
        reject(new Error("not drawn: " + document.body.innerText.slice(0, 300)));
      }, GIVE_UP_MS);
      var finish = function () {
        if (done) return;
        done = true;
        observer.disconnect();
        clearTimeout(timer);
        requestAnimationFrame(function () {
          requestAnimationFrame(function () { resolve(performance.now()); });
        });
      };
      observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
      if (check()) finish();
    });
  };

  var openTab = async function (tab) {
    var button = await until(function () { return byId(tab.click); }, 10000);
    if (!button) throw new Error("no " + tab.click);
    var start = performance.now();
    button.click();
    return (await whenDrawn(function () { return shown(tab); })) - start;
  };

  // The program starts at the sign-in form in a fresh data folder; the floor starts signed in.
  var signIn = async function () {
    if (floor) return;
    var submit = await until(function () {
      var found = byId("core.auth.submit");
      return found && !found.disabled ? found : null;
    }, 30000);
    if (!submit) throw new Error("no sign-in form");
    var type = function (element, text) {
      var setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), "value").set;
      setter.call(element, text);
      element.dispatchEvent(new Event("input", { bubbles: true }));
    };
    type(byId("core.auth.account"), config.account);
    type(byId("core.auth.password"), config.password);
    submit.click();
  };

  var ready = async function () {
    await signIn();
    var overview = tabNamed("overview");
    if (!(await until(function () { return byId("core.shell.nav") && shown(overview); }, 60000))) {
      throw new Error("the overview was not drawn");
    }
    // The session's save and the shell's first reads run just after the shell shows.
    await wait(2000);
  };

  var tree = function (node, screen) {
    if (node.nodeType === 3) return node.nodeValue;
    if (node.nodeType !== 1) return null;
    var attributes = {};
    for (var i = 0; i < node.attributes.length; i += 1) {
      attributes[node.attributes[i].name] = node.attributes[i].value;
    }
    if (node.localName === "select") attributes["@value"] = node.value;
    if (node === screen) return [node.localName, attributes, [["#screen", {}, []]]];
    var children = [];
    for (var child = node.firstChild; child; child = child.nextSibling) {
      var item = tree(child, screen);
      if (item !== null) children.push(item);
    }
    return [node.localName, attributes, children];
  };
  var mainOf = function () { return document.getElementById("core-shell-main") || document.querySelector("main"); };
  var screenTree = function () {
    return Array.prototype.map.call(mainOf().childNodes, function (node) { return tree(node, null); })
      .filter(function (item) { return item !== null; });
  };

  // Reports of a few megabytes each: the whole capture of a large list is far more.
  var reportInPieces = async function (value) {
    var text = JSON.stringify(value);
    var size = 1 << 20;
    var count = Math.max(1, Math.ceil(text.length / size));
    for (var i = 0; i < count; i += 1) {
      await report({ piece: i, pieces: count, text: text.slice(i * size, (i + 1) * size) });
    }
  };

  var capture = async function () {
    var tabs = {};
    for (var i = 0; i < TABS.length; i += 1) {
      var tab = TABS[i];
      var clickedAt = Date.now();
      await openTab(tab);
      var drawnAt = Date.now();
      await wait(1000);
      tabs[tab.name] = { click: tab.click, clickedAt: clickedAt, drawnAt: drawnAt, screen: screenTree() };
    }
    var root = document.documentElement;
    await reportInPieces({
      html: { lang: root.getAttribute("lang"), dir: root.getAttribute("dir"), theme: root.getAttribute("data-theme") },
      title: document.title,
      shell: Array.prototype.map.call(document.getElementById("root").childNodes, function (node) { return tree(node, mainOf()); }),
      tabs: tabs,
    });
  };

  var studentRows = function () {
    var list = byId(STUDENTS);
    return list ? list.querySelectorAll('[data-ui-id^="' + ROW + '"]') : [];
  };
  // All of the matches are there, or, for a list that draws only the rows in view, the list or
  // the rows it draws say that they are of that many (as a screen reader is told).
  var showsMatches = function (count) {
    var rows = studentRows();
    if (rows.length === count) return true;
    if (rows.length === 0 || rows.length > count) return false;
    var list = byId(STUDENTS);
    var item = rows[0].closest("[aria-setsize]") || rows[0].querySelector("[aria-setsize]");
    var size = Number(item ? item.getAttribute("aria-setsize") : list.getAttribute("aria-rowcount"));
    return size === count;
  };
  var setSearch = function (input, value) {
    var setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };

  var timeTabs = async function () {
    var times = {};
    TABS.forEach(function (tab) { times[tab.name] = []; });
    for (var cycle = 0; cycle < config.warmup + config.cycles; cycle += 1) {
      for (var i = 0; i < TABS.length; i += 1) {
        var ms = await openTab(TABS[i]);
        if (cycle >= config.warmup) times[TABS[i].name].push(ms);
        await wait(config.gapMs);
      }
    }
    var filter = [];
    if (config.steps) {
      await openTab(tabNamed("agents"));
      await openTab(tabNamed("students"));
      await wait(1000);
      for (var round = 0; round < config.warmup + config.cycles; round += 1) {
        var total = 0;
        for (var s = 0; s < config.steps.length; s += 1) {
          var step = config.steps[s];
          var input = byId(SEARCH);
          var start = performance.now();
          setSearch(input, step.value);
          total += (await whenDrawn(function () { return showsMatches(step.count); })) - start;
          await wait(config.gapMs);
        }
        if (round >= config.warmup) filter.push(total);
      }
    }
    await report({ times: times, filter: filter, quit: true });
  };

  var memory = async function () {
    await wait(config.idleMs);
    await report({ pss: "before" });
    await wait(1500);
    for (var i = 0; i < config.switches; i += 1) await openTab(TABS[i % TABS.length]);
    await wait(config.idleMs);
    await report({ pss: "after" });
    await wait(1500);
    await report({ quit: true });
  };

  window.addEventListener("load", async function () {
    try {
      await ready();
      if (config.mode === "capture") await capture();
      else if (config.mode === "memory") await memory();
      else await timeTabs();
      if (config.mode === "capture") await report({ quit: true });
    } catch (error) {
      await report({ error: String(error && error.message ? error.message : error), quit: true });
    }
  });
})();
