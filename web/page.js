// The page around the game: the program's arguments from the address, the loading screen, the
// first touch that unlocks sound, the messages a player may need, the test hook and the service
// worker. The game itself is furtif.js + furtif.wasm + furtif.data, loaded once WebGL 2 is known
// to be there.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const screens = { loading: $('chargement'), start: $('depart'), error: $('erreur') };

  // --- What the address may set: the frame time, the seed and the first scene, nothing else.
  const PARAMETERS = {
    // The program takes a fixed frame time above 0 and at most a third of a second.
    dt: (v) => /^(\d+(\.\d*)?|\.\d+)([eE]-?\d{1,2})?$/.test(v) && Number(v) > 0 && Number(v) <= 1 / 3,
    seed: (v) => /^\d{1,10}$/.test(v) && Number(v) <= 4294967295,
    scene: (v) => /^[A-Za-z0-9_]{1,32}$/.test(v),
  };

  function programArguments() {
    const args = [];
    const query = new URLSearchParams(location.search);
    for (const [name, valid] of Object.entries(PARAMETERS)) {
      const value = query.get(name);
      if (value === null) continue;
      if (valid(value)) args.push('--' + name, value);
      else console.warn(`furtif: the address's ${name}=${JSON.stringify(value.slice(0, 40))} is not valid; ignored`);
    }
    for (const name of query.keys()) {
      if (!(name in PARAMETERS)) console.warn(`furtif: the address's parameter ${JSON.stringify(name.slice(0, 40))} is unknown; ignored`);
    }
    // The connectivity check asks this site, beside the page, whatever address the page has.
    args.push('--connectivity-url', new URL('ping.txt', location.origin + location.pathname).href);
    return args;
  }

  function show(name) {
    for (const [key, element] of Object.entries(screens)) element.hidden = key !== name;
  }

  // --- Messages -------------------------------------------------------------------------------
  let noticeTimer = 0;
  function notice(text, seconds) {
    const box = $('avis');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(noticeTimer);
    if (seconds > 0) noticeTimer = setTimeout(() => { box.hidden = true; }, seconds * 1000);
  }
  $('avis').addEventListener('pointerup', () => { $('avis').hidden = true; });

  let failed = false;
  function fail(message, detail) {
    if (failed) return;
    failed = true;
    screens.error.querySelector('.message').textContent = message;
    screens.error.querySelector('.detail').textContent = detail || '';
    show('error');
    console.error('furtif: ' + message + (detail ? ' (' + detail + ')' : ''));
  }

  // --- Loading --------------------------------------------------------------------------------
  function progress(fraction) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    $('avancement').style.width = percent + '%';
    $('barre').setAttribute('aria-valuenow', String(percent));
    $('etat').textContent = percent < 100 ? `Chargement… ${percent} %` : 'Préparation du jeu…';
  }

  function setStatus(text) {
    if (failed || !text) return;
    // The data package reports "Downloading data... (loaded/total)".
    const counts = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (counts && Number(counts[2]) > 0) progress(Number(counts[1]) / Number(counts[2]));
    else if (/^Running/.test(text)) progress(1);
  }

  // --- Sound: a browser lets a page play only after a touch; SDL makes its context before. ---
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    const Tracked = class extends NativeAudioContext {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }

  function unlockSound() {
    const contexts = new Set(audioContexts);
    const sdl = Module.SDL2 && Module.SDL2.audioContext;
    if (sdl) contexts.add(sdl);
    for (const context of contexts) {
      if (context.state === 'suspended') context.resume().catch(() => {});
    }
  }

  function standalone() {
    return matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches || navigator.standalone === true;
  }

  function askForFullscreen() {
    // A phone's browser bars take a good part of the screen; a desktop window keeps its own.
    if (standalone() || !matchMedia('(pointer: coarse)').matches) return;
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request || document.fullscreenElement || document.webkitFullscreenElement) return;
    try {
      const asked = request.call(root, { navigationUI: 'hide' });
      if (asked && asked.catch) asked.catch(() => {});
    } catch (e) {
      // Refused (an iframe, a browser without it): the game plays in the page as it is.
    }
  }

  // The store says where it keeps the saves once it has opened its database.
  function warnWhenSavesAreLost() {
    let looks = 0;
    const look = () => {
      if (Module.furtifStorage === 'memory') {
        notice('Ce navigateur ne garde pas les données du jeu : votre score et vos niveaux ne seront pas conservés.', 12);
      } else if (Module.furtifStorage !== 'persistent' && ++looks < 20) {
        setTimeout(look, 500);
      }
    };
    look();
  }

  function startScreen() {
    show('start');
    let started = false;
    const begin = (event) => {
      event.preventDefault();
      if (started) return;
      started = true;
      unlockSound();
      askForFullscreen();
      show(null);
      $('canvas').focus({ preventScroll: true });
      warnWhenSavesAreLost();
    };
    screens.start.addEventListener('pointerup', begin);
    screens.start.addEventListener('touchend', begin);
    screens.start.addEventListener('click', begin);
  }
  // Later touches keep sound going when the browser suspends it again (a call, another tab).
  for (const kind of ['pointerdown', 'touchend', 'keydown']) {
    document.addEventListener(kind, unlockSound, { passive: true, capture: true });
  }
  // Double-tap zoom and pinch on browsers that ignore user-scalable (iOS Safari).
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => { if (e.touches.length > 1 || e.target !== $('canvas')) e.preventDefault(); }, { passive: false });

  // --- The game -------------------------------------------------------------------------------
  // The exports exist from the start, but answer only once the wasm runs.
  let runtimeUp = false;
  function gameReady() {
    return runtimeUp && typeof Module._furtif_web_ready === 'function' && Module._furtif_web_ready() === 1;
  }

  function waitForFirstScene() {
    const since = performance.now();
    const poll = () => {
      if (failed) return;
      if (gameReady()) return startScreen();
      if (performance.now() - since > 120000) return fail('Le jeu ne démarre pas.', 'aucune scène après deux minutes');
      setTimeout(poll, 100);
    };
    poll();
  }

  function webgl2() {
    try {
      const probe = document.createElement('canvas');
      const gl = probe.getContext('webgl2');
      if (!gl) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  const canvas = $('canvas');
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    fail("L'affichage du jeu s'est interrompu.", 'contexte WebGL perdu ; rechargez la page');
  });

  const Module = {
    canvas,
    arguments: programArguments(),
    print: (text) => console.log(text),
    // The game's log lines go to standard error; a real fault also throws or aborts.
    printErr: (text) => console.warn(text),
    setStatus,
    monitorRunDependencies(left) {
      if (left === 0) progress(1);
    },
    onRuntimeInitialized() {
      runtimeUp = true;
      progress(1);
      waitForFirstScene();
    },
    onAbort(what) {
      if (runtimeUp) fail("Le jeu s'est arrêté sur une erreur.", String(what || ''));
      else fail("Le jeu n'a pas pu se charger.", 'vérifiez la connexion et rechargez la page (' + String(what || '') + ')');
    },
    furtifNotice: notice,
  };
  window.Module = Module;

  // The test hook: whether the first scene runs, and the live world as `furtif sim --dump` writes it.
  window.furtif = {
    get ready() { return gameReady(); },
    dump() {
      if (!runtimeUp) throw new Error('furtif: the game is not running yet (window.furtif.ready is false)');
      const text = Module.UTF8ToString || window.UTF8ToString;
      return text(Module._furtif_web_dump());
    },
  };

  // emscripten leaves a failed download of the wasm as a rejected promise no one handles.
  window.addEventListener('unhandledrejection', (event) => {
    if (runtimeUp) return;
    const reason = event.reason && event.reason.message ? event.reason.message : String(event.reason);
    fail("Le jeu n'a pas pu se charger.", 'vérifiez la connexion et rechargez la page (' + reason + ')');
  });
  window.addEventListener('error', (event) => {
    if (event.target && event.target.tagName === 'SCRIPT') return;  // reported by the script itself
    if (!window.furtif.ready) fail('Le jeu n\'a pas pu démarrer.', event.message || '');
  });

  function loadGame() {
    if (typeof WebAssembly !== 'object') {
      return fail("Ce navigateur ne peut pas faire tourner le jeu.", 'WebAssembly manque ; essayez une version récente de Chrome, Firefox ou Safari');
    }
    if (!webgl2()) {
      return fail("Ce navigateur n'affiche pas le jeu : il lui faut WebGL 2.", "activez l'accélération graphique ou essayez une version récente de Chrome, Firefox ou Safari");
    }
    const script = document.createElement('script');
    script.src = 'furtif.js';
    script.async = true;
    script.onerror = () => fail("Le jeu n'a pas pu se charger.", 'furtif.js introuvable ; vérifiez la connexion et rechargez la page');
    document.body.appendChild(script);
  }

  function registerServiceWorker() {
    // Service workers need a secure context: HTTPS, or this machine (localhost, 127.0.0.1).
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch((e) => {
      console.warn('furtif: no offline copy: ' + e.message);
    });
  }

  loadGame();
  window.addEventListener('load', registerServiceWorker);
})();
