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
