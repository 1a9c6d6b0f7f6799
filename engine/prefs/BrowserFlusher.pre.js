// The preferences store's folder in the browser: /prefs, an IndexedDB mount (IDBFS) loaded
// before main runs, so the store opens on what the last session copied. Without IndexedDB (or
// when it refuses or does not answer) /prefs stays in memory, the player is told, and nothing
// is ever copied over what IndexedDB may still hold.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function furtifMountPrefs() {
  if (typeof FurtifPrefs == 'undefined') return;  // a program without the store
  var folder = FurtifPrefs.folder;
  FS.mkdirTree(folder);
  FurtifPrefs.announce('loading', '');
  var refuse = function(error) {
    FurtifPrefs.announce('memory', FurtifPrefs.refusedNotice(error));
  };
  if (typeof IDBFS == 'undefined') return refuse(new Error('IDBFS absent de cette version du jeu'));
  // IDBFS would end the program on a missing IndexedDB (its assert); ask first.
  var database = typeof indexedDB != 'undefined' ? indexedDB : null;
  if (!database) return refuse(new Error('IndexedDB absent'));
  try {
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    return refuse(e);
  }
  addRunDependency('furtif-prefs');
  var settled = false;
  var watchdog = 0;
  var loaded = function(error) {
    if (settled) return;
    settled = true;
    clearTimeout(watchdog);
    if (error) {
      refuse(error);
    } else {
      FurtifPrefs.loaded = true;
      FurtifPrefs.announce('persistent', '');
      // Asks the browser not to evict the site's data under storage pressure; it may say no.
      if (typeof navigator == 'object' && navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().catch(function() {});
      }
    }
    removeRunDependency('furtif-prefs');
  };
  watchdog = setTimeout(function() {
    loaded(new Error('IndexedDB ne répond pas'));
  }, FurtifPrefs.answerWithinMs);
  try {
    FS.syncfs(true, loaded);
  } catch (e) {
    loaded(e);
  }
});
