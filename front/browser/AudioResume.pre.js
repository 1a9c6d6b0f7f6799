// The game's sound starts with the player's first touch. SDL asks the page's AudioContext to
// resume on the first touchstart only, and a phone's browser lets sound start on the end of a
// touch (or a click or a key), not on its start: without this the game would stay silent.
// Every gesture that may start sound resumes SDL's context until it runs.
if (typeof document !== 'undefined') {
  (function () {
    var gestures = ['touchend', 'pointerup', 'mousedown', 'keydown'];
    function resumeSound() {
      var sdl = Module['SDL2'];
      var context = sdl && sdl.audioContext;
      if (!context) return;
      if (context.state === 'running') {
        gestures.forEach(function (gesture) { document.removeEventListener(gesture, resumeSound, true); });
      } else {
        context.resume();
      }
    }
    gestures.forEach(function (gesture) { document.addEventListener(gesture, resumeSound, true); });
  })();
}
