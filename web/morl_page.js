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
  let gl = null;
  let texture = null;
  let textureSize = [0, 0];
  let frames = 0;

  // Cairo's RGB24 words are B, G, R, X in memory: uploaded as RGBA as they are, the shader
  // reads red from the third byte and blue from the first. Nearest texels, one per pixel.
  function setUpGl() {
    gl = canvas.getContext('webgl', {
      alpha: false, antialias: false, depth: false, stencil: false,
      preserveDrawingBuffer: manualClock, premultipliedAlpha: false,
    });
    if (!gl) return false;
    const vertexSource =
      'attribute vec2 corner; varying vec2 place;' +
      'void main() { place = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);' +
      ' gl_Position = vec4(corner, 0.0, 1.0); }';
    const fragmentSource =
      'precision mediump float; uniform sampler2D image; varying vec2 place;' +
      'void main() { vec4 word = texture2D(image, place); gl_FragColor = vec4(word.b, word.g, word.r, 1.0); }';
    const program = gl.createProgram();
    // (No destructuring in loops here: the build's script minifier does not know it.)
    const shaders = [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]];
    shaders.forEach(function (pair) {
      const shader = gl.createShader(pair[0]);
      gl.shaderSource(shader, pair[1]);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    });
    gl.linkProgram(program);
    gl.useProgram(program);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    const parameters = [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                        [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]];
    parameters.forEach(function (pair) { gl.texParameteri(gl.TEXTURE_2D, pair[0], pair[1]); });
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    return true;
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

  function stopMusicNow() {
    if (music.source) {
      music.source.stop();
      music.source.disconnect();
      music.source = null;
    }
  }

  Module.morl = {
    show(heap, pointer, width, height, stride) {
      if (!gl && !setUpGl()) return;
      const pixels = heap.subarray(pointer, pointer + stride * height);
      const texels = stride / 4;
      if (textureSize[0] !== texels || textureSize[1] !== height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, texels, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        textureSize = [texels, height];
      } else {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, texels, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      }
      gl.viewport(0, 0, width, height);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      frames += 1;
    },
    playMusic() {
      music.wanted = true;
      if (music.buffer) startMusic();
      else loadMusic();
    },
    stopMusic() {
      music.wanted = false;
      stopMusicNow();
    },
    // For the checks: the canvas as RGBA rows from the top, and the frames shown so far.
    readImage() {
      const width = canvas.width;
      const height = canvas.height;
      const bottomUp = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
      const rows = new Uint8Array(width * height * 4);
      for (let y = 0; y < height; y += 1) {
        rows.set(bottomUp.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
      }
      return { width, height, data: rows };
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
    music,
  };

  // The page's controller: the saver to look at, fullscreen on a gesture, the still after.
  const dpr = () => window.devicePixelRatio || 1;
  let saverRunning = false;
  let lookRunning = false;
  let wakeLock = null;

  function sizeCanvas() {
    canvas.width = Math.round(window.innerWidth * dpr());
    canvas.height = Math.round(window.innerHeight * dpr());
  }

  function soundChoice() {
    if (soundParam === 'on') return 1;
    if (soundParam === 'off') return 0;
    return -1;
  }

  function start(saverRules) {
    sizeCanvas();
    still.hidden = true;
    Module._morl_start(canvas.width, canvas.height, saverRules ? 1 : 0, soundChoice(), manualClock ? 1 : 0);
    saverRunning = saverRules;
    lookRunning = !saverRules;
    Module.morl.state = saverRules ? 'saver' : 'look';
  }

  function ended() {
    saverRunning = false;
    Module._morl_stop();
    Module.morl.state = 'still';
    still.hidden = false;
    if (wakeLock) { wakeLock.release().catch(() => {}); wakeLock = null; }
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
  }

  function frame() {
    if (!manualClock && (saverRunning || lookRunning)) {
      const running = Module._morl_frame();
      if (saverRunning && !running) ended();
    }
    requestAnimationFrame(frame);
  }

  // A gesture: fullscreen, the screen kept awake, sound allowed; then the saver with its rules.
  function begin() {
    if (saverRunning) return;
    if (!music.context && (window.AudioContext || window.webkitAudioContext)) {
      const Context = window.AudioContext || window.webkitAudioContext;
      music.context = new Context();
      loadMusic();
    } else if (music.context && music.context.state === 'suspended') {
      music.context.resume();
    }
    if (navigator.wakeLock && navigator.wakeLock.request) {
      navigator.wakeLock.request('screen').then((lock) => { wakeLock = lock; Module.morl.wakeLock = lock; })
        .catch(() => {});
    }
    const element = document.documentElement;
    const going = element.requestFullscreen ? element.requestFullscreen().catch(() => {}) : Promise.resolve();
    lookRunning = false;
    going.then(() => start(true));
  }

  function toSaver(event) {
    if (saverRunning) return true;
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
    if (!document.fullscreenElement && saverRunning) ended();
  });

  Module.onRuntimeInitialized = function () {
    if (params.get('saver') === '1') start(true);
    else start(false);
    requestAnimationFrame(frame);
  };
  // For the checks: the clock moved by hand, and the state asked.
  Module.morlAdvance = (milliseconds) => Module._morl_advance(milliseconds);
}());
