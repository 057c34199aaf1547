// Loads the navigation library's own WebAssembly module before main, in the page and under node:
// the build copies its two files from node_modules into navigation/ next to the game's.
Module['preRun'] = Module['preRun'] || [];
if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
Module['preRun'].push(function () {
  addRunDependency('navigation-library');
  var ready = function (library) {
    Module['navigationLibrary'] = library;
    removeRunDependency('navigation-library');
  };
  var failed = function (error) {
    err('navigation: the navigation library could not be loaded: ' + error);
    abort('navigation library missing');
  };
  var script = 'navigation/recast-navigation.wasm.js';
  if (ENVIRONMENT_IS_NODE) {
    var path = require('path');
    var folder = path.join(__dirname, 'navigation');
    var binary;
    Promise.resolve()
      .then(function () {
        binary = require('fs').readFileSync(path.join(folder, 'recast-navigation.wasm.wasm'));
        return import(require('url').pathToFileURL(path.join(folder, 'recast-navigation.wasm.js')).href);
      })
      .then(function (loaded) { return loaded.default({ wasmBinary: binary }); })
      .then(ready, failed);
  } else {
    import(new URL(script, document.baseURI).href)
      .then(function (loaded) { return loaded.default(); })
      .then(ready, failed);
  }
});
