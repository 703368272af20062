// messages.js: what the page tells besides the screen: the state line while the program loads,
// the program's message box (allegro_message), the end of the program, and a file of the page
// that could not be had, named with what the server must do. It loads the program: its wasm and
// data first, each checked, then its script.
(function (page) {
  'use strict';
  var Module = page.Module;
  var stateLine = document.getElementById('state');
  var dialog = document.getElementById('message');
  var dialogText = document.getElementById('message-text');
  var endedBox = document.getElementById('ended');
  var endedText = document.getElementById('ended-text');
  var restart = document.getElementById('restart');
  // Where the focus goes back to when the box closes.
  var before = null;

  page.onStart(function () { stateLine.textContent = ''; });

  // allegro_message: the page's modal box; the program waits until it is closed.
  Module.tarvolinShowMessage = function (text) {
    page.releaseAll();
    page.messageOpen = true;
    page.setState('message');
    page.showFocusHint();
    before = document.activeElement;
    page.hush();
    // Shown in the page, with the page behind it out of reach, rather than in the top layer of
    // showModal(), whose box a screen reader (Orca) takes as outside the document and does not
    // read.
    if (typeof dialog.show === 'function') {
      dialogText.textContent = text;
      dialog.show();
      document.getElementById('message-ok').focus();
      setInert(true);
    } else {
      window.alert(text);
      page.messageOpen = false;
      page.setState('running');
    }
  };
  Module.tarvolinMessageOpen = function () { return page.messageOpen; };
  // The page behind a box goes out of reach a while after the box has the focus: a screen reader,
  // which takes its events some time after they came, takes a focus that comes from a control
  // gone (out of reach) as a new document's and does not say it.
  var BEHIND_MS = 500;
  var inerting = 0;
  function setInert(inert) {
    clearTimeout(inerting);
    var set = function () {
      document.getElementById('stage').inert = inert;
      document.querySelector('footer').inert = inert;
    };
    if (inert)
      inerting = setTimeout(set, BEHIND_MS);
    else
      set();
  }
  dialog.addEventListener('close', function () {
    if (!page.ended)
      setInert(false);
    page.messageOpen = false;
    if (!page.ended)
      page.setState('running');
    page.releaseAll();
    if (before && before !== document.body && document.contains(before))
      before.focus();
    else
      page.focusControls();
    page.showFocusHint();
  });

  // The end: the page behind the box is out of reach (no Tab stop, nothing to click), the box
  // has the focus and is heard by its text.
  function showEnded(text, state) {
    page.hush();
    page.ended = true;
    page.running = false;
    page.setState(state);
    page.releaseAll();
    if (page.messageOpen && dialog.open)
      dialog.close();
    endedText.textContent = text;
    endedBox.hidden = false;
    setInert(true);
    document.getElementById('focus-hint').hidden = true;
    restart.focus();
  }
  // The press that ended the program must not start it again: a finger lifted from the touch key
  // Enter over the button, or the Enter key held on into its repeats. Only a click whose press
  // began on the button, or the keyboard's first press, starts again.
  var restartPressed = false;
  restart.addEventListener('pointerdown', function () { restartPressed = true; });
  restart.addEventListener('click', function (e) {
    if (e.detail === 0 || restartPressed)
      location.reload();
  });

  // The program's exit (Beenden, or a message of its start-up) ends the page's program; the
  // runtime's own report of that exit is no error of the page.
  Module.onExit = function () { showEnded('Tarvolin wurde beendet.', 'ended'); };
  Module.onAbort = function () {
    showEnded('Tarvolin wurde wegen eines Fehlers beendet. Neu laden kann helfen; bleibt der ' +
              'Fehler, ist eine Datei der Seite auf dem Server beschädigt.', 'ended');
  };
  function exitReport(error) { return error && error.name === 'ExitStatus'; }
  window.addEventListener('error', function (e) {
    if (exitReport(e.error))
      e.preventDefault();
  });
  window.addEventListener('unhandledrejection', function (e) {
    if (exitReport(e.reason))
      e.preventDefault();
  });

  // A file that could not be had: what it is, why, what the server must serve, and the single
  // file as the way out. "Neu starten" loads the page again.
  function failed(name, why) {
    showEnded('Tarvolin konnte nicht starten: die Datei „' + name + '“ der Seite kam nicht an (' +
              why + '). Der Server muss alle Dateien des Ordners der Seite ausliefern, auch die ' +
              'mit den Endungen .wasm (als application/wasm), .data und .js, und darf sie nicht ' +
              'sperren oder kürzen. Ohne Server geht es mit der einzelnen Datei tarvolin.html: ' +
              'auf die Rechner kopieren und dort öffnen.', 'failed');
  }

  function fetched(name) {
    return fetch(name).then(function (response) {
      if (!response.ok)
        throw new Error('Antwort des Servers: ' + response.status);
      return response.arrayBuffer();
    }, function () {
      throw new Error('keine Verbindung oder gesperrt');
    }).catch(function (error) {
      failed(name, error.message || 'abgebrochen');
      throw error;
    });
  }

  // The single file carries the program and its data; the page's folder has them beside it.
  if (window.TARVOLIN_SINGLE_FILE)
    return;
  Promise.all([fetched('tarvolin.wasm'), fetched('tarvolin.data')]).then(function (files) {
    if (typeof WebAssembly === 'object' && !WebAssembly.validate(files[0])) {
      failed('tarvolin.wasm', 'unvollständig oder beschädigt');
      return;
    }
    Module.wasmBinary = new Uint8Array(files[0]);
    Module.getPreloadedPackage = function () { return files[1]; };
    var script = document.createElement('script');
    script.src = 'tarvolin.js';
    script.onerror = function () { failed('tarvolin.js', 'nicht geladen'); };
    document.body.appendChild(script);
  }, function () {});
})(window.tarvolinPage);
