// The headless program under node (cmake/WebNode.cmake links this with --js-library; it is not
// one of the page's *.lib.js): fsync reaches the machine's file, as on the desktop. Emscripten's
// own, in a build with Asyncify, waits on a mount's copy to storage that the raw node file
// system has not, and fails.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS', '$ERRNO_CODES'],
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
      return 0;
    } catch (e) {
      if (e instanceof FS.ErrnoError) return e.errno;
      if (e.code && ERRNO_CODES[e.code]) return ERRNO_CODES[e.code];
      throw e;
    }
  },
});
