// Runs in the page before the program starts: the data folder kept in the browser's database,
// the log on the console, sound resumed on the first touch, and the back gesture.

// The data folder lives in IndexedDB; it is read in whole before the program starts. A database
// that cannot be read (blocked storage, a broken store) leaves the folder empty: the game starts
// from its defaults and says so on the console.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('sb-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('Saved progress cannot be read in this browser; starting from defaults (' + err + ')');
    Module['sbDataRead'] = true;
    removeRunDependency('sb-data');
  });
});

// Writes the data folder to the database; the program asks for it after every finished save.
// One write runs at a time; a save during a write is written right after it.
(function () {
  var busy = false, again = false, warned = false;
  Module['sbSyncs'] = 0;
  Module['sbSyncIdle'] = function () { return !busy && !again; };
  Module['sbSyncData'] = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      Module['sbSyncs']++;
      if (err && !warned) {
        warned = true;
        console.warn('Progress cannot be stored in this browser (' + err + ')');
      }
      if (again) { again = false; Module['sbSyncData'](); }
    });
  };
  // Going to the background is where a phone's browser may end the page without warning: what
  // is in the folder then (the log's latest lines) goes to the database too.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module['sbDataRead']) Module['sbSyncData']();
  });
})();

// Log lines carry their level; errors reach the console as errors.
Module['print'] = function (text) { console.log(text); };
Module['printErr'] = function (text) {
  if (text.indexOf('[error]') === 0 || text.indexOf('switchback:') === 0) console.error(text);
  else if (text.indexOf('[warning]') === 0) console.warn(text);
  else console.log(text);
};

// Browsers start the audio context suspended and resume it only inside a user action; a touch
// counts on its end, not its start, so every kind of press is tried until it runs.
(function () {
  function resume() {
    var sdl = Module['SDL2'];
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
})();

// The back gesture is the phone's back key, once per touch: after a touch the page adds one
// history entry (browsers let a page add one only on a user action), and going back over it
// gives the game a back press. Going back again without touching in between leaves the page,
// so the player is never trapped.
(function () {
  var armed = false;
  function arm() {
    if (armed) return;
    armed = true;
    history.pushState({ sbBack: true }, '');
  }
  ['touchend', 'pointerup', 'keydown'].forEach(function (type) {
    document.addEventListener(type, arm, true);
  });
  window.addEventListener('popstate', function () {
    if (!armed) return;
    armed = false;
    if (Module['_sb_web_back']) Module['_sb_web_back']();
  });
})();

// What the game opens: links in a new tab without a way back to this one; a file of the data
// folder (the share picture) through the browser's share sheet where it can share files, else
// as a download.
(function () {
  function share(path) {
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      console.warn('Nothing to share at ' + path);
      return;
    }
    var name = path.split('/').pop();
    var type = /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream';
    var file = new File([bytes], name, { type: type });
    if (navigator.canShare && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file] }).catch(function () {});  // closing the sheet is no error
      return;
    }
    var link = document.createElement('a');
    link.href = URL.createObjectURL(file);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }
  Module['sbOpenUrl'] = function (url) {
    if (url.indexOf('file://') === 0) share(decodeURIComponent(url.slice('file://'.length)));
    else window.open(url, '_blank', 'noopener,noreferrer');
  };
})();

// Haptics: the browser's vibration, where there is one (the game applies its "Vibrate" setting).
Module['sbVibrate'] = function (ms) {
  if (typeof navigator.vibrate === 'function') navigator.vibrate(ms);
};

// The screen wake lock, held while the game asks for it (during a run) and the page is in front.
// The browser lets it go when the page is hidden; it is taken again when the page comes back
// while the game still asks for it.
(function () {
  var want = false, lock = null, asking = false;
  Module['sbWakeLockHeld'] = function () { return lock !== null; };
  function take() {
    if (!want || lock || asking || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    asking = true;
    navigator.wakeLock.request('screen').then(function (l) {
      asking = false;
      if (!want) { l.release(); return; }
      lock = l;
      l.addEventListener('release', function () { if (lock === l) lock = null; });
    }, function () { asking = false; });  // refused (a power saver, a policy): the screen may dim
  }
  Module['sbKeepAwake'] = function (on) {
    want = on;
    if (on) take();
    else if (lock) {
      var l = lock;
      lock = null;
      l.release();
    }
  };
  document.addEventListener('visibilitychange', take);
})();

// The safe-area insets (a notch, a home indicator) over the canvas, in CSS pixels, top, right,
// bottom, left: the program reads them whenever the version changes. A probe element carries
// the browser's env(safe-area-inset-*) as its padding.
(function () {
  var probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) ' +
    'env(safe-area-inset-left,0px)';
  document.body.appendChild(probe);
  Module['sbSafeInsets'] = [0, 0, 0, 0];
  Module['sbInsetsVersion'] = 0;
  function read() {
    var s = getComputedStyle(probe);
    var canvas = document.getElementById('canvas');
    var c = canvas ? canvas.getBoundingClientRect() : { top: 0, left: 0, right: innerWidth, bottom: innerHeight };
    var t = parseFloat(s.paddingTop) || 0, r = parseFloat(s.paddingRight) || 0;
    var b = parseFloat(s.paddingBottom) || 0, l = parseFloat(s.paddingLeft) || 0;
    // A column narrower than the viewport is clear of the side insets it does not reach.
    var v = [Math.max(0, t - c.top), Math.max(0, c.right - (innerWidth - r)),
             Math.max(0, c.bottom - (innerHeight - b)), Math.max(0, l - c.left)];
    if (v.join() !== Module['sbSafeInsets'].join()) {
      Module['sbSafeInsets'] = v;
      Module['sbInsetsVersion']++;
    }
  }
  read();
  if (typeof ResizeObserver === 'function') new ResizeObserver(read).observe(probe, { box: 'border-box' });
  window.addEventListener('resize', read);
})();

// The offline copy: a service worker keeps this version's files and serves them from then on,
// with or without a network. It is registered once the first frame is shown (the page's own
// files are in the browser's cache by then, so storing them costs a revalidation, not a second
// download). A newer version found on a launch is stored beside the running one and takes over
// from the next launch: never during this one, whose files are all loaded by then.
(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  var registration = null;
  function activateWaiting() {
    if (registration && registration.waiting) registration.waiting.postMessage('sb-activate');
  }
  Module['sbPageShown'] = function () {
    navigator.serviceWorker.register('sw.js').then(function (reg) {
      registration = reg;
      activateWaiting();
      reg.addEventListener('updatefound', function () {
        var w = reg.installing;
        if (w) w.addEventListener('statechange', function () { if (w.state === 'installed') activateWaiting(); });
      });
    }, function (e) {
      console.warn('The game cannot be kept for playing offline in this browser (' + e + ')');
    });
  };
})();
