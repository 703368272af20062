// worker.js: the page's files kept for use without the network, where a service worker can be
// had (not in the single file, which is opened as file://), and a new build's take-over.
(function (page) {
  'use strict';
  // A new build that the worker has fetched takes over once this page's program has loaded (its
  // files are all in memory then); the page says that it shows from the next visit on.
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
    if (page.running || page.ended)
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
})(window.tarvolinPage);
