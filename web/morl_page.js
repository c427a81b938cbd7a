// The page's side of the saver (run before the program's own code: Module.morl is what the
// program calls, and the page's controller below drives the runs). The program draws; the page
// puts the frames on the canvas, plays the music, goes fullscreen and holds the screen awake.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  'use strict';
  const params = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  const manualClock = params.get('clock') === 'manual';
  const soundParam = params.get('sound');
  const canvas = document.getElementById('morl');
  const still = document.getElementById('still');
  const hint = document.getElementById('hint');
  const soundSwitch = document.getElementById('sound');
  let context = null;
  let tile = null;   // the program's tile, as an ImageData over its memory
  let boxes = null;  // the image the program composes boxes in, likewise
  let frames = 0;

  // An opaque 2D canvas: the program's pixels are all opaque, so what it puts is what is shown,
  // and the browser need not blend the canvas with the page.
  function canvasContext() {
    if (!context) context = canvas.getContext('2d', { alpha: false });
    return context;
  }

  // An ImageData over the program's memory: the one made before while it still fits (the same
  // place and size, and the memory has not grown and moved), otherwise a new one.
  function imageOver(made, heap, pointer, width, height) {
    if (made && made.data.buffer === heap.buffer && made.pointer === pointer && made.width === width &&
        made.height === height) return made;
    const image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
    image.pointer = pointer;
    return image;
  }

  // Music: the loop, decoded once; played from the start each time the saver starts it.
  const music = { context: null, buffer: null, source: null, wanted: false, loading: null, analyser: null };

  function musicUrl() {
    return (Module.morlMusicUrl) || 'morl-music.opus';
  }

  function loadMusic() {
    if (music.loading || !music.context) return music.loading;
    music.loading = fetch(musicUrl())
      .then((answer) => (answer.ok ? answer.arrayBuffer() : Promise.reject(new Error(answer.status))))
      .then((bytes) => music.context.decodeAudioData(bytes))
      .then((buffer) => { music.buffer = buffer; if (music.wanted) startMusic(); })
      .catch(() => { /* a page without the music, or without audio, stays silent */ });
    return music.loading;
  }

  function startMusic() {
    if (!music.context || !music.buffer || music.source) return;
    music.source = music.context.createBufferSource();
    music.source.buffer = music.buffer;
    music.source.loop = true;
    if (!music.analyser) {
      // What is heard passes an analyser on its way out, so the page can tell it plays.
      music.analyser = music.context.createAnalyser();
      music.analyser.connect(music.context.destination);
    }
    music.source.connect(music.analyser);
    music.source.start();
  }

  Module.morl = {
    // The tile the program draws the screen from, in the program's memory (it stays there
    // until the next tile comes), put as often as the program drew it: putImageData copies the
    // pixels as they are, with no blending and no scaling, and (measured) costs the browser
    // less than keeping the tile in a canvas of its own and drawing it from there.
    takeTile(heap, pointer, width, height) {
      tile = imageOver(tile, heap, pointer, width, height);
    },
    placeTile(heap, x, y) {
      if (!tile) return;
      tile = imageOver(tile, heap, tile.pointer, tile.width, tile.height);
      canvasContext().putImageData(tile, x, y);
    },
    // A box of pixels the program composed: the top left corner, the box's size, of an image in
    // its memory (mostly the same image, which the program composes every box in), put at the
    // box's place.
    putBox(heap, pointer, width, height, x, y, boxWidth, boxHeight) {
      boxes = imageOver(boxes, heap, pointer, width, height);
      canvasContext().putImageData(boxes, x, y, 0, 0, boxWidth, boxHeight);
    },
    // A box in one colour.
    fill(x, y, width, height, red, green, blue) {
      const drawing = canvasContext();
      drawing.fillStyle = `rgb(${red},${green},${blue})`;
      drawing.fillRect(x, y, width, height);
    },
    frameShown() { frames += 1; },
    playMusic() {
      music.wanted = true;
      if (music.buffer) startMusic();
      else loadMusic();
    },
    stopMusic() {
      music.wanted = false;
      if (music.source) {
        music.source.stop();
        music.source.disconnect();
        music.source = null;
      }
    },
    // For the checks: the canvas as RGBA rows from the top, and the frames shown so far.
    readImage() {
      const image = canvasContext().getImageData(0, 0, canvas.width, canvas.height);
      return { width: image.width, height: image.height, data: image.data };
    },
    framesShown() { return frames; },
    // The music's loudness now (root mean square of the last samples), 0 when silent.
    musicLevel() {
      if (!music.analyser) return 0;
      const samples = new Float32Array(music.analyser.fftSize);
      music.analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const sample of samples) sum += sample * sample;
      return Math.sqrt(sum / samples.length);
    },
    showCursor(shown) { canvas.style.cursor = shown ? '' : 'none'; },
    state: 'loading',
    runs: 0,
    music,
  };

  // The page's controller: the saver to look at, fullscreen on a gesture, the still after.
  const dpr = () => window.devicePixelRatio || 1;
  let saverRunning = false;
  let lookRunning = false;
  let wakeLock = null;

  // The window's size in the canvas's pixels: the size a run is for.
  function windowSize() {
    return [Math.round(window.innerWidth * dpr()), Math.round(window.innerHeight * dpr())];
  }

  // What a gesture is called where the pointer is a finger, and elsewhere.
  const gesture = () => (window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 'Tap' : 'Click');
  function sayWhatToDo() {
    hint.textContent = gesture() === 'Tap' ? 'Tap to start the saver in full screen'
      : 'Click or press a key to start the saver in full screen';
    still.textContent = `${gesture()} to start again`;
  }

  // Sound on or off: the choice in the address (?sound=on or ?sound=off) and the page's switch
  // are kept in the browser's storage, so a saver host that once opened the page with it need not
  // say it again. With neither, the saver's own setting holds.
  const StoredSound = 'morl.sound';
  let keptSound = null;  // where there is no storage (a page opened from a file, in some browsers)
  function keepSound(choice) {
    keptSound = choice;
    try {
      window.localStorage.setItem(StoredSound, choice);
    } catch (error) {
      // Kept for this page only.
    }
  }
  function soundChoice() {
    let stored = keptSound;
    try {
      stored = window.localStorage.getItem(StoredSound) || keptSound;
    } catch (error) {
      // As kept for this page.
    }
    if (stored === 'on') return 1;
    if (stored === 'off') return 0;
    return -1;
  }
  let soundSetting = true;  // the saver's own, read before the first run
  function soundOn() {
    const choice = soundChoice();
    return choice < 0 ? soundSetting : choice === 1;
  }
  function showSoundSwitch() {
    const on = soundOn();
    soundSwitch.textContent = on ? 'Sound on' : 'Sound off';
    soundSwitch.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  soundSwitch.addEventListener('click', () => {
    keepSound(soundOn() ? 'off' : 'on');
    showSoundSwitch();
  });

  function start(saverRules) {
    const [width, height] = windowSize();
    canvas.width = width;
    canvas.height = height;
    still.hidden = true;
    soundSwitch.hidden = saverRules;
    // A web view laid out only once it is shown may have no size yet: its run, of no pixels,
    // starts again when it has one.
    Module._morl_start(width, height, saverRules ? 1 : 0, soundChoice(), manualClock ? 1 : 0);
    saverRunning = saverRules;
    lookRunning = !saverRules;
    Module.morl.state = saverRules ? 'saver' : 'look';
    Module.morl.runs += 1;
  }

  // A new size (the window resized, the phone turned, the view laid out) starts the run again at
  // that size, with the rules it had.
  function followWindow() {
    if (!saverRunning && !lookRunning) return;
    const [width, height] = windowSize();
    if (width !== canvas.width || height !== canvas.height) start(saverRunning);
  }

  // Fullscreen as the saver's run left it: its exit may still be under way when a new gesture
  // comes, and a run ends on leaving fullscreen only when that run entered it.
  let leaving = Promise.resolve();
  let runInFullscreen = false;
  let starting = false;

  function ended() {
    saverRunning = false;
    runInFullscreen = false;
    Module._morl_stop();
    Module.morl.state = 'still';
    still.hidden = false;
    soundSwitch.hidden = false;
    if (wakeLock) { wakeLock.release().catch(() => {}); wakeLock = null; }
    if (document.fullscreenElement && document.exitFullscreen) leaving = document.exitFullscreen().catch(() => {});
  }

  function frame() {
    followWindow();
    if (!manualClock && (saverRunning || lookRunning)) {
      const running = Module._morl_frame();
      if (saverRunning && !running) ended();
    }
    requestAnimationFrame(frame);
  }

  // A gesture: fullscreen, the screen kept awake, sound allowed; then the saver with its rules.
  function begin() {
    if (saverRunning || starting) return;
    starting = true;
    hint.hidden = true;
    if (!music.context && (window.AudioContext || window.webkitAudioContext)) {
      const Context = window.AudioContext || window.webkitAudioContext;
      music.context = new Context();
      loadMusic();
    } else if (music.context && music.context.state === 'suspended') {
      music.context.resume();
    }
    if (navigator.wakeLock && navigator.wakeLock.request) {
      navigator.wakeLock.request('screen').then((lock) => {
        // A run that ended before the lock came lets it go at once.
        if (!saverRunning && !starting) { lock.release().catch(() => {}); return; }
        wakeLock = lock;
        Module.morl.wakeLock = lock;
      }).catch(() => {});
    }
    const element = document.documentElement;
    lookRunning = false;
    leaving
      .then(() => (element.requestFullscreen ? element.requestFullscreen().then(() => true, () => false) : false))
      .then((entered) => {
        starting = false;
        start(true);
        runInFullscreen = entered && document.fullscreenElement !== null;
      });
  }

  function toSaver(event) {
    if (saverRunning) return true;
    // The page's own switch is no gesture for the saver.
    if (event.target === soundSwitch) return false;
    if (event.type === 'keydown' || event.type === 'pointerdown' || event.type === 'touchstart') {
      event.preventDefault();
      begin();
    }
    return false;
  }

  window.addEventListener('pointermove', (event) => {
    if (saverRunning) Module._morl_pointer(event.clientX * dpr(), event.clientY * dpr());
  });
  window.addEventListener('pointerdown', (event) => {
    if (toSaver(event)) Module._morl_button(event.button, 1, event.clientX * dpr(), event.clientY * dpr());
  });
  window.addEventListener('pointerup', (event) => {
    if (saverRunning) Module._morl_button(event.button, 0, event.clientX * dpr(), event.clientY * dpr());
  });
  window.addEventListener('touchstart', (event) => {
    const touch = event.changedTouches[0];
    if (toSaver(event) && touch) Module._morl_button(0, 1, touch.clientX * dpr(), touch.clientY * dpr());
  }, { passive: false });
  window.addEventListener('keydown', (event) => {
    if (toSaver(event)) { event.preventDefault(); Module._morl_key(event.keyCode, 1, event.altKey ? 1 : 0); }
  });
  window.addEventListener('keyup', (event) => {
    if (saverRunning) Module._morl_key(event.keyCode, 0, event.altKey ? 1 : 0);
  });
  // Leaving fullscreen some other way (the browser's own key) ends the saver too.
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && saverRunning && runInFullscreen) ended();
  });

  Module.onRuntimeInitialized = function () {
    if (soundParam === 'on' || soundParam === 'off') keepSound(soundParam);
    soundSetting = Module._morl_sound_setting() !== 0;
    sayWhatToDo();
    showSoundSwitch();
    if (params.get('saver') === '1') {
      start(true);
    } else {
      hint.hidden = false;
      start(false);
    }
    requestAnimationFrame(frame);
  };
  // For the checks: the clock moved by hand, and the state asked.
  Module.morlAdvance = (milliseconds) => Module._morl_advance(milliseconds);

  // Kept for a start without a network, where the browser keeps pages (not from a file).
  if (typeof navigator !== 'undefined' && navigator.serviceWorker && window.isSecureContext
      && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('morl-offline.js').catch(() => { /* the page works without */ });
  }
}());
