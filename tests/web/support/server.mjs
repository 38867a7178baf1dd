// The site, served on the loopback for the page's tests and bench/page_pace.mjs. Under a folder
// a variant of it:
//   /octet/       the program as application/octet-stream, as some servers do
//   /nowasm/      without the program
//   /badwasm/     with a program that is not WebAssembly
//   /nojs/        without the program's script
//   /nolayoutjs/  without one of the page's own modules (page/layout.js)
//   /nomodules/   index.html as a browser without modules runs it: no module scripts, and the
//                 fallback for browsers without modules run
//   /noworker/    without the crt look's worker
//   /nolookwasm/  without the worker's program
//   /slow/        with the program's second half two seconds late
// and under /packs/ the files of the folder `packs`, if given.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.gif': 'image/gif', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json' };
const Variants = /^\/(octet|nowasm|badwasm|nojs|nolayoutjs|nomodules|noworker|nolookwasm|slow)\//;

function missing(variant, name) {
  return (variant === 'nowasm' && name.endsWith('.wasm')) || (variant === 'nojs' && name === '/index.js') ||
    (variant === 'nolayoutjs' && name === '/page/layout.js') ||
    (variant === 'noworker' && name.startsWith('/crt-look.')) || (variant === 'nolookwasm' && name === '/crt-look.wasm');
}

// Resolves to the listening server; its address() gives the port.
export function serve(root, packs = null) {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const match = Variants.exec(name);
    const variant = match ? match[1] : null;
    if (match) name = name.slice(match[0].length - 1);
    const [from, within] = packs && name.startsWith('/packs/') ? [packs, name.slice(6)] : [root, name];
    const file = path.join(from, within === '/' ? 'index.html' : within);
    if (missing(variant, name) || !file.startsWith(from) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const octet = variant === 'octet' && name.endsWith('.wasm');
    const type = octet ? 'application/octet-stream' : Types[path.extname(file)];
    let bytes = null;
    if (variant === 'badwasm' && name.endsWith('.wasm')) bytes = Buffer.from('not a program, whatever its name says');
    if (variant === 'nomodules' && name.endsWith('.html')) {
      bytes = Buffer.from(fs.readFileSync(file, 'utf8')
        .replace(/<script type="module"[^>]*><\/script>\n?/g, '').replace(/<script nomodule /g, '<script '));
    }
    response.writeHead(200, {
      'Content-Type': type || 'application/octet-stream',
      'Content-Length': bytes ? bytes.length : fs.statSync(file).size,
      'Cache-Control': 'no-store',
    });
    if (bytes) {
      response.end(bytes);
    } else if (variant === 'slow' && name.endsWith('.wasm')) {
      const all = fs.readFileSync(file);
      response.write(all.subarray(0, all.length >> 1));
      setTimeout(() => response.end(all.subarray(all.length >> 1)), 2000);
    } else {
      fs.createReadStream(file).pipe(response);
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}
