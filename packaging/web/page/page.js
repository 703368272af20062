// page.js: the page's side of Tarvolin in the browser, the part that the page's other scripts
// share: the program's Module, the page's state and the queue of input events that Allegro's
// browser layer (allegro-from-source/browser/browser.c) takes at its yields. The others, each a
// job of its own: views.js (the canvas in the view), text.js (the screen's text, its controls
// and what is said), keys.js (keys, button and touch keys), messages.js (the message box, the
// end, the failures), worker.js (the service worker). assemble.mjs joins them, in that order,
// into the page's page.js, which runs before tarvolin.js, the program, takes this Module.
(function () {
  'use strict';
  var Module = window.Module = window.Module || {};
  var events = [];
  var starts = [];
  var page = window.tarvolinPage = {
    // The event kinds and the kinds of controls, by the names that browser.c and app.h give them.
    EVENT_KEY: 1, EVENT_MOUSE_BUTTON: 2, EVENT_RELEASE_ALL: 3,
    CONTROLS_CHOICES: 1, CONTROLS_STEPPERS: 2, CONTROLS_BACK: 3,
    Module: Module,
    canvas: document.getElementById('screen'),
    running: false,
    ended: false,
    messageOpen: false,
    // Whether input reaches the program now: it runs, and no message box holds it.
    takesInput: function () { return page.running && !page.ended && !page.messageOpen; },
    // The page's state, for whoever watches the page (its tests): "loading" until the program's
    // first frame is on the canvas, then "running", "message" while its box is open, "ended"
    // after its end, "failed" when a file of the page could not be had.
    setState: function (state) { document.documentElement.dataset.state = state; },
    state: function () { return document.documentElement.dataset.state; },
    // What the page's parts do when the program's screen opens.
    onStart: function (what) { starts.push(what); },
    started: function () { starts.forEach(function (what) { what(); }); },
    // An input event for the program. The layer, which waits long between frames while nothing
    // comes and nothing changes, wakes at once.
    queue: function (kind, code, value) {
      events.push([kind, code, value]);
      if (Module.tarvolinWake)
        Module.tarvolinWake();
    },
  };
  Module.tarvolinEvents = events;
  Module.tarvolinKeyMap = Module.tarvolinKeyMap || {};
  Module.print = function () {};
  Module.printErr = function (text) { if (window.console) console.warn(text); };
  page.setState('loading');
  // The program's frames presented, counted, whether their pixels changed or not.
  window.tarvolin_frames = 0;
})();
