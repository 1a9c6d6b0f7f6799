// The browser store's side in the page (BrowserFlusher.cpp calls it): the copies of the store's
// folder into IndexedDB, and the page's events that flush the store first.
//
// What the page can read: Module.furtifStorage is 'loading', then 'persistent' (the store is
// copied into IndexedDB) or 'memory' (the browser refused: the game plays on, and its
// progress goes with the page); each change is also a 'furtifstorage' event on the page,
// whose detail holds the state and, for 'memory', the notice shown to the player.
mergeInto(LibraryManager.library, {
  $FurtifPrefs__deps: ['$FS'],
  $FurtifPrefs: {
    folder: '/prefs',
    // IndexedDB answered the first load: copies may overwrite what it holds.
    loaded: false,
    copying: false,
    queued: false,
    attempt: 0,
    // The latest modification time given to the folder's files (see restamp).
    stamp: 0,
    watching: false,
    // IDBFS loses some IndexedDB errors (a full quota aborts its transaction without a call
    // back): a copy or a load with no answer by then has failed.
    answerWithinMs: 10000,

    announce: function(state, notice) {
      var changed = Module['furtifStorage'] !== state;
      Module['furtifStorage'] = state;
      if (!changed) return;
      if (notice) err(notice);
      if (typeof dispatchEvent == 'function' && typeof CustomEvent == 'function') {
        dispatchEvent(new CustomEvent('furtifstorage', { detail: { state: state, notice: notice || '' } }));
      }
    },

    reason: function(error) {
      if (!error) return 'raison inconnue';
      return String(error.name && error.message ? error.name + ': ' + error.message : error.message || error);
    },

    refusedNotice: function(error) {
      return 'Sauvegarde impossible : le navigateur refuse de garder les données de la page (' +
             FurtifPrefs.reason(error) + '). La partie continue, mais la progression sera perdue ' +
             'à la fermeture de la page.';
    },

    // IDBFS copies a file only when its modification time differs from the copy's, to the
    // millisecond: a file written again within the millisecond of the last copy would be
    // skipped, and a file left out would pair an old journal with a new store. So every file of
    // the folder gets a time later than any copied before, and every copy takes them all.
    restamp: function() {
      FurtifPrefs.stamp = Math.max(Date.now(), FurtifPrefs.stamp + 1);
      var pending = [FurtifPrefs.folder];
      while (pending.length) {
        var path = pending.pop();
        FS.readdir(path).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var child = path + '/' + name;
          var mode = FS.stat(child).mode;
          if (FS.isDir(mode)) pending.push(child);
          else if (FS.isFile(mode)) FS.utime(child, FurtifPrefs.stamp, FurtifPrefs.stamp);
        });
      }
    },

    // A flush has put every write so far in the store: copy it. One copy at a time: a request
    // while one runs is kept and runs after it, so the last state is always the one copied.
    request: function() {
      if (!FurtifPrefs.loaded) return;
      if (FurtifPrefs.copying) {
        FurtifPrefs.queued = true;
        return;
      }
      FurtifPrefs.copy();
    },

    copy: function() {
      FurtifPrefs.copying = true;
      FurtifPrefs.queued = false;
      var attempt = ++FurtifPrefs.attempt;
      var watchdog = 0;
      var finish = function(error) {
        if (attempt !== FurtifPrefs.attempt || !FurtifPrefs.copying) return;  // answered too late
        clearTimeout(watchdog);
        FurtifPrefs.copying = false;
        // A refused copy is tried again with the next write: the quota may have room again.
        FurtifPrefs.announce(error ? 'memory' : 'persistent', error ? FurtifPrefs.refusedNotice(error) : '');
        if (FurtifPrefs.queued) FurtifPrefs.copy();
      };
      watchdog = setTimeout(function() {
        finish(new Error('IndexedDB ne répond pas'));
      }, FurtifPrefs.answerWithinMs);
      try {
        FurtifPrefs.restamp();
        FS.syncfs(false, finish);
      } catch (e) {
        finish(e);
      }
    },

    watchPage: function() {
      if (FurtifPrefs.watching) return;
      FurtifPrefs.watching = true;
      var flush = function() {
        Module['_furtif_prefs_flush_all']();
      };
      // Hidden comes first on phones (switching apps, locking the screen), and often last: a
      // page in the background may be killed without another event.
      if (typeof document == 'object' && document && typeof document.addEventListener == 'function') {
        document.addEventListener('visibilitychange', function() {
          if (document.visibilityState === 'hidden') flush();
        });
      }
      if (typeof addEventListener == 'function') addEventListener('pagehide', flush);
    },
  },

  furtif_prefs_persist__deps: ['$FurtifPrefs'],
  furtif_prefs_persist: function() {
    FurtifPrefs.request();
  },

  furtif_prefs_watch_page__deps: ['$FurtifPrefs'],
  furtif_prefs_watch_page: function() {
    FurtifPrefs.watchPage();
  },
});
