// Serves the web build on the loopback address, gzipped as a web host would send it, with an
// entity tag per file version so that a revalidation of an unchanged file costs a 304 and no body.
// For the tests the server keeps the paths asked for (`server.requests`) and the bytes of the
// bodies it sent (`server.bodyBytes`).
//   node tools/web/serve.mjs DIR [PORT]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Starts serving `dir`; resolves to the server once it listens (port 0 picks a free one).
export function startServer(dir, port = 0) {
  const root = normalize(dir) + sep;
  const gzipped = new Map();  // path -> gzipped bytes of the file as it was last read
  const requests = [];
  const server = createServer(async (req, res) => {
    requests.push(req.url);
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(root)) {  // no way out of the folder
      res.writeHead(404).end();
      return;
    }
    let body, info;
    try {
      info = await stat(file);
      body = await readFile(file);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const etag = `"${info.mtimeMs.toString(36)}-${info.size.toString(36)}"`;
    const headers = {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: etag,
    };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      const version = `${info.mtimeMs}:${info.size}`;
      let z = gzipped.get(file);
      if (!z || z.version !== version) {
        z = { bytes: gzipSync(body, { level: 9 }), version };
        gzipped.set(file, z);
      }
      body = z.bytes;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    if (req.method === 'GET') server.bodyBytes += body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.requests = requests;
  server.bodyBytes = 0;  // bytes of the bodies sent, as they went out (gzipped where asked)
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await startServer(dir, port);
  console.log(`Serving ${dir} on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
