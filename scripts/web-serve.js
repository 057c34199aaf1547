#!/usr/bin/env node
// Serves build/web/ on this machine with the cross-origin isolation headers the game's worker
// threads need (shared memory). Usage: scripts/web-serve.js [--host H] [--port P] [--dir D]
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const root = path.resolve(option('--dir', path.join(__dirname, '..', 'build', 'web')));
const host = option('--host', '127.0.0.1');
const port = Number(option('--port', '8080'));
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png',
};

function serve(request, response) {
  const url = new URL(request.url, 'http://localhost');
  let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
  // Only files inside the folder: a path that climbs out of it, even into a sibling whose name
  // starts the same (build/web-cmake), is refused.
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  if (file === root || url.pathname.endsWith('/')) {
    file = path.join(file, 'index.html');
  }
  fs.readFile(file, (error, body) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-cache',
    };
    if (error) {
      response.writeHead(404, headers).end('not found\n');
      return;
    }
    headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, headers).end(body);
  });
}

if (require.main === module) {
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`web-serve: ${root}/index.html is missing: run make web first`);
    process.exit(1);
  }
  http.createServer(serve).listen(port, host, () => {
    console.log(`web-serve: Wildacre on http://${host}:${port}/ (from ${root})`);
  });
}

module.exports = { serve };
