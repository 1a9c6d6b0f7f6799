// The node test's stand-ins for the page around the browser store (BrowserStoreNodeTest.cpp):
// copies into a folder on disk instead of IndexedDB, each taking the store's folder whole after
// a delay, as IDBFS's one transaction does; a load from that folder before main; and a page
// that can be hidden and left. Runs after BrowserFlusher.pre.js, which found no IndexedDB.
var FurtifTest = {
  snapshot: process.env.FURTIF_TEST_SNAPSHOT || '',
  printed: [],
  copies: 0,
  inFlight: 0,
  maxInFlight: 0,
  delayMs: 20,
  refuse: false,
  silent: false,
  written: 0,
  // The last write the store held when a copy was asked for (each ask follows a flush).
  flushed: 0,

  readSidecar: function() {
    var fs = require('fs');
    try {
      return JSON.parse(fs.readFileSync(FurtifTest.snapshot + '.json', 'utf8'));
    } catch (e) {
      return { durable: 0, written: 0 };
    }
  },
  writeSidecar: function(change) {
    var fs = require('fs');
    var state = FurtifTest.readSidecar();
    Object.assign(state, change);
    fs.writeFileSync(FurtifTest.snapshot + '.json.tmp', JSON.stringify(state));
    fs.renameSync(FurtifTest.snapshot + '.json.tmp', FurtifTest.snapshot + '.json');
  },

  // Replaces the folder on disk at once: a kill lands before or after, never inside.
  takeSnapshot: function() {
    var fs = require('fs');
    var path = require('path');
    var fresh = FurtifTest.snapshot + '.new';
    fs.rmSync(fresh, { recursive: true, force: true });
    fs.mkdirSync(fresh, { recursive: true });
    FS.readdir(FurtifPrefs.folder).forEach(function(name) {
      if (name === '.' || name === '..') return;
      var file = FurtifPrefs.folder + '/' + name;
      if (FS.isFile(FS.stat(file).mode)) fs.writeFileSync(path.join(fresh, name), FS.readFile(file));
    });
    fs.rmSync(FurtifTest.snapshot + '.old', { recursive: true, force: true });
    if (fs.existsSync(FurtifTest.snapshot)) fs.renameSync(FurtifTest.snapshot, FurtifTest.snapshot + '.old');
    fs.renameSync(fresh, FurtifTest.snapshot);
  },

  fakeCopy: function(populate, callback) {
    var requested = FurtifTest.flushed;
    FurtifTest.copies++;
    FurtifTest.inFlight++;
    FurtifTest.maxInFlight = Math.max(FurtifTest.maxInFlight, FurtifTest.inFlight);
    if (FurtifTest.silent) return;
    setTimeout(function() {
      FurtifTest.inFlight--;
      if (FurtifTest.refuse) return callback(new Error('QuotaExceededError'));
      if (FurtifTest.snapshot) {
        FurtifTest.takeSnapshot();
        FurtifTest.writeSidecar({ durable: Math.max(requested, FurtifTest.readSidecar().durable) });
      }
      callback(null);
    }, FurtifTest.delayMs);
  },

  // From here on the store is copied, as after a load that IndexedDB answered.
  useCopies: function() {
    FurtifPrefs.loaded = true;
    FurtifPrefs.answerWithinMs = 300;
    FurtifPrefs.announce('persistent', '');
    FS.syncfs = FurtifTest.fakeCopy;
    var request = FurtifPrefs.request;
    FurtifPrefs.request = function() {
      FurtifTest.flushed = FurtifTest.written;
      request();
    };
  },

  page: null,
  setVisibility: function(state) {
    document.visibilityState = state;
    document.dispatchEvent(new Event('visibilitychange'));
  },
  leave: function() {
    FurtifTest.page.dispatchEvent(new Event('pagehide'));
  },
};

Module['printErr'] = function(text) {
  FurtifTest.printed.push(text);
  console.error(text);
};

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function furtifTestPage() {
  // A page to hide and leave, there before the store watches it.
  var page = new EventTarget();
  FurtifTest.page = page;
  globalThis.addEventListener = page.addEventListener.bind(page);
  var doc = new EventTarget();
  doc.visibilityState = 'visible';
  globalThis.document = doc;
  // The load: what the last copy holds comes back into the store's folder.
  if (!FurtifTest.snapshot) return;
  var fs = require('fs');
  var path = require('path');
  if (!fs.existsSync(FurtifTest.snapshot)) return;
  // Emscripten runs the preRun functions last pushed first: this one before the store's mount.
  FS.mkdirTree(FurtifPrefs.folder);
  fs.readdirSync(FurtifTest.snapshot).forEach(function(name) {
    FS.writeFile(FurtifPrefs.folder + '/' + name, fs.readFileSync(path.join(FurtifTest.snapshot, name)));
  });
});
