// The page's service worker: it keeps the page's files, so that the page, once opened, starts
// again without a network (as an installed app does). Each file comes from the network while
// there is one, so a new build is what is shown, and from the kept copy when there is none.
'use strict';

const KEPT = 'morl-page';
// What the page needs to start; the music is kept too when the page has it.
const PAGE_FILES = ['morl.html', 'morl.js', 'morl.wasm', 'morl-music.opus', 'morl.webmanifest', 'morl-icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(KEPT).then((kept) => Promise.all(
    // A file the build left out (a page without music) is no reason to keep none.
    PAGE_FILES.map((name) => kept.add(name).catch(() => {}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((answer) => {
    if (answer.ok) {
      const copy = answer.clone();
      event.waitUntil(caches.open(KEPT).then((kept) => kept.put(request, copy)));
    }
    return answer;
  }, (error) => caches.open(KEPT)
    // The page's address carries its options (?sound=off, ...); the file is the same.
    .then((kept) => kept.match(request, { ignoreSearch: true }))
    .then((kept) => kept || Promise.reject(error))));
});
