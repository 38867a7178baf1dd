// The functions Asyncify instruments, found in the program itself rather than kept by hand.
//
//   node asyncify_only.mjs list CALLS.wasm CALLS.symbols LIST
//       CALLS.wasm is the program linked as the page's is, but with Asyncify told to instrument
//       nothing; CALLS.symbols its symbol map (--emit-symbol-map). LIST gets the functions that
//       can be on the stack while the program sleeps, for binaryen's asyncify-onlylist.
//   node asyncify_only.mjs check CALLS.wasm CALLS.symbols LIST PROGRAM.wasm PROGRAM.symbols STAMP
//       Holds the page's program, linked with LIST, to the one LIST was found in: the same
//       functions in the same order, each one in LIST instrumented and every other one
//       unchanged, so that the calls LIST was found from are the program's. Writes STAMP when
//       it holds, else names what differs and fails.
//
// A function can be on the stack while the program sleeps when it calls a sleeping import, or
// calls a function that can be, directly or through the table: a call_indirect may reach every
// function of its type in the table, and an invoke_* import (a call that may throw, made
// through the page's script) the function whose table index it is given, or every one of its
// type where the index is not a constant. One left out would unwind through uninstrumented code
// and break the run without a word, so where in doubt a function is in.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

// The imports that may sleep: emscripten's own list of them (DEFAULT_ASYNCIFY_IMPORTS), which
// Asyncify is given too; the page's program calls only emscripten_sleep.
const SleepingImports = new Set(['emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data',
  'emscripten_idb_load', 'emscripten_idb_store', 'emscripten_idb_delete', 'emscripten_idb_exists',
  'emscripten_idb_load_blob', 'emscripten_idb_store_blob', 'SDL_Delay', 'emscripten_scan_registers',
  'emscripten_lazy_load_code', 'emscripten_fiber_swap', 'fd_sync', '__wasi_fd_sync', '_emval_await',
  '_dlopen_js']);
const sleeps = (name) => SleepingImports.has(name) || name.startsWith('__asyncjs__');

const unescapeName = (name) => name.replace(/\\([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// Emscripten's symbol map: "index:name" for every function, the imports first, the names
// escaped as binaryen prints them.
function readSymbols(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)
    .map((line) => unescapeName(line.slice(line.indexOf(':') + 1)));
}

// The module as binaryen prints it: each function's signature and calls, the imports, the
// table and the declared types, named from the symbol map.
function readModule(wasm, symbolFile) {
  const text = execFileSync('wasm-dis', [wasm], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const symbols = readSymbols(symbolFile);
  // Binaryen calls an unnamed import fimport$K and an unnamed function by its index among the
  // functions defined.
  const importCount = (text.match(/^ \(import "[^"]*" "[^"]*" \(func /gm) || []).length;
  const nameOf = (printed) => {
    const name = unescapeName(printed);
    let m;
    if ((m = /^fimport\$(\d+)$/.exec(name))) return symbols[Number(m[1])] ?? name;
    if ((m = /^(\d+)$/.exec(name))) return symbols[importCount + Number(m[1])] ?? name;
    return name;
  };
  const signatureOf = (header) => {
    const params = [...header.matchAll(/\(param (?:\$\S+ )?([^)]*)\)/g)].flatMap((m) => m[1].trim().split(/\s+/));
    const results = [...header.matchAll(/\(result ([^)]*)\)/g)].flatMap((m) => m[1].trim().split(/\s+/));
    return `${params.join(',')}->${results.join(',')}`;
  };
  const types = new Map();
  const imports = new Map();  // name -> signature
  const functions = [];  // defined, in index order: { name, signature, calls, indirect, invokes }
  const table = [];
  let current = null;
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    if (line.startsWith(' (')) current = null;
    let m;
    if ((m = /^ \(type \$(\S+) \(func(.*)\)\)$/.exec(line))) {
      types.set(m[1], signatureOf(m[2]));
    } else if ((m = /^ \(import "[^"]*" "[^"]*" \(func \$(\S+)(.*)\)\)$/.exec(line))) {
      imports.set(nameOf(m[1]), signatureOf(m[2]));
    } else if ((m = /^ \(func \$(\S+)(.*)$/.exec(line))) {
      current = { name: nameOf(m[1]), signature: signatureOf(m[2]), calls: new Set(), indirect: new Set(), invokes: [] };
      functions.push(current);
    } else if ((m = /^ \(elem \(i32\.const (\d+)\)((?: \$\S+)*)\)$/.exec(line))) {
      m[2].trim().split(' ').forEach((name, k) => { table[Number(m[1]) + k] = nameOf(name.slice(1)); });
    } else if (line.startsWith(' (elem') || line.startsWith(' (import') && line.includes('(table')) {
      throw new Error(`a table this script does not read: ${line.slice(0, 80)}`);
    } else if (current) {
      for (const call of line.matchAll(/\(call \$(\S+?)(?=\)|$|\s)/g)) {
        const target = nameOf(call[1]);
        if (target.startsWith('invoke_') && imports.has(target)) {
          // The table index is the first operand, on the next line.
          const index = /^\s*\(i32\.const (\d+)\)$/.exec(lines[i + 1] || '');
          current.invokes.push({ invoke: target, index: index ? Number(index[1]) : null });
        } else {
          current.calls.add(target);
        }
      }
      for (const call of line.matchAll(/\(call_indirect (?:\$\S+ )?\(type \$(\S+?)\)/g)) current.indirect.add(call[1]);
      if (/\((return_call|call_ref)/.test(line)) throw new Error(`a call this script does not follow: ${line.trim()}`);
    }
  }
  if (functions.length + importCount !== symbols.length) {
    throw new Error(`${symbolFile} names ${symbols.length} functions, ${wasm} has ${functions.length + importCount}`);
  }
  return { types, imports, functions, table, symbols };
}

// invoke_vij -> the signature of the function it calls, 'i32,i64->'.
function invokedSignature(invoke) {
  const letters = { i: 'i32', j: 'i64', f: 'f32', d: 'f64', v: '' };
  const [result, ...params] = invoke.slice('invoke_'.length);
  return `${params.map((p) => letters[p]).join(',')}->${letters[result]}`;
}

// The defined functions that can be on the stack while the program sleeps, in index order, each
// with the call it sleeps through.
function sleepers(module) {
  const signature = new Map([...module.imports, ...module.functions.map((f) => [f.name, f.signature])]);
  const tableByType = new Map();
  for (const name of module.table) {
    if (name === undefined) continue;
    const s = signature.get(name);
    if (!tableByType.has(s)) tableByType.set(s, []);
    tableByType.get(s).push(name);
  }
  const why = new Map([...module.imports.keys()].filter(sleeps).map((name) => [name, 'sleeps']));
  const through = (f) => {
    for (const name of f.calls) if (why.has(name)) return name;
    for (const type of f.indirect) {
      for (const name of tableByType.get(module.types.get(type)) || []) if (why.has(name)) return `${name}, through call_indirect`;
    }
    for (const { invoke, index } of f.invokes) {
      const targets = index !== null ? [module.table[index]] : tableByType.get(invokedSignature(invoke)) || [];
      for (const name of targets) {
        if (name === undefined) return `${invoke} of an empty table slot`;
        if (why.has(name)) return `${name}, through ${invoke}`;
      }
    }
    return null;
  };
  for (let changed = true; changed;) {
    changed = false;
    for (const f of module.functions) {
      const call = why.has(f.name) ? null : through(f);
      if (call) {
        why.set(f.name, call);
        changed = true;
      }
    }
  }
  return module.functions.filter((f) => why.has(f.name)).map((f) => ({ name: f.name, through: why.get(f.name) }));
}

// Binaryen reads its list split at the commas outside brackets (the commas of a C++ signature
// are inside them), and a name with '*' (a pointer's) as a pattern, which may match a few more
// functions than its own: they are instrumented too, which costs a little size and nothing else.
function splitList(list) {
  const names = [];
  let part = '', depth = 0;
  for (const piece of list.split(',')) {
    for (const c of piece) depth += '(<[{'.includes(c) ? 1 : ')>]}'.includes(c) ? -1 : 0;
    part = part === '' ? piece : `${part},${piece}`;
    if (depth === 0) {
      names.push(part);
      part = '';
    }
  }
  return part === '' ? names : [...names, part];
}
const matches = (entry, name) => entry.includes('*')
  ? new RegExp(`^${entry.split('*').map((s) => s.replace(/[\\^$.|?+()[\]{}]/g, '\\$&')).join('.*')}$`).test(name)
  : entry === name;

// The function bodies of a wasm file, in index order.
function bodies(wasm) {
  const bytes = fs.readFileSync(wasm);
  let at = 8;
  const leb = () => {
    let value = 0, shift = 0, byte;
    do { byte = bytes[at++]; value += (byte & 0x7f) * 2 ** shift; shift += 7; } while (byte & 0x80);
    return value;
  };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = leb();
    const end = at + size;
    if (id === 10) {
      const out = [];
      for (let count = leb(); count > 0; --count) {
        const length = leb();
        out.push(bytes.subarray(at, at + length));
        at += length;
      }
      return out;
    }
    at = end;
  }
  throw new Error(`${wasm} has no code`);
}

function list(calls, callSymbols, out) {
  const found = sleepers(readModule(calls, callSymbols));
  if (!found.some((f) => f.name === 'main')) throw new Error(`main cannot sleep in ${calls}: this is not the program this script reads`);
  const names = found.map((f) => f.name);
  const text = names.join(',');
  const read = splitList(text);
  if (read.length !== names.length || read.some((name, i) => name !== names[i])) {
    throw new Error(`binaryen would not read the name "${names.find((name, i) => read[i] !== name)}" from the list`);
  }
  fs.writeFileSync(out, `${text}\n`);
  if (process.env.ASYNCIFY_ONLY_EXPLAIN) for (const f of found) console.log(`${f.name}\n    <- ${f.through}`);
}

function check(calls, callSymbols, listFile, program, programSymbols, stamp) {
  const module = readModule(calls, callSymbols);
  const listed = splitList(fs.readFileSync(listFile, 'utf8').trim());
  const needed = new Set(sleepers(module).map((f) => f.name));
  const faults = [...needed].filter((name) => !listed.includes(name)).map((name) => `${name} can sleep but is not listed`);
  const names = readSymbols(programSymbols);
  const before = bodies(calls), after = bodies(program);
  if (names.length !== module.symbols.length || names.some((name, i) => name !== module.symbols[i]) ||
      before.length !== after.length) {
    faults.push(`${program} has other functions than ${calls}`);
  } else {
    module.functions.forEach((f, i) => {
      const same = Buffer.compare(before[i], after[i]) === 0;
      if (needed.has(f.name) && same) faults.push(`${f.name} can sleep but was not instrumented`);
      if (!same && !listed.some((entry) => matches(entry, f.name))) faults.push(`${f.name} differs though not listed`);
    });
  }
  if (faults.length > 0) {
    console.error(`asyncify_only: ${program} does not hold to ${listFile}:\n  ${faults.join('\n  ')}`);
    process.exit(1);
  }
  fs.writeFileSync(stamp, `${needed.size} functions instrumented, ${before.length - needed.size} unchanged\n`);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'list' && args.length === 3) {
  list(...args);
} else if (mode === 'check' && args.length === 6) {
  check(...args);
} else {
  console.error('usage: node asyncify_only.mjs list CALLS.wasm CALLS.symbols LIST\n' +
    '       node asyncify_only.mjs check CALLS.wasm CALLS.symbols LIST PROGRAM.wasm PROGRAM.symbols STAMP');
  process.exit(2);
}
