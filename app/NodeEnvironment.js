// The headless program under node (cmake/WebNode.cmake links this with --pre-js; it is not one
// of the page's *.pre.js): it sees the shell's environment, as the desktop's program does
// ($FURTIF_ASSETS, $FURTIF_NAVMESH_CACHE, $XDG_CACHE_HOME, $HOME), instead of emscripten's
// made-up one, it names itself as a command that starts it again, its exit status is main's even
// when main waited on a fetch (the connectivity check), and posix_fallocate works on the
// machine's files (the preferences' write journal reserves its blocks so).
Module['thisProgram'] = 'node ' + process.argv[1];
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function furtifNodeEnvironment() {
  // A name emscripten would give a default value stays unset when the shell has none.
  ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function(name) {
    ENV[name] = undefined;
  });
  Object.keys(process.env).forEach(function(name) {
    ENV[name] = process.env[name];
  });
});

// Emscripten's raw node file system refuses posix_fallocate; the file grows to the size asked,
// as glibc's fallback does on a file system without fallocate.
Module['preRun'].push(function furtifNodeFallocate() {
  var nodeFiles = require('fs');
  var inMemory = FS.allocate;
  FS.allocate = function(stream, offset, length) {
    if (stream.stream_ops) return inMemory(stream, offset, length);
    try {
      if (nodeFiles.fstatSync(stream.nfd).size < offset + length) nodeFiles.ftruncateSync(stream.nfd, offset + length);
    } catch (e) {
      if (e.code) throw new FS.ErrnoError(ERRNO_CODES[e.code]);
      throw e;
    }
  };
});

// A main that waited on an asynchronous call (Asyncify) hands emscripten an unfinished return the
// first time it sleeps, and its real one, later, to nobody: node would end with status 0.
Module['postRun'] = [].concat(Module['postRun'] || []);
Module['postRun'].push(function furtifNodeExitWithMain() {
  if (typeof Asyncify == 'undefined' || !Asyncify.currData) return;  // main has returned
  Asyncify.whenDone().then(function(status) {
    exit(status);
  }, handleException);
});
