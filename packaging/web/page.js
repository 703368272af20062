// page.js: the page's side of Tarvolin in the browser. It is the program's window: the canvas
// that Allegro's browser layer (allegro-from-source/browser/browser.c) draws into through the
// hooks on Module below, the queue of input events that the layer takes at its yields (keys by
// KeyboardEvent.code, the canvas's button 0, the touch keys), the modal box of allegro_message,
// the state after the program ended, and the release of everything held when the page loses the
// focus or is hidden. It runs before tarvolin.js, which takes this Module.
(function () {
  'use strict';
  var EVENT_KEY = 1, EVENT_MOUSE_BUTTON = 2, EVENT_RELEASE_ALL = 3;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var stateLine = document.getElementById('state');
  var focusHint = document.getElementById('focus-hint');
  var endedBox = document.getElementById('ended');
  var dialog = document.getElementById('message');
  var dialogText = document.getElementById('message-text');
  var touchKeys = document.getElementById('touch-keys');
  var screenText = document.getElementById('screen-text');
  var screenTextToggle = document.getElementById('screen-text-toggle');
  var image = null;
  var events = [];
  // The codes held down, as the program has been told, and whether button 0 is.
  var held = {};
  var buttonHeld = false;
  var running = false;
  var ended = false;
  var messageOpen = false;

  function setState(text) { stateLine.textContent = text; }

  // The page's state, for whoever watches the page (its tests): "loading" until the program's
  // first frame is on the canvas, then "running", "message" while its box is open, "ended"
  // after its end. window.tarvolin_frames counts the frames put on the canvas.
  function setPageState(state) { document.documentElement.dataset.state = state; }
  setPageState('loading');
  window.tarvolin_frames = 0;

  // The canvas as large as the view allows beside the page's other parts: above them in a tall
  // view, beside them (the touch keys and the lines) in a wide one where the touch keys show.
  // At a whole number of device pixels per pixel where that fills at least WHOLE_SCALE_FILL of
  // the largest size that fits, its corner on a device pixel, each pixel a sharp square of
  // them; otherwise (a phone's narrow view) at the size that fits, smoothed, since sharp pixels
  // at a fraction of device pixels come out as strokes of uneven width.
  var WHOLE_SCALE_FILL = 0.75;
  var stage = document.getElementById('stage');
  var side = document.getElementById('side');
  var fitted = '';
  function fit() {
    var w = canvas.width, h = canvas.height;
    var ratio = window.devicePixelRatio || 1;
    fitted = [innerWidth, innerHeight, ratio].join();
    var keys = getComputedStyle(touchKeys).display !== 'none';
    stage.classList.toggle('beside', keys && innerWidth > innerHeight);
    var beside = stage.classList.contains('beside');
    // The footer counts with its headings only: an open licence note does not shrink the canvas.
    var footer = 0;
    Array.prototype.forEach.call(document.querySelectorAll('footer summary'), function (summary) {
      footer = Math.max(footer, summary.offsetHeight);
    });
    var width = document.documentElement.clientWidth - 8 - (beside ? side.offsetWidth + 8 : 0);
    var height = window.innerHeight - footer - 16 - (beside ? 0 : side.offsetHeight + 4);
    var fits = Math.max(Math.min(width / w, height / h), 0.1);
    var whole = Math.floor(fits * ratio);
    var sharp = whole >= 1 && whole >= WHOLE_SCALE_FILL * fits * ratio;
    var scale = sharp ? whole / ratio : fits;
    canvas.style.width = w * scale + 'px';
    canvas.style.height = h * scale + 'px';
    canvas.style.imageRendering = sharp ? '' : 'auto';
    canvas.style.transform = '';
    if (!sharp)
      return;
    var at = canvas.getBoundingClientRect();
    var dx = (Math.round(at.left * ratio) - at.left * ratio) / ratio;
    var dy = (Math.round(at.top * ratio) - at.top * ratio) / ratio;
    if (dx || dy)
      canvas.style.transform = 'translate(' + dx + 'px, ' + dy + 'px)';
  }

  function releaseAll() {
    if (Object.keys(held).length || buttonHeld)
      events.push([EVENT_RELEASE_ALL, 0, 0]);
    held = {};
    buttonHeld = false;
  }

  // Keys go to the program while the page has the focus on the canvas (or on nothing); a
  // focused button or the page's texts keep theirs.
  function forKeys() {
    var active = document.activeElement;
    return active === canvas || active === document.body || active === null ||
      touchKeys.contains(active);
  }

  function showFocusHint() {
    var hidden = !running || ended || messageOpen || (document.hasFocus() && forKeys());
    if (focusHint.hidden !== hidden) {
      focusHint.hidden = hidden;
      fit();
    }
  }

  function character(e) {
    if (e.key && e.key.length === 1)
      return e.key.charCodeAt(0);
    return { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 }[e.key] || -1;
  }

  function press(code, ch) {
    var map = Module.tarvolinKeyMap && Module.tarvolinKeyMap[code];
    if (!map || held[code])
      return;
    held[code] = true;
    events.push([EVENT_KEY, map[0], ch + 1]);
  }

  function release(code) {
    var map = Module.tarvolinKeyMap && Module.tarvolinKeyMap[code];
    if (!map || !held[code])
      return;
    delete held[code];
    events.push([EVENT_KEY, map[0], -1]);
  }

  function onKey(e, down) {
    if (!running || ended || messageOpen)
      return;
    var map = Module.tarvolinKeyMap && Module.tarvolinKeyMap[e.code];
    if (!map)
      return;
    if (down && !forKeys())
      return;
    // Enter and Space on a focused touch key press that key (its click), not themselves.
    if (touchKeys.contains(document.activeElement) && /^(Enter|NumpadEnter|Space)$/.test(e.code))
      return;
    // The browser's own shortcuts (Ctrl+R, Alt+..., ...) stay the browser's.
    if (down && (e.ctrlKey || e.altKey || e.metaKey) && !/^(Control|Alt|Meta|Shift)/.test(e.code))
      return;
    if (map[1])
      e.preventDefault();
    if (down) {
      if (!e.repeat)
        press(e.code, character(e));
    } else {
      release(e.code);
    }
  }

  window.addEventListener('keydown', function (e) { onKey(e, true); });
  window.addEventListener('keyup', function (e) { onKey(e, false); });

  canvas.addEventListener('pointerdown', function (e) {
    canvas.focus();
    showFocusHint();
    if (!running || ended || messageOpen || e.button !== 0)
      return;
    e.preventDefault();
    if (!buttonHeld) {
      buttonHeld = true;
      events.push([EVENT_MOUSE_BUTTON, 0, 1]);
    }
  });
  function buttonUp(e) {
    if (e.button !== 0 && e.type !== 'pointercancel')
      return;
    if (buttonHeld) {
      buttonHeld = false;
      events.push([EVENT_MOUSE_BUTTON, 0, 0]);
    }
  }
  window.addEventListener('pointerup', buttonUp);
  window.addEventListener('pointercancel', buttonUp);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The touch keys press their key while a finger (or the mouse) is on them; a click that no
  // press began (Enter or Space on a focused key, a switch, a screen reader's action) is a
  // stroke of its own: a press and, at the program's next frame, the release.
  Array.prototype.forEach.call(touchKeys.querySelectorAll('button'), function (button) {
    var code = button.getAttribute('data-code');
    var ch = { Enter: 13, Escape: 27 }[code] || (code.length === 4 ? code.charCodeAt(3) :
      code.length === 6 ? code.charCodeAt(5) : -1);
    var pointerStroke = false;
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      if (!running || ended || messageOpen)
        return;
      pointerStroke = true;
      if (button.setPointerCapture)
        button.setPointerCapture(e.pointerId);
      press(code, ch);
    });
    function up() { release(code); }
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('click', function () {
      if (pointerStroke) {
        pointerStroke = false;
        return;
      }
      if (!running || ended || messageOpen)
        return;
      press(code, ch);
      release(code);
    });
    // A key held on a focused touch key is one stroke, not one for each of its repeats.
    button.addEventListener('keydown', function (e) {
      if (e.repeat)
        e.preventDefault();
    });
  });
  screenTextToggle.addEventListener('click', function () {
    var shown = screenText.parentNode.classList.toggle('shown');
    screenTextToggle.setAttribute('aria-pressed', String(shown));
  });
  if (navigator.maxTouchPoints > 0)
    document.body.classList.add('touch');
  window.addEventListener('touchstart', function once() {
    document.body.classList.add('touch');
    window.removeEventListener('touchstart', once);
    fit();
  }, { passive: true });

  // Whatever is held is let go when the page loses the focus or is hidden, as a desktop window
  // that loses the focus lets its keys go.
  window.addEventListener('blur', function () { releaseAll(); showFocusHint(); });
  window.addEventListener('focus', showFocusHint);
  document.addEventListener('focusin', showFocusHint);
  document.addEventListener('focusout', function () { setTimeout(showFocusHint, 0); });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden)
      releaseAll();
  });
  window.addEventListener('resize', fit);
  // Whatever else moves the canvas refits it: the page growing past the view (the licence note
  // opened, a scroll bar coming or going), a line of the page appearing or going. Fitting again
  // after a fit changes no size, so the observer settles.
  if (typeof ResizeObserver === 'function') {
    var layout = new ResizeObserver(function () { fit(); });
    [document.documentElement, document.body, document.getElementById('stage')].forEach(
      function (element) { layout.observe(element); });
  }

  // allegro_message: the page's modal box; the program waits until it is closed.
  function showMessage(text) {
    releaseAll();
    messageOpen = true;
    setPageState('message');
    showFocusHint();
    if (typeof dialog.showModal === 'function') {
      dialogText.textContent = text;
      dialog.showModal();
      document.getElementById('message-ok').focus();
    } else {
      window.alert(text);
      messageOpen = false;
      setPageState('running');
    }
  }
  dialog.addEventListener('close', function () {
    messageOpen = false;
    if (!ended)
      setPageState('running');
    releaseAll();
    canvas.focus();
    showFocusHint();
  });

  function showEnded(text) {
    ended = true;
    running = false;
    setPageState('ended');
    releaseAll();
    if (messageOpen && dialog.open)
      dialog.close();
    endedBox.querySelector('p').textContent = text;
    endedBox.hidden = false;
    focusHint.hidden = true;
    document.getElementById('restart').focus();
  }
  // The press that ended the program must not start it again: a finger lifted from the touch key
  // Enter over the button, or the Enter key held on into its repeats. Only a click whose press
  // began on the button, or the keyboard's first press, starts again.
  var restart = document.getElementById('restart');
  var restartPressed = false;
  restart.addEventListener('pointerdown', function () { restartPressed = true; });
  restart.addEventListener('keydown', function (e) {
    if (e.repeat)
      e.preventDefault();
  });
  restart.addEventListener('click', function (e) {
    if (e.detail === 0 || restartPressed)
      location.reload();
  });

  var Module = window.Module = window.Module || {};
  Module.canvas = canvas;
  Module.tarvolinEvents = events;
  Module.tarvolinKeyMap = Module.tarvolinKeyMap || {};
  Module.tarvolinShowMessage = showMessage;
  Module.tarvolinMessageOpen = function () { return messageOpen; };
  // What the program's screen shows, in words, at each change: a screen reader announces it.
  Module.tarvolinScreenText = function (text) { screenText.textContent = text; };
  Module.tarvolinOpenScreen = function (w, h) {
    canvas.width = w;
    canvas.height = h;
    image = context.createImageData(w, h);
    running = true;
    setState('');
    fit();
    canvas.focus();
    showFocusHint();
  };
  Module.tarvolinPutScreen = function (pixels, w, h) {
    if (!image || image.width !== w || image.height !== h)
      image = context.createImageData(w, h);
    image.data.set(pixels);
    context.putImageData(image, 0, 0);
    window.tarvolin_frames++;
    // A change of the view's size or of its device pixels that came without a resize event.
    if ([innerWidth, innerHeight, window.devicePixelRatio || 1].join() !== fitted)
      fit();
    if (document.documentElement.dataset.state === 'loading') {
      setPageState('running');
      window.dispatchEvent(new Event('tarvolin-running'));
    }
  };
  // The program's exit (Beenden, or a message of its start-up) ends the page's program.
  Module.onExit = function () { showEnded('Tarvolin wurde beendet.'); };
  Module.onAbort = function () { showEnded('Tarvolin wurde wegen eines Fehlers beendet.'); };
  Module.print = function () {};
  Module.printErr = function (text) { if (window.console) console.warn(text); };

  // Until the program draws, the canvas shows the program's background (index 11).
  context.fillStyle = '@BACKGROUND@';
  context.fillRect(0, 0, canvas.width, canvas.height);
  fit();
  // The page shows from the first animation frame on, when the layout's observer has refitted
  // the canvas to the whole parsed page (page.css hides it until then): nothing moves after.
  requestAnimationFrame(function () { document.documentElement.classList.add('fitted'); });

  // The page's files kept for use without the network, where a service worker can be had (not
  // in the single file, which is opened as file://). A new build that the worker has fetched
  // takes over once this page's program has loaded (its files are all in memory then); the
  // page says that it shows from the next visit on.
  var updateLine = document.getElementById('update');
  function takeOver(worker) {
    if (!navigator.serviceWorker.controller)
      return;
    // The line once the new build has taken over, when the next visit gets it.
    var tell = function () {
      worker.addEventListener('statechange', function () {
        if (worker.state !== 'activated')
          return;
        updateLine.textContent = 'Eine neue Fassung von Tarvolin ist geladen; sie gilt beim ' +
          'nächsten Öffnen der Seite.';
        updateLine.hidden = false;
      });
      worker.postMessage('take-over');
    };
    if (running || ended)
      tell();
    else
      window.addEventListener('tarvolin-running', tell, { once: true });
  }
  if (!window.TARVOLIN_SINGLE_FILE && 'serviceWorker' in navigator &&
      /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then(function (registration) {
        if (registration.waiting)
          takeOver(registration.waiting);
        registration.addEventListener('updatefound', function () {
          var worker = registration.installing;
          worker.addEventListener('statechange', function () {
            if (worker.state === 'installed')
              takeOver(worker);
          });
        });
      }).catch(function () {});
    });
  }
})();
