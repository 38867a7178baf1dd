// A browser without modules runs none of the page's other scripts: where it has no WebAssembly
// either, it gets what page/loader.js's showUnsupported shows, the recording of the intro.
(function () {
  'use strict';
  if ('WebAssembly' in window) return;
  var byId = function (id) { return document.getElementById(id); };
  byId('loading').hidden = true;
  var unsupported = byId('unsupported');
  unsupported.getElementsByTagName('img')[0].src = 'intro.gif';
  unsupported.hidden = false;
  byId('controls').hidden = true;
  byId('buttons-note').hidden = true;
})();
