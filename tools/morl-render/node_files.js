// Under node, morl-render works in the real current folder: the host's working directory is
// mounted and entered before main() runs, so relative paths (--png still.png) name the same
// files as for the native tool. The font files stay in the program's own file system.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof process === 'undefined' || !process.versions || !process.versions.node) return;
  FS.mkdir('/working');
  FS.mount(NODEFS, { root: process.cwd() }, '/working');
  FS.chdir('/working');
});
