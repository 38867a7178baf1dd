// node make_worker.mjs TEMPLATE SITE FILE...: writes SITE/sw.js from the service worker's
// TEMPLATE, keeping the FILEs (relative to SITE) for offline use. The build's version is a hash
// of the files' names and contents, so every changed file makes a new worker and a new cache.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [template, site, ...names] = process.argv.slice(2);
if (!template || !site || names.length === 0) {
  console.error('usage: node make_worker.mjs TEMPLATE SITE FILE...');
  process.exit(2);
}
const files = {};
const version = crypto.createHash('sha256');
for (const name of [...names].sort()) {
  const bytes = fs.readFileSync(path.join(site, name));
  const digest = crypto.createHash('sha256').update(bytes).digest();
  files[name] = `sha256-${digest.toString('base64')}`;
  version.update(`${name}\0${digest.toString('hex')}\n`);
}
const worker = fs.readFileSync(template, 'utf8')
  .replace('@VERSION@', version.digest('hex').slice(0, 16))
  .replace('@FILES@', JSON.stringify(files, null, 2));
// Whole or not at all: a browser that asks while the build writes gets the old worker.
const out = path.join(site, 'sw.js');
fs.writeFileSync(`${out}.part`, worker);
fs.renameSync(`${out}.part`, out);
