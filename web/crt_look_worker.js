// The worker side of the page's crt look (web/page/crt_workers.js): each message is
// one refresh, answered with its picture as a transferred buffer. Put before the program's
// own script, so the handlers are there when it starts.
//   in:  { seq, width, height, mode, number, pixels: ArrayBuffer, palette: ArrayBuffer }
//        { spare: ArrayBuffer }, a picture's buffer handed back to be filled again
//   out: { ready: true } once, { seq, number, width, height, rgba: ArrayBuffer }, or { error }
Module.onRuntimeInitialized = function () {
  let painter = 0, width = 0, height = 0;
  const spares = [];
  self.onmessage = function (event) {
    const job = event.data;
    if (job.spare) {
      if (job.spare.byteLength === width * height * 4 && spares.length < 2) spares.push(job.spare);
      return;
    }
    try {
      if (job.width !== width || job.height !== height) {
        // A new size: the look works out its tables for it once.
        if (painter) _crt_painter_free(painter);
        painter = 0;
        width = height = 0;
        spares.length = 0;
        painter = _crt_painter_make(job.width, job.height);
        width = job.width;
        height = job.height;
      }
      const count = job.mode === 0x13 ? 64000 : 4000;
      if (job.pixels.byteLength !== count || job.palette.byteLength !== 768) {
        throw new Error(`a refresh of mode ${job.mode} with ${job.pixels.byteLength} pixel bytes`);
      }
      HEAPU8.set(new Uint8Array(job.pixels), _crt_painter_pixels(painter));
      HEAPU8.set(new Uint8Array(job.palette), _crt_painter_palette(painter));
      const at = _crt_painter_draw(painter, job.mode, job.number);
      const size = width * height * 4;
      const rgba = spares.length > 0 ? spares.pop() : new ArrayBuffer(size);
      new Uint8Array(rgba).set(HEAPU8.subarray(at, at + size));
      self.postMessage({ seq: job.seq, number: job.number, width, height, rgba }, [rgba]);
    } catch (error) {
      self.postMessage({ error: String(error && error.message ? error.message : error) });
    }
  };
  self.postMessage({ ready: true });
};
// A program that cannot load is a message to the page, which then draws the look itself.
Module.instantiateWasm = function (imports, receive) {
  fetch('crt-look.wasm', { credentials: 'same-origin' })
    .then((response) => {
      if (!response.ok) throw new Error(`crt-look.wasm could not be loaded (${response.status})`);
      return response.arrayBuffer();
    })
    .then((bytes) => WebAssembly.instantiate(bytes, imports))
    .then((result) => receive(result.instance, result.module))
    .catch((error) => self.postMessage({ error: String(error && error.message ? error.message : error) }));
  return {};
};
Module.onAbort = function (what) {
  self.postMessage({ error: 'the crt look stopped: ' + what });
};
