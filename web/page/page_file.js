// The page as one file that plays an intro pack from a double-click, offline and with no
// server: the page's markup and style, its script as one classic script (page/bundle.js, which
// the build makes of the page's modules, as modules do not load from a file), and the program,
// its script and the pack in data blocks that a few lines of script hand to the page's loader
// (loader.js's `packaged`). Everything but the markup goes in as base64 or as style text, so
// nothing in it can end its element early.
const Boot = `(() => {
  const block = (id) => {
    const text = atob(document.getElementById(id).textContent);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  };
  const decoded = (id) => new TextDecoder().decode(block(id));
  window.introPackaged = { wasm: block('packaged-wasm'), program: decoded('packaged-program'), pack: block('packaged-pack') };
  const script = document.createElement('script');
  script.textContent = decoded('packaged-page');
  document.body.appendChild(script);
})();`;

const Styles = ['page/page.css', 'page/study.css', 'page/maker.css'];

function base64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The file's text from the site's files: `styles` by the address the markup links them with.
export function assemblePage({ html, styles, bundle, program, wasm, pack }) {
  const page = new DOMParser().parseFromString(html, 'text/html');
  for (const script of page.querySelectorAll('script')) script.remove();
  // The style inline; the icons, the manifest and the rest of what a file cannot reach, gone.
  for (const link of page.querySelectorAll('link')) {
    const href = link.getAttribute('href');
    if (link.rel === 'stylesheet' && Object.hasOwn(styles, href)) {
      const style = page.createElement('style');
      style.textContent = styles[href];
      link.replaceWith(style);
    } else {
      link.remove();
    }
  }
  const text = new TextEncoder();
  const blocks = { 'packaged-wasm': wasm, 'packaged-program': text.encode(program), 'packaged-page': text.encode(bundle),
    'packaged-pack': pack };
  for (const [id, bytes] of Object.entries(blocks)) {
    const block = page.createElement('script');
    block.type = 'application/octet-stream';
    block.id = id;
    block.textContent = base64(bytes);
    page.body.appendChild(block);
  }
  const boot = page.createElement('script');
  boot.textContent = Boot;
  page.body.appendChild(boot);
  return '<!doctype html>\n' + page.documentElement.outerHTML + '\n';
}

async function fetched(name, binary) {
  const response = await fetch(name, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`${name} could not be loaded (${response.status})`);
  return binary ? new Uint8Array(await response.arrayBuffer()) : response.text();
}

// The page of a pack, as an HTML file.
export async function pageFile(pack) {
  const [html, bundle, program, wasm, ...styles] = await Promise.all([fetched('index.html'), fetched('page/bundle.js'),
    fetched('index.js'), fetched('index.wasm', true), ...Styles.map((name) => fetched(name))]);
  const text = assemblePage({ html, styles: Object.fromEntries(Styles.map((name, i) => [name, styles[i]])), bundle,
    program, wasm, pack });
  return new Blob([text], { type: 'text/html' });
}
